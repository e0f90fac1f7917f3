#include "Source/amp/DefaultPoweramp.h"

#include "Source/amp/speed/PushPullPairBeside.h"

#include "framework/dsp/BufferUtilities.h"
#include "framework/dsp/PotLaws.h"

#include <cassert>
#include <memory>
#include <utility>

namespace Ostrum
{

namespace
{
// The sag detectors of L channels a piece behind their push-pull stages, inside the stages' loop
// (PushPullPairBeside.h): a piece of the stages' output is detected once it is in the buffer,
// followed beside the stages' next piece, and then scaled in place. Each compressor computes what
// its own pass over the whole block computes.
template <int L>
class SagBesideStages
{
public:
    using Lanes = SoftKneeCompressor<double>::Lanes<L>;

    SagBesideStages(SoftKneeCompressor<double>* const (&sags)[L], double* const (&buffers)[L]) noexcept : lanes(sags)
    {
        for (int l = 0; l < L; ++l)
            samples[l] = buffers[l];
    }

    // The follow steps of the pending piece beside the stages' piece: all of it, as every piece
    // the stages run after it is at most as long; none beside the first.
    struct Steps
    {
        typename Lanes::Follower follower;
        int pending;

        [[gnu::always_inline]] void operator()(int i) noexcept
        {
            if (i < pending)
                follower(i);
        }
    };

    Steps steps() noexcept { return { lanes.follower(), pending }; }

    void after(int done, int m, const Steps& steps) noexcept
    {
        finishPending(m, steps.follower);
        const double* piece[L];
        for (int l = 0; l < L; ++l)
            piece[l] = samples[l] + done;
        lanes.detect(piece, m);
        pendingStart = done;
        pending = m;
    }

    // The last piece, which no piece of the stages follows.
    void finish() noexcept { finishPending(0, lanes.follower()); }

private:
    // The pending piece's steps from followed on (those the stages' last piece did not reach),
    // then its gains.
    void finishPending(int followed, typename Lanes::Follower follower) noexcept
    {
        if (pending == 0)
            return;
        for (int i = followed; i < pending; ++i)
            follower(i);
        double* piece[L];
        const double* in[L];
        for (int l = 0; l < L; ++l)
            in[l] = piece[l] = samples[l] + pendingStart;
        lanes.apply(follower.reached(), in, piece, pending);
        pending = 0;
    }

    Lanes lanes;
    double* samples[L];
    int pendingStart = 0;
    int pending = 0;
};

// The power filter of L channels as the push-pull stages' grid feed, stepped inside their loop
// while its knobs rest: its recursion then overlaps the valve curves instead of running as a pass
// of its own that waits on each of its samples. The transposed direct form's lane kernel is the
// arithmetic its block kernel runs, so every sample and the state it hands back are those of the
// filter's own pass.
template <int L>
class FilterFeedingStages
{
public:
    using Smoother = FilterParameterChangeSmoother<double, DefaultPowerFilter>;
    using Kernel = TDFII<double>::LaneKernel<DefaultPowerFilter::order, L>;

    explicit FilterFeedingStages(Smoother* const (&smoothers)[L]) noexcept : kernel(kernelOf(smoothers)) {}

    [[gnu::always_inline]] double operator()(double x) noexcept requires(L == 1) { return kernel.step(x); }

    [[gnu::always_inline]] DoubleLanes operator()(DoubleLanes x) noexcept requires(L == 2) { return kernel.step(x); }

    // The state back to the filters, once the stages' loop is through.
    void finish() noexcept { kernel.finish(); }

private:
    static Kernel kernelOf(Smoother* const (&smoothers)[L]) noexcept
    {
        return [&]<std::size_t... l>(std::index_sequence<l...>) { return laneKernelOf(smoothers[l]->getFilter()...); }
        (std::make_index_sequence<L>{});
    }

    Kernel kernel;
};
} // namespace

DefaultPoweramp::DefaultPoweramp(float rate)
    : RigvalePowerampModel(rate), filter(std::make_unique<DefaultPowerFilter>(rate), 0.001f, 0.01f), stage(rate), sag(0.0, 44.0, 44.0, rate)
{
    // No gain change until the sag control asks for one; the knee runs from -32 to +32 dB.
    sag.setSlope(1.0);
    sag.setKneeWidth(64.0);
}

void DefaultPoweramp::process(const double* in, double* out, int n)
{
    applySag();
    // The compressor detects on the very samples it scales: the coupled plate-voltage difference,
    // tens to hundreds of volts, so only loud passages reach its knee.
    SagBesideStages<1> sagBeside({ &sag }, { out });
    if (!filter.isActive())
    {
        FilterFeedingStages<1> filterFeed({ &filter });
        stage.processBeside(in, out, n, filterFeed, sagBeside);
        filterFeed.finish();
    }
    else
    {
        // A glide redesigns the filter between stretches of the block: the smoother's own pass.
        filter.process(in, out, n);
        GridsAsGiven grids;
        stage.processBeside(out, out, n, grids, sagBeside);
    }
    sagBeside.finish();
    multiplyInPlace<double>(level.load(std::memory_order_relaxed), out, n);
}

void DefaultPoweramp::processPaired(RigvalePowerampModel& right, const double* inL, double* outL, const double* inR, double* outR, int n)
{
    auto* other = dynamic_cast<DefaultPoweramp*>(&right);
    assert(&right != this);
    if (other == nullptr)
    {
        RigvalePowerampModel::processPaired(right, inL, outL, inR, outR, n);
        return;
    }
    applySag();
    other->applySag();
    SagBesideStages<2> sagBeside({ &sag, &other->sag }, { outL, outR });
    if (!filter.isActive() && !other->filter.isActive())
    {
        FilterFeedingStages<2> filterFeed({ &filter, &other->filter });
        DefaultPowerStage::processPairBeside(stage, inL, outL, other->stage, inR, outR, n, filterFeed, sagBeside);
        filterFeed.finish();
    }
    else
    {
        FilterParameterChangeSmoother<double, DefaultPowerFilter>::processPair(filter, other->filter, inL, outL, inR, outR, n);
        GridsAsGiven grids;
        DefaultPowerStage::processPairBeside(stage, outL, outL, other->stage, outR, outR, n, grids, sagBeside);
    }
    sagBeside.finish();
    multiplyInPlace<double>(level.load(std::memory_order_relaxed), outL, n);
    multiplyInPlace<double>(other->level.load(std::memory_order_relaxed), outR, n);
}

void DefaultPoweramp::processPlain(const double* in, double* out, int n)
{
    applySag();
    filter.process(in, out, n);
    const int type = stage.getTube();
    const double bias = stage.getBias() + DefaultPowerStage::tubeOffset[(size_t)type];
    BasePushPullCoupledStages& valves = stage.getStages(type);
    const double gain = level.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
    {
        const double plates = valves.process(bias + out[i], bias + DefaultPowerStage::phaseGain * out[i]);
        double sagGain = 1.0;
        out[i] = sag.computeGain(plates, plates, sagGain) * gain;
    }
}

void DefaultPoweramp::setParameter(int index, float value)
{
    switch (index)
    {
        case resonanceParameter:
        case presenceParameter: filter.setParameter(index, value); break;
        case biasParameter: stage.setBias((double)value * 30.0 - 60.0); break;
        case sagParameter:
            sagPosition.store(value, std::memory_order_relaxed);
            sagChanged.store(true, std::memory_order_release);
            break;
        case levelParameter: level.store(plusMinusEighteenDecibelLevel(value), std::memory_order_relaxed); break;
        default: break;
    }
}

void DefaultPoweramp::applySag() noexcept
{
    if (!sagChanged.load(std::memory_order_relaxed) || !sagChanged.exchange(false, std::memory_order_acquire))
        return;
    const double v = sagPosition.load(std::memory_order_relaxed);
    // Ratio 1:1 .. 1.25:1; attack and release 44 .. 66 ms.
    sag.setSlope(1.0 / (v * 0.25 + 1.0));
    const double ms = (v * 100.0 + 200.0) * 0.00022 * 1000.0;
    sag.setTimes(ms, ms);
}

void DefaultPoweramp::onSampleRate(float newRate)
{
    stage.setSampleRate(newRate);
    filter.setSampleRate(newRate);
    sag.setSampleRate(newRate);
}

void DefaultPoweramp::onReset()
{
    stage.reset();
    filter.reset();
    sag.reset();
}

} // namespace Ostrum
