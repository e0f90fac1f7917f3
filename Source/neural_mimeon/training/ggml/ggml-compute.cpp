#include "Source/neural_mimeon/training/ggml/ggml-compute.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"

float* ggml_task_slice(const ggml_compute_params* params, int64_t n)
{
    // The planner reserves the slices; a node run with a plan of another graph would otherwise
    // write past the buffer.
    const size_t first = static_cast<size_t>(n + 16) * static_cast<size_t>(params->ith);
    GGML_ASSERT(params->wdata != NULL && (first + static_cast<size_t>(n)) * sizeof(float) <= params->wsize);
    return static_cast<float*>(params->wdata) + first;
}
