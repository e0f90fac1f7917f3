#pragma once

// A tensor of the training engine seen as the capture data's three-dimensional sample view: its
// ne and its byte strides in floats (rows may be padded, so strides[1] need not equal ne[0]).

#include "Source/neural_mimeon/training/CaptureDataset.h"
#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"

namespace Ostrum
{

inline SampleView tensorSampleView(ggml_tensor* t) noexcept
{
    return { { t->ne[0], t->ne[1], t->ne[2] },
             { 1, static_cast<int64_t>(t->nb[1] / sizeof(float)), static_cast<int64_t>(t->nb[2] / sizeof(float)) },
             static_cast<float*>(t->data) };
}

} // namespace Ostrum
