// The table of gradient rules. A trainable parameter (op NONE) contributes nothing; an operation
// without a rule fails through the assertion hook, so a backward graph is never silently
// missing a gradient.

#include "Source/neural_mimeon/training/ggml/ggml-backward.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"

void ggml_compute_backward(ggml_context*, ggml_tensor* tensor, ggml_tensor* const*)
{
    switch (tensor->op)
    {
        case GGML_OP_NONE: break;
        default: GGML_ASSERT(false && "operation without a gradient rule");
    }
}
