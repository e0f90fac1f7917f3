/*
 * Gives builders their common frame: check the created tensor, ask whether operands carry
 * gradients, then record op, gradient and sources on the result.
 */
#include "Source/neural_mimeon/training/ggml/ggml-build-kit.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"

ggml_tensor* ggml_build_checked(ggml_tensor* tensor)
{
    GGML_ASSERT(tensor != NULL);
    return tensor;
}

bool ggml_build_any_grad(std::initializer_list<const ggml_tensor*> operands)
{
    for (const ggml_tensor* operand : operands)
        if (operand != nullptr && operand->grad != nullptr)
            return true;
    return false;
}

ggml_tensor* ggml_build_finish(ggml_context* ctx, ggml_tensor* result, ggml_op op, bool is_node,
                               std::initializer_list<ggml_tensor*> operands)
{
    GGML_ASSERT(operands.size() <= GGML_MAX_SRC);
    result->op = op;
    result->grad = is_node ? ggml_build_checked(ggml_dup_tensor(ctx, result)) : nullptr;
    int k = 0;
    // Null operands keep their slot, so a convolution without bias still has inject_signal in
    // src[3].
    for (ggml_tensor* operand : operands)
        result->src[k++] = operand;
    return result;
}
