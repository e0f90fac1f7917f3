#pragma once

/*
    The tensor library: contexts and tensors with padded rows, half precision, quantised rows and
    vector primitives, the operation table and the graph builders (the WaveNet operations among
    them), automatic differentiation, graphs with their planning and CPU execution, the CPU
    kernels behind the forward dispatcher, the in-graph Adam step, back ends with their buffers
    and the graph allocator.

    ggml-assert.h     the assertion hook every file checks through
    ggml-types.h      constants and element types
    ggml-type-traits.h the per-type table (block sizes, conversions, dot products)
    ggml-fp16.h       half precision and the half tables
    ggml-quants.h     the quantised block formats
    ggml-vec.h        the row primitives
    ggml-context.h    contexts and their pools
    ggml-tensor.h     tensors, the padded-row rule, predicates, element access
    ggml-ops.h        the operation and unary codes
    ggml-hash.h       the graphs' pointer hash set
    ggml-builders.h   the graph builders and the gradient accumulation
    ggml-compute.h    the kernels' compute parameters and phases, the forward dispatcher
    ggml-graph.h      graphs, plans and the multi-threaded CPU executor, the Adam step
    ggml-backward.h   the gradient rules
    ggml-backend.h    back ends, their buffers and the CPU back end
    ggml-alloc.h      the graph allocator and the placement of training graphs
*/

#include "Source/neural_mimeon/training/ggml/ggml-alloc.h"
#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-backend.h"
#include "Source/neural_mimeon/training/ggml/ggml-backward.h"
#include "Source/neural_mimeon/training/ggml/ggml-builders.h"
#include "Source/neural_mimeon/training/ggml/ggml-compute.h"
#include "Source/neural_mimeon/training/ggml/ggml-context.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"
#include "Source/neural_mimeon/training/ggml/ggml-graph.h"
#include "Source/neural_mimeon/training/ggml/ggml-hash.h"
#include "Source/neural_mimeon/training/ggml/ggml-ops.h"
#include "Source/neural_mimeon/training/ggml/ggml-quants.h"
#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"
#include "Source/neural_mimeon/training/ggml/ggml-type-traits.h"
#include "Source/neural_mimeon/training/ggml/ggml-types.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"
