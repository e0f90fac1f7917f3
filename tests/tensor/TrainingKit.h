#pragma once

// Training as the capture trainer sets it up: a context without data, the trainable parameters
// and the inputs placed in a fixed buffer of their own with the scalar constants of the gradient
// rules, the forward graph of a loss, its backward graph with one Adam step per parameter, both
// graphs placed together by the graph allocator (measured first, then in a CPU buffer of the
// measured size), and steps computed on the CPU back end. In half precision the parameters, the
// inputs and the constants are F16 (only the GPU back end computes such graphs).

#include "tests/tensor/WaveNetKit.h"

#include "Source/neural_mimeon/training/ggml/ggml-alloc.h"

namespace tensor_test
{

class TrainingGraphs
{
public:
    /** build creates the loss from the parameters and the inputs (all of the given type and extents). */
    using Build =
        std::function<ggml_tensor*(ggml_context*, const std::vector<ggml_tensor*>& params, const std::vector<ggml_tensor*>& inputs)>;

    TrainingGraphs(const std::vector<std::array<int64_t, 3>>& paramShapes, const std::vector<std::array<int64_t, 3>>& inputShapes,
                   const Build& build, int nThreads, ggml_type type = GGML_TYPE_F32);
    ~TrainingGraphs();
    TrainingGraphs(const TrainingGraphs&) = delete;
    TrainingGraphs& operator=(const TrainingGraphs&) = delete;

    /** The Adam parameters of step t (1, 2, ...) with learning rate 0.004 and the gradient scale. */
    void setAdamStep(int t, float gradientScale = 1.0f);
    /** Copies every parameter into its Adam node's master copy (half precision only), as the
        allocation did with the values the parameters had then. */
    void refreshMasterCopies();
    /** One computation of the backward graph (the loss, its gradients and the Adam updates). */
    float step();

    ggml_context* context() const { return ctx.get(); }
    ggml_cgraph* forward() const { return gf.get(); }
    ggml_cgraph* backward() const { return gb.get(); }
    const std::vector<ggml_tensor*>& params() const { return paramTensors; }
    const std::vector<ggml_tensor*>& inputs() const { return inputTensors; }
    ggml_tensor* loss() const { return lossTensor; }
    /** The Adam nodes, in parameter order. */
    std::vector<ggml_tensor*> adamNodes() const;

    size_t measuredSize() const { return measured; }
    size_t placedSize() const { return placed; }
    ggml_backend_buffer* graphBuffer() const { return graphBuf; }
    ggml_backend_buffer* fixedBuffer() const { return fixedBuf; }

private:
    ContextPtr ctx;
    std::vector<ggml_tensor*> paramTensors;
    std::vector<ggml_tensor*> inputTensors;
    ggml_tensor* lossTensor = nullptr;
    std::unique_ptr<ggml_cgraph> gf;
    std::unique_ptr<ggml_cgraph> gb;
    ggml_backend* backend = nullptr;
    ggml_backend_buffer* fixedBuf = nullptr;
    ggml_backend_buffer* graphBuf = nullptr;
    ggml_allocr* fixedAlloc = nullptr;
    ggml_allocr* graphAlloc = nullptr;
    size_t measured = 0;
    size_t placed = 0;
};

/** The loss of the WaveNet of shape on inputs[0] against the target inputs[1]: the mean squared
    error over the output samples. */
TrainingGraphs::Build waveNetLoss(const WaveNetShape& shape);
/** The training graphs of that loss, computed on nThreads threads. */
std::unique_ptr<TrainingGraphs> waveNetTraining(const WaveNetShape& shape, int nThreads, ggml_type type = GGML_TYPE_F32);

} // namespace tensor_test
