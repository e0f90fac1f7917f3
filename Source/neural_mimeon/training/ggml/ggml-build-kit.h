#pragma once

// The steps every builder shares (internal to the builders' files).

#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"

#include <initializer_list>

/** The result as created, or the failure "tensor != NULL" when the pool was exhausted. */
struct ggml_tensor* ggml_build_checked(struct ggml_tensor* tensor);

/** Whether any operand has a gradient (null operands have none). */
bool ggml_build_any_grad(std::initializer_list<const struct ggml_tensor*> operands);

/** The last step: op, the gradient when the result takes part in the backward pass, and the
    operands in src[0], src[1], ... */
struct ggml_tensor* ggml_build_finish(struct ggml_context* ctx, struct ggml_tensor* result, enum ggml_op op, bool is_node,
                                      std::initializer_list<struct ggml_tensor*> operands);
