// Building forward graphs from their result tensor, and backward graphs from forward graphs.

#include "Source/neural_mimeon/training/ggml/ggml-graph.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-backward.h"

#include <memory>

namespace
{

/** Appends node after everything it reads (depth first, sources in the graph's order). */
void visit_parents(ggml_cgraph* cgraph, ggml_tensor* node)
{
    if (ggml_hash_insert(cgraph->visited_hash_table, node))
        return;
    for (int i = 0; i < GGML_MAX_SRC; ++i)
    {
        const int k = cgraph->order == GGML_CGRAPH_EVAL_ORDER_RIGHT_TO_LEFT ? GGML_MAX_SRC - 1 - i : i;
        if (node->src[k] != nullptr)
            visit_parents(cgraph, node->src[k]);
    }

    if (node->op == GGML_OP_NONE && node->grad == NULL)
    {
        // An input; a trainable parameter (op NONE with a gradient) is a node.
        GGML_ASSERT(cgraph->n_leafs < GGML_MAX_NODES);
        if (node->name[0] == '\0')
            ggml_format_name(node, "leaf_%d", cgraph->n_leafs);
        cgraph->leafs[cgraph->n_leafs++] = node;
    }
    else
    {
        GGML_ASSERT(cgraph->n_nodes < GGML_MAX_NODES);
        if (node->name[0] == '\0')
            ggml_format_name(node, "node_%d", cgraph->n_nodes);
        cgraph->nodes[cgraph->n_nodes] = node;
        cgraph->grads[cgraph->n_nodes] = node->grad;
        ++cgraph->n_nodes;
    }
}

void build_forward_impl(ggml_cgraph* cgraph, ggml_tensor* tensor, bool expand)
{
    if (!expand)
    {
        cgraph->n_nodes = 0;
        cgraph->n_leafs = 0;
    }
    const int n0 = cgraph->n_nodes;
    visit_parents(cgraph, tensor);
    if (cgraph->n_nodes - n0 > 0)
        GGML_ASSERT(cgraph->nodes[cgraph->n_nodes - 1] == tensor);
}

} // namespace

void ggml_build_forward(ggml_cgraph* cgraph, ggml_tensor* tensor) { build_forward_impl(cgraph, tensor, false); }

void ggml_build_forward_expand(ggml_cgraph* cgraph, ggml_tensor* tensor) { build_forward_impl(cgraph, tensor, true); }

void ggml_build_backward(ggml_context* ctx, ggml_cgraph* gf, ggml_cgraph* gb)
{
    GGML_ASSERT(gf->n_nodes > 0);

    // The gradients that have received no contribution yet: the first contribution replaces
    // them, later ones add to it.
    const std::unique_ptr<ggml_tensor*[]> zero_table(new ggml_tensor*[GGML_GRAPH_HASHTABLE_SIZE]());
    for (int i = 0; i < gf->n_nodes; ++i)
        if (gf->grads[i] != nullptr)
            ggml_hash_insert(zero_table.get(), gf->grads[i]);

    // From the result back: when a node's rule runs, all its consumers have contributed.
    for (int i = gf->n_nodes - 1; i >= 0; --i)
        if (gf->nodes[i]->grad != nullptr)
            ggml_compute_backward(ctx, gf->nodes[i], zero_table.get());

    for (int i = 0; i < gf->n_nodes; ++i)
        if (gf->nodes[i]->is_param)
            ggml_build_forward_expand(gb, gf->nodes[i]->grad);
}
