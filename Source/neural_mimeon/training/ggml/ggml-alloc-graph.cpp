// The placement of a forward and a backward graph in one buffer. A first pass counts, over both
// graphs, each tensor's readers and views and places the Adam state; a second pass places every
// node's sources and the node, and returns a source's memory once its last reader is placed.
// Every source slot is visited, not only those before the first empty one: a convolution without
// a bias still reads its injected signal (slot 3), which must stay placed until then.
// Because the counts cover both graphs, a forward node the backward graph reads keeps its memory
// until that reader is placed; because the Adam state is placed first and its readers are the
// graph's last nodes, no placement ever reuses it.

#include "Source/neural_mimeon/training/ggml/ggml-alloc.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"

#include <cstring>

namespace
{

void initView(ggml_tensor* view)
{
    view->backend = view->view_src->backend;
    view->buffer = view->view_src->buffer;
    view->data = static_cast<char*>(view->view_src->data) + view->view_offs;
    if (view->buffer != nullptr)
        ggml_backend_buffer_init_tensor(view->buffer, view);
}

void allocateTensor(ggml_allocr* alloc, ggml_tensor* tensor)
{
    if (tensor->data != nullptr)
        return;
    if (ggml_is_view(tensor))
        initView(tensor);
    else
        ggml_allocr_alloc(alloc, tensor);
}

/** The Adam state: placed, then zeroed (moments) or copied from the parameter (master copy). */
void placeAdamState(ggml_allocr* alloc, ggml_tensor* node)
{
    ggml_tensor* const p = node->src[0];
    ggml_tensor* const m = node->src[2];
    ggml_tensor* const v = node->src[3];
    ggml_tensor* const master = node->src[4];
    ggml_allocr_alloc(alloc, m);
    ggml_allocr_alloc(alloc, v);
    if (master != nullptr)
        ggml_allocr_alloc(alloc, master);
    if (alloc->measure)
        return;
    std::memset(m->data, 0, ggml_nbytes(m));
    std::memset(v->data, 0, ggml_nbytes(v));
    if (master != nullptr)
        for (int i3 = 0; i3 < p->ne[3]; ++i3)
            for (int i2 = 0; i2 < p->ne[2]; ++i2)
                for (int i1 = 0; i1 < p->ne[1]; ++i1)
                    for (int i0 = 0; i0 < p->ne[0]; ++i0)
                        ggml_set_f32_nd(master, i0, i1, i2, i3, ggml_get_f32_nd(p, i0, i1, i2, i3));
}

void countReaders(ggml_allocr* alloc, ggml_cgraph* graph)
{
    for (int i = 0; i < graph->n_nodes; ++i)
    {
        ggml_tensor* const node = graph->nodes[i];
        if (node->op == GGML_OP_SPECIAL_ADAM_STEP)
            placeAdamState(alloc, node);
        if (ggml_is_view(node))
        {
            ++ggml_allocr_hash_get(alloc, node->view_src)->n_views;
            if (node->buffer == nullptr && node->data != nullptr)
                initView(node);
        }
        for (ggml_tensor* const parent : node->src)
        {
            if (parent == nullptr)
                continue;
            ++ggml_allocr_hash_get(alloc, parent)->n_children;
            if (ggml_is_view(parent) && parent->buffer == nullptr && parent->data != nullptr)
                initView(parent);
        }
    }
}

void releaseSources(ggml_allocr* alloc, ggml_tensor* node)
{
    for (ggml_tensor* const parent : node->src)
    {
        if (parent == nullptr)
            continue;
        hash_node* const p = ggml_allocr_hash_get(alloc, parent);
        --p->n_children;
        if (p->n_children != 0 || p->n_views != 0)
            continue;
        if (ggml_is_view(parent))
        {
            ggml_tensor* const source = parent->view_src;
            hash_node* const s = ggml_allocr_hash_get(alloc, source);
            --s->n_views;
            if (s->n_views == 0 && s->n_children == 0 && source->data != node->data)
                ggml_allocr_free_tensor(alloc, source);
        }
        else if (parent->data != node->data)
            ggml_allocr_free_tensor(alloc, parent);
    }
}

void placeGraph(ggml_allocr* alloc, ggml_cgraph* graph)
{
    // Without a parse sequence (this system never fills one) sources are released at once.
    for (int i = 0; i < graph->n_nodes; ++i)
    {
        ggml_tensor* const node = graph->nodes[i];
        for (ggml_tensor* const parent : node->src)
            if (parent != nullptr)
                allocateTensor(alloc, parent);
        allocateTensor(alloc, node);
        releaseSources(alloc, node);
    }
}

} // namespace

size_t ggml_allocr_alloc_training_graphs(ggml_allocr* alloc, ggml_cgraph** graphs, int, void*, void*)
{
    std::memset(alloc->hash_table, 0, sizeof(alloc->hash_table));
    for (int g = 0; g < 2; ++g)
        countReaders(alloc, graphs[g]);
    for (int g = 0; g < 2; ++g)
        placeGraph(alloc, graphs[g]);
    return alloc->max_size;
}
