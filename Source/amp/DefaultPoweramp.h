#pragma once

// The push-pull power amplifier of the amplifier core, for one channel at the oversampled rate:
// the resonance and presence network, a pair of output valves of one of five types driven in
// push-pull, their difference coupled through a 10 Hz high-pass, a slow soft-knee compressor that
// stands for the supply's sag, and an output level. Double precision throughout.
//
// Parameters (setParameter, normalised 0..1): 0 resonance, 1 presence, 2 bias (-60 .. -30 V),
// 3 sag (ratio 1:1 .. 1.25:1, times 44 .. 66 ms), 4 level (-18 .. +18 dB); setTube selects the
// valve type 0 EL34, 1 6L6, 2 KT88, 3 KT77, 4 EL84.
//
// Threads: setParameter and setTube may run on the thread that routes parameter changes while the
// audio thread processes: they are single atomic stores (the bias, the level, the valve type, the
// filter's smoother targets, the sag position) and leave every recomputation to the audio thread,
// which sets the compressor from a changed sag position at the start of its next block. Rate changes and
// reset belong to the owner's configuration. After a rate change the owner settles the model:
// for each type in turn it selects the type and processes 100 ms of zeros, then restores the
// selection, so that every pair sits at its operating point.

#include "Source/amp/DefaultPowerFilter.h"
#include "Source/amp/PushPullStages.h"
#include "Source/effects/SoftKneeCompressor.h"
#include "framework/application/units/AudioComponent.h"

#include <atomic>

namespace Ostrum
{

// The interface the amplifier core drives its power amplifier through.
class RigvalePowerampModel : public AudioComponent
{
public:
    using AudioComponent::AudioComponent;

    // n doubles from in into out; the two may be the same buffer.
    virtual void process(const double* in, double* out, int n) = 0;

    // The left and the right channel's power amplifiers together: this one on inL/outL, right on
    // inR/outR, with the same result as this->process followed by right.process. The default runs
    // them one after the other; a model whose two instances can share one loop overrides it so the
    // two dependency chains overlap. right is a distinct instance of the same model.
    virtual void processPaired(RigvalePowerampModel& right, const double* inL, double* outL, const double* inR, double* outR, int n)
    {
        process(inL, outL, n);
        right.process(inR, outR, n);
    }

    // Out-of-range indices are ignored.
    virtual void setTube(int index) = 0;
    virtual int getTube() = 0;

    // A normalised value of one parameter; unknown indices are ignored.
    virtual void setParameter(int index, float value) = 0;
};

class DefaultPoweramp : public RigvalePowerampModel
{
public:
    enum Parameter
    {
        resonanceParameter = 0,
        presenceParameter = 1,
        biasParameter = 2,
        sagParameter = 3,
        levelParameter = 4
    };

    explicit DefaultPoweramp(float rate);

    // While the filter's knobs rest it steps inside the valves' loop, the sag detector a piece
    // behind; while they glide the filter runs its own pass first. The same samples either way.
    void process(const double* in, double* out, int n) override;
    // With another DefaultPoweramp every element runs as a pair (the filters in the valves' loop
    // only while both rest); with any other model one after the other.
    void processPaired(RigvalePowerampModel& right, const double* inL, double* outL, const double* inR, double* outR, int n) override;
    // The reference the two entries above are held to, bit for bit: the elements one after the
    // other over the block, the filter's own pass and then each sample through the selected
    // valves' formula, the compressor's formula and the level. The same state as process leaves.
    void processPlain(const double* in, double* out, int n);

    void setTube(int index) override { stage.setTube(index); }
    int getTube() override { return stage.getTube(); }
    void setParameter(int index, float value) override;

    double getLevel() const noexcept { return level.load(std::memory_order_relaxed); }
    const FilterParameterChangeSmoother<double, DefaultPowerFilter>& getFilter() const noexcept { return filter; }
    DefaultPowerStage& getStage() noexcept { return stage; }

    // Read it on the processing thread (or while the model does not process).
    SoftKneeCompressor<double>& getSag() noexcept { return sag; }

protected:
    void onSampleRate(float newRate) override;
    void onReset() override;

private:
    // Audio thread: the compressor's slope and times from the newest sag position, if one came.
    void applySag() noexcept;

    FilterParameterChangeSmoother<double, DefaultPowerFilter> filter;
    DefaultPowerStage stage;
    SoftKneeCompressor<double> sag;
    std::atomic<double> level{ 1.0 };
    std::atomic<float> sagPosition{ 0.0f };
    std::atomic<bool> sagChanged{ false };
};

} // namespace Ostrum
