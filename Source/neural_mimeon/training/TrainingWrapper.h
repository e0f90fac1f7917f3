#pragma once

// The training engine of one local run: the tensor context (metadata only), the CPU back end and,
// on the graphics card, the GPU back end that computes, three buffers measured in advance
// (fixed: the batch, the loss and its gradient and the gradient rules' constants; network: the
// parameters and the output batch; graph: every other node of the forward and the training graph and the optimiser
// moments), the network, and the two graphs. All memory is placed at construction, so a batch
// step allocates nothing. On the graphics card the three buffers are mirrored on the device:
// a step uploads the batch and downloads the loss, and the parameters and moments come back
// only through readBack.
//
// Settings come from outside: the configuration, "weights" and "optimizer_data" are checked
// before the tensor library builds anything (a short list or a configuration whose channels do
// not chain is refused with std::invalid_argument), so none of the library's assertions can be
// reached from a settings file.

#include "Source/neural_mimeon/training/WaveNetGGML.h"

#include "Source/neural_mimeon/training/ggml/ggml-backend.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace Ostrum
{

class TrainingWrapper
{
public:
    /** Builds everything from completed settings ("config" present), segment length L and
        batch size B. Throws the JSON library's type errors and std::invalid_argument. With
        graphicsCard the GPU back end computes when a device starts; without one the CPU back
        end serves (onGraphicsCard says which). Low precision (half-precision parameters and
        batch) runs on the graphics card only: asked for without a device, it is refused with
        std::runtime_error. */
    TrainingWrapper(const nlohmann::json& settings, int64_t segmentLength, int64_t batchSize, bool graphicsCard, int threads = 4);
    ~TrainingWrapper();
    TrainingWrapper(const TrainingWrapper&) = delete;
    TrainingWrapper& operator=(const TrainingWrapper&) = delete;

    /** ne (L + R - 1, 1, B) and (L, 1, B), filled by the caller before a step. */
    ggml_tensor* input() const noexcept { return inputTensor; }
    ggml_tensor* target() const noexcept { return targetTensor; }
    /** The network's output batch, (L, 1, B). */
    ggml_tensor* output() const noexcept { return outputTensor; }
    ggml_tensor* loss() const noexcept { return lossTensor; }
    ggml_cgraph* forwardGraph() const noexcept { return gf.get(); }
    ggml_cgraph* trainingGraph() const noexcept { return gb.get(); }
    const WaveNetGGML& network() const noexcept { return *net; }
    float gradientScale() const noexcept { return scale; }

    /** The optimiser nodes in graph order. */
    std::vector<ggml_tensor*> adamNodes() const;
    /** Rewrites every optimiser node's step size, second-moment correction and gradient
        multiplier (beta1, beta2 and epsilon stay). */
    void setAdamParameters(float alpha, float secondMomentCorrection, float gradientMultiplier);

    /** The loss of the current batch (forward graph only). */
    float computeLoss();
    /** One training step: loss, gradients and the optimiser update; returns the loss. On the
        graphics card both upload the batch first; a device failure throws std::runtime_error. */
    float computeTrainingStep();

    bool onGraphicsCard() const noexcept { return placement.gpu != nullptr; }
    bool lowPrecision() const noexcept { return type == GGML_TYPE_F16; }
    /** Brings a registered buffer's device copy ("mBuffFixed", "mBuffNet" or "mBuffGraph") back
        to host memory, so the parameters or the moments can be read; nothing on the CPU. */
    void readBack(const char* bufferName);

    size_t fixedBufferSize() const noexcept { return fixedSize; }
    size_t networkBufferSize() const noexcept { return networkSize; }
    size_t graphBufferSize() const noexcept { return graphSize; }
    /** The three buffers and the tensor context. */
    size_t totalMemory() const noexcept;

    /** The tensor context's size. */
    static constexpr size_t contextBytes = size_t{ 4 } << 20;

private:
    struct ContextDeleter
    {
        void operator()(ggml_context* ctx) const noexcept;
    };

    /** The back end, the buffers and their allocators: released (allocators, then buffers, then
        the back end, before the context) also when construction fails half way. */
    struct Placement
    {
        ~Placement();
        ggml_backend* cpu = nullptr;
        ggml_backend* gpu = nullptr;
        ggml_backend_buffer* fixedBuffer = nullptr;
        ggml_backend_buffer* networkBuffer = nullptr;
        ggml_backend_buffer* graphBuffer = nullptr;
        ggml_allocr* fixedAlloc = nullptr;
        ggml_allocr* networkAlloc = nullptr;
        ggml_allocr* graphAlloc = nullptr;
    };

    ggml_tensor* buildLoss(const WaveNetGGML& network, ggml_allocr* fixed, ggml_allocr* networkAlloc);
    void buildGraphs();
    /** Places both graphs' nodes with alloc; returns its high-water mark. */
    size_t allocateGraphs(ggml_allocr* alloc);
    void placeConstants();
    void registerBuffers();
    /** The back end that computes the graphs. */
    ggml_backend* compute() const noexcept { return placement.gpu != nullptr ? placement.gpu : placement.cpu; }
    float computeOnBackend(ggml_cgraph* graph);

    float scale = 1.0f;
    ggml_type type = GGML_TYPE_F32;
    int64_t length;
    int64_t batch;
    std::unique_ptr<ggml_context, ContextDeleter> ctx;
    Placement placement;
    size_t fixedSize = 0;
    size_t networkSize = 0;
    size_t graphSize = 0;
    std::unique_ptr<WaveNetGGML> net;
    ggml_tensor* inputTensor = nullptr;
    ggml_tensor* targetTensor = nullptr;
    ggml_tensor* lossScaleTensor = nullptr;
    ggml_tensor* outputTensor = nullptr;
    ggml_tensor* lossTensor = nullptr;
    std::unique_ptr<ggml_cgraph> gf;
    std::unique_ptr<ggml_cgraph> gb;
};

} // namespace Ostrum
