#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"

/*
    The gradient rule of one node, which ggml_build_backward applies from the last forward node to
    the first: the node's contributions are built as new nodes and accumulated into its sources'
    gradients (ggml_add_or_set and the like), replacing their gradient pointers. zero_set holds
    the gradients that have received nothing yet. Called only for nodes that have a gradient.
*/
void ggml_compute_backward(struct ggml_context* ctx, struct ggml_tensor* tensor, struct ggml_tensor* const* zero_set);
