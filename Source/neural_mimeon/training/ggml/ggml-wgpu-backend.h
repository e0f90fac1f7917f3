#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-backend.h"
#include "Source/neural_mimeon/training/ggml/ggml-wgpu.h"

/*
    The GPU back end behind the back-end table of ggml-backend.h: the trainer builds it right
    after ggml_wgpu_init and runs its graphs through graph_compute. It makes no buffers of its
    own: the tensors live in host buffers (the CPU back end's) registered with add_buffer, whose
    GPU copies change only through set_tensor_device, get_tensor_device, read_back_buffer and
    graph runs; set_tensor_async and get_tensor_async move host bytes only.

    The slots without a result cannot report a device failure: it stays recorded in the context
    (backend->context), where ggml_backend_wgpu_take_failure finds it.
*/

/** The back end over ctx, which it owns from now on (its free slot releases both). */
struct ggml_backend* ggml_backend_wgpu_init(struct ggml_wgpu_context* ctx);

/** The context of a back end made by ggml_backend_wgpu_init. */
struct ggml_wgpu_context* ggml_backend_wgpu_context(struct ggml_backend* backend);

/** True when the device is lost or a device failure was recorded since the back end was made or
    since the previous call (the reason in ggml_wgpu_last_error). */
bool ggml_backend_wgpu_take_failure(struct ggml_backend* backend);
