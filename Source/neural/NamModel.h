#pragma once

#include "Source/neural/MultiplicativeSmoother.h"
#include "Source/neural/NamImpulseResponseStage.h"
#include "Source/neural/NamLayerArray.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Ostrum
{

/** The shape rules of a trained WaveNet that the runtime relies on, and the bounds that keep a
    document from sizing absurd buffers: throws std::runtime_error with a text naming the rule. */
void checkWaveNetShape(const std::vector<NamLayerArrayConfig>& configs, std::uint64_t preIrSize, std::uint64_t postIrSize);

/*
    One playable neural amplifier model: the WaveNet layer arrays between smoothed input and
    output gains, optional impulse responses before and after the network, a noise gate keyed on
    the unprocessed input and a fixed 15 Hz high-pass on the output.

    One thread at a time uses a model. prepareForFrames sizes every block buffer (a configuration
    call); after it, process allocates nothing for blocks up to that length, whatever their
    lengths and in whatever order (a new length restarts the anti-aliasing states and keeps the
    network history).
*/
class NamModel
{
public:
    struct Gate
    {
        float attack = 0.0f;    // coefficient while the gain rises (4 ms)
        float release = 0.0f;   // coefficient while it falls (9 ms)
        float gain = 1.0f;      // persists between blocks
        float threshold = 0.0f; // linear
    };

    struct HighPass
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double w1 = 0.0, w2 = 0.0;
    };

    /** Builds the network and takes its weights: "layer channels mismatch" when an array's
        channels differ from the previous array's head_size, "Parameter weights mismatch" when the
        list is longer or shorter than the configuration needs (checked before anything is
        read), then the shape rules (checkWaveNetShape), all before any buffer is allocated. */
    NamModel(const std::vector<NamLayerArrayConfig>& configs, float headScale, std::uint64_t postIrSize, const std::vector<float>& weights,
             float sampleRate, std::uint64_t preIrSize);

    /** Deletes a model (the deleter of NamModelHandle). */
    static void destroy(NamModel* model) noexcept { delete model; }

    /** Weights a configuration needs (0 when the count does not fit 64 bits). */
    static std::uint64_t expectedWeightCount(const std::vector<NamLayerArrayConfig>& configs, std::uint64_t preIrSize,
                                             std::uint64_t postIrSize) noexcept;

    /** Room for blocks of up to maxFrames frames. */
    void prepareForFrames(std::uint64_t maxFrames);

    /** The block length for the next blocks ("Asked to accept a buffer that is too large" when a
        layer array's history and n exceed 65536 frames, with nothing changed). */
    void setFrameCount(std::uint64_t frames);

    /** One block of n frames; input and output may be the same buffer. Gains are linear, the
        gate threshold in dB. */
    void process(const double* input, double* output, std::uint64_t frames, std::int32_t activationKind, bool gateOn, float inputGain,
                 float outputGain, float gateThresholdDb);

    /** The network alone (layer arrays and head: no gains, impulse responses, gate or
        high-pass) on n frames, with the same history as process. */
    void processNetwork(const float* input, float* output, std::uint64_t frames, std::int32_t activationKind);

    float getSampleRate() const noexcept { return rate; }
    float getHeadScale() const noexcept { return headScale; }
    std::uint64_t getFrameCount() const noexcept { return frameCount; }
    std::uint64_t getPreparedFrames() const noexcept { return preparedFrames; }
    /** The longest history of the layer arrays (a block may hold 65536 minus it). */
    std::uint64_t getMaximumHistory() const noexcept;
    const Gate& getGate() const noexcept { return gate; }
    const HighPass& getHighPass() const noexcept { return highPass; }
    const MultiplicativeSmoother& getInputGain() const noexcept { return inputGain; }
    const MultiplicativeSmoother& getOutputGain() const noexcept { return outputGain; }
    const char* getKernelName() const noexcept { return kernels->name; }

    /** Runs the network on another build of the kernels (the comparisons of tests and
        benchmarks; the model starts on the fastest build the processor runs). */
    void setKernels(const WaveNetKernels::Table& table) noexcept;

private:
    void beginBlock(std::uint64_t frames);
    void runNetwork(std::int32_t activationKind);
    void endBlock() noexcept;
    float* lastHead() noexcept { return headArrays.back().getData(); }

    const WaveNetKernels::Table* kernels;
    std::uint64_t frameCount = 0;
    std::uint64_t preparedFrames = 0;
    std::uint64_t postIrSize = 0, preIrSize = 0;
    std::vector<NamLayerArray> layerArrays;
    std::unique_ptr<NamImpulseResponseStage> postIrConvolver;
    std::unique_ptr<NamImpulseResponseStage> preIrConvolver;
    std::vector<NamTensor<float>> layerOutputs;
    NamTensor<float> condition;
    NamTensor<float> rawInput;
    std::vector<NamTensor<float>> headArrays;
    float headScale = 1.0f;
    NamTensor<float> postIrOutput;
    Gate gate;
    HighPass highPass;
    MultiplicativeSmoother inputGain{ 0.001f };
    MultiplicativeSmoother outputGain{ 0.001f };
    float rate = 48000.0f;
};

using NamModelHandle = std::unique_ptr<NamModel>;

} // namespace Ostrum
