#pragma once

#include "tests/tensor/TensorTestKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tensor_test
{

/** What a builder's result must be. */
struct Node
{
    ggml_op op;
    ggml_type type;
    std::vector<int64_t> ne; // n_dims values
    std::vector<ggml_tensor*> src;
    bool grad;
    std::string name = "";
    std::vector<int32_t> params = {}; // the leading words of op_params
    ggml_tensor* viewOf = nullptr;    // the view source when the result is a view
};

struct BuilderCase
{
    const char* name;
    std::function<ggml_tensor*()> build;
    Node expected;
};

void expectNode(const BuilderCase& c);

/** A failed precondition: the call and the exact expression text. */
struct PreconditionCase
{
    const char* name;
    std::function<void()> call;
    const char* expression;
};

void expectPreconditions(const std::vector<PreconditionCase>& cases);

} // namespace tensor_test
