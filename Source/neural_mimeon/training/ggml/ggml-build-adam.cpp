// The Adam step appended to a backward graph, one node per trainable parameter.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-build-kit.h"
#include "Source/neural_mimeon/training/ggml/ggml-builders.h"
#include "Source/neural_mimeon/training/ggml/ggml-graph.h"

#include <cmath>

void ggml_build_special_adam_step(ggml_context* ctx, ggml_cgraph* gf)
{
    const int n = gf->n_nodes;
    for (int i = 0; i < n; ++i)
    {
        ggml_tensor* const node = gf->nodes[i];
        if (!node->is_param)
            continue;
        ggml_tensor* const g = node->grad;
        ggml_tensor* const result = ggml_build_checked(ggml_view_tensor(ctx, node));
        ggml_format_name(result, "%s (view)", node->name);
        ggml_tensor* const m = ggml_build_checked(ggml_new_tensor_impl(ctx, GGML_TYPE_F32, node->n_dims, node->ne, NULL, 0));
        ggml_tensor* const v = ggml_build_checked(ggml_new_tensor_impl(ctx, GGML_TYPE_F32, node->n_dims, node->ne, NULL, 0));
        ggml_tensor* const master = node->type != GGML_TYPE_F32
                                        ? ggml_build_checked(ggml_new_tensor_impl(ctx, GGML_TYPE_F32, node->n_dims, node->ne, NULL, 0))
                                        : nullptr;

        // Single precision throughout, as the kernels compute.
        const float beta1 = 0.9f;
        const float beta2 = 0.999f;
        const float params[6] = { beta1, beta2, 0.004f / (1.0f - powf(beta1, 1.0f)), 1.0f / (1.0f - powf(beta2, 1.0f)), 1e-8f, 1.0f };
        ggml_set_op_params(result, params, sizeof(params));
        ggml_build_finish(ctx, result, GGML_OP_SPECIAL_ADAM_STEP, false, { node, g, m, v, master });

        // A graph near its capacity would otherwise be written past its end; the check's text
        // is that of the graph builders.
        GGML_ASSERT_TEXT(GGML_PATH_CORE, gf->n_nodes < GGML_MAX_NODES, "cgraph->n_nodes < GGML_MAX_NODES");
        gf->nodes[gf->n_nodes] = result;
        gf->grads[gf->n_nodes] = nullptr;
        ++gf->n_nodes;
    }
}
