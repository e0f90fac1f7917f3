#pragma once

// A unit that runs the units it owns at 2, 4 or 8 times its own rate, between cascades of
// polyphase IIR half-band stages (see PolyphaseIIR.h). The amplifier cores run inside one at four
// times the host rate.

#include "framework/application/units/Unit.h"
#include "framework/core/Array.h"
#include "framework/core/OwnedPointersArray.h"
#include "framework/dsp/PairedMonoProcessor.h"
#include "framework/dsp/PolyphaseIIR.h"

#include <memory>

namespace Ostrum
{

template <typename T, int Vectorised>
class PolyphaseIIROversamplerWrapper;

template <>
class PolyphaseIIROversamplerWrapper<double, 1> : public StageUnit<double, PolyphaseIIROversamplerWrapper<double, 1>>
{
public:
    /** Two inputs and two outputs at the given rate; one stage per prototype record (the records
        are only read), the factor at its maximum, 2^records. No units yet. */
    PolyphaseIIROversamplerWrapper(const Array<PolyphaseIIRPrototype<double>>& prototypes, float sampleRate);
    ~PolyphaseIIROversamplerWrapper() override;

    /** The stages run only at powers of two from 1 to the maximum factor: a request that is not
        one runs at the largest power of two below it (6 at 4, 3 at 2), within 1 .. maximum.
        When that differs from the current factor, every owned unit is re-rated to factor * rate
        (and given the block size factor * block size once there is one) and every stage is
        reset; otherwise nothing happens. */
    void setOversamplingFactor(int factor);

    int getOversamplingFactor() const noexcept { return stages.getFactor(); }
    int getMaxFactor() const noexcept { return stages.getMaxFactor(); }

    /** Takes ownership of the unit and rates it at factor * rate; it gets its block size with
        the wrapper's next block-size change. The first unit processes the mono or left channel,
        the second the right channel. A null pointer is ignored. When the first two units are
        of one type that processes as a pair (PairedMonoProcessor), stereo blocks run them
        through the pair entry, and one after the other for a block the pair entry declines. */
    void addProcessor(std::unique_ptr<SpecializedAudioProcessor<double>> processor);
    void addProcessor(SpecializedAudioProcessor<double>* processor)
    {
        addProcessor(std::unique_ptr<SpecializedAudioProcessor<double>>(processor));
    }

    OwnedPointersArray<SpecializedAudioProcessor<double>>& getProcessors() noexcept { return processors; }
    const PolyphaseIIRStageCascade& getStages() const noexcept { return stages; }

    /** The stages' latency in host samples at the current factor, plus the first unit's latency
        (its bypassed latency when it is bypassed) divided by the factor. */
    float getActiveLatency() const override;

private:
    friend Kit;

    template <typename F>
    void forEachInnerUnit(F&& f)
    {
        for (auto* p : processors)
            f(*p);
    }

    int innerRateFactor() const noexcept { return stages.getFactor(); }
    void blockSizeChanged(int newSize) { stages.setBlockSize(newSize); }
    void clearState() noexcept { stages.reset(); }
    void monoKernel(const double* in, double* out, int n) noexcept;
    void stereoKernel(const double* inL, const double* inR, double* outL, double* outR, int n) noexcept;

    /** The c-th unit's mono block at the full rate, or the signal passed when there is none. */
    void runUnit(int c, const double* x, double* y, int m) noexcept;

    PolyphaseIIRStageCascade stages;
    OwnedPointersArray<SpecializedAudioProcessor<double>> processors;

    // The first two units as a pair, when they are one; found once, as the second is added.
    PairedMonoProcessor* pairLeft = nullptr;
    PairedMonoProcessor* pairRight = nullptr;
};

} // namespace Ostrum
