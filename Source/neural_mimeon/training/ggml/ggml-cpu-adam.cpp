// The Adam step's kernel: one task walks every element of the parameter and updates it in place
// (the node is a view of the parameter), with its moments m and v.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"

#include <cmath>

void ggml_compute_forward_special_adam_step(const ggml_compute_params* params, ggml_tensor* dst)
{
    if (!ggml_is_compute_phase(params))
        return;
    const ggml_tensor* p = dst->src[0];
    const ggml_tensor* gradient = dst->src[1];
    const ggml_tensor* m = dst->src[2];
    const ggml_tensor* v = dst->src[3];
    GGML_ASSERT(p->nb[0] == sizeof(float));

    const float beta1 = ggml_get_op_params_f32(dst, 0);
    const float beta2 = ggml_get_op_params_f32(dst, 1);
    const float beta1h = ggml_get_op_params_f32(dst, 2);
    const float beta2h = ggml_get_op_params_f32(dst, 3);
    const float eps = ggml_get_op_params_f32(dst, 4);
    const float gradient_scale = ggml_get_op_params_f32(dst, 5);

    // The parameter's strides address the element in all five tensors.
    const auto at = [](const ggml_tensor* t, size_t offset) { return reinterpret_cast<float*>(static_cast<char*>(t->data) + offset); };
    for (int64_t i3 = 0; i3 < p->ne[3]; ++i3)
        for (int64_t i2 = 0; i2 < p->ne[2]; ++i2)
            for (int64_t i1 = 0; i1 < p->ne[1]; ++i1)
                for (int64_t i0 = 0; i0 < p->ne[0]; ++i0)
                {
                    const size_t offset = i3 * p->nb[3] + i2 * p->nb[2] + i1 * p->nb[1] + i0 * sizeof(float);
                    const float g = gradient_scale * *at(gradient, offset);
                    float* const mi = at(m, offset);
                    float* const vi = at(v, offset);
                    *mi = beta1 * *mi + g * (1.0f - beta1);
                    *vi = g * g * (1.0f - beta2) + beta2 * *vi;
                    *at(dst, offset) = *at(p, offset) - beta1h * *mi / (sqrtf(beta2h * *vi) + eps);
                }
}
