#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-wgpu.h"

/*
    Graph execution on the GPU back end: which kernel runs each node, with how many workgroups,
    and the run of a whole graph as one upload, one submission and one wait.
*/

struct ggml_cgraph;

/** One compute pass: a kernel of the table and its workgroup counts. */
struct ggml_wgpu_dispatch
{
    int kernel;
    uint32_t x, y, z;
};

/** A node's passes: one, or two for the reductions whose partial sums go through binding 5. */
struct ggml_wgpu_node_plan
{
    int n_passes;
    ggml_wgpu_dispatch passes[2];
};

/** The kernel choice of node i (inplace: its source 0 shares its data), after the node's shape
    checks; an operation the back end does not run fails the library's assertion. */
ggml_wgpu_node_plan ggml_wgpu_plan_node(const struct ggml_tensor* dst, int i, bool inplace);

/** Runs the graph and waits for the device. Every node and source must lie in a registered
    range (a source outside them all fails the assertion: its data would go unseen); only
    source 0 of SCALE and SPECIAL_ADAM_STEP may share the node's data. False when the device
    failed (the reason in ggml_wgpu_last_error). */
bool ggml_wgpu_graph_compute(struct ggml_wgpu_context* ctx, struct ggml_cgraph* graph);
