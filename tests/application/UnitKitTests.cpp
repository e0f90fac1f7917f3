#include "framework/application/units/Unit.h"
#include "framework/core/AlignedBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace Ostrum;

namespace
{

struct ProbeSettings
{
    double gain = 1.0;
    float cutoff = 1000.0f;
    bool inverted = false;
};

/** A kit unit that records what the kit asked of it: out = gain * in (negated when inverted), and
    a coefficient derived from the cut-off and the rate. Parameter 0 is the status switch, 1 the
    gain (0..4 linear), 2 the cut-off (20..20000 Hz), 3 the polarity switch. */
template <typename T, bool WithStereoKernel>
class ProbeKitUnit : public Unit<T, ProbeKitUnit<T, WithStereoKernel>, ProbeSettings>
{
public:
    using Base = Unit<T, ProbeKitUnit<T, WithStereoKernel>, ProbeSettings>;

    explicit ProbeKitUnit(float rate = 44100.0f) : Base(String::fromUTF8("Probe"), 4, 1, 2, rate)
    {
        this->declareParameter(0, String::fromUTF8("Status"), 1.0f, ParameterRange());
        this->declareParameter(1, String::fromUTF8("Gain"), 0.25f, ParameterRange(0.0f, 4.0f));
        this->declareParameter(2, String::fromUTF8("Cutoff"), 0.5f, ParameterRange(20.0f, 20000.0f));
        this->declareParameter(3, String::fromUTF8("Invert"), 0.0f, ParameterRange());
        this->applyAllParameters();
    }

    void parameterChanged(int index, float value) override
    {
        auto real = [&] { return this->getParameterInfo(index).mapThroughResponseCurve(value); };
        switch (index)
        {
            case 0: this->setStatusFromSwitch(value); break;
            case 1: this->write(&ProbeSettings::gain, real()); break;
            case 2: this->write(&ProbeSettings::cutoff, real()); break;
            case 3: this->write(&ProbeSettings::inverted, value >= 0.5f); break;
            default: break;
        }
    }

    int applied = 0;
    int cleared = 0;
    int rateChanges = 0;
    int blockSizes = 0;
    int stereoRuns = 0;
    double coefficient = 0.0;
    T gain = T(0);

private:
    friend typename Base::Kit;

    void applySettings(const ProbeSettings& s) noexcept
    {
        ++applied;
        gain = static_cast<T>(s.inverted ? -s.gain : s.gain);
        coefficient = std::exp(-2.0 * 3.141592653589793 * s.cutoff / this->getSampleRate());
    }

    void monoKernel(const T* in, T* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = gain * in[i];
    }

    void monoToStereoKernel(const T* in, T* outL, T* outR, int n) noexcept requires WithStereoKernel
    {
        ++stereoRuns;
        for (int i = 0; i < n; ++i)
        {
            outL[i] = gain * in[i];
            outR[i] = -gain * in[i];
        }
    }

    void clearState() noexcept { ++cleared; }
    void rateChanged(float, float) { ++rateChanges; }
    void blockSizeChanged(int) { ++blockSizes; }
};

template <typename T>
std::vector<T> process(ProbeKitUnit<T, false>& unit, std::vector<T> in)
{
    std::vector<T> out(in.size());
    unit.processMono(in.data(), out.data(), static_cast<int>(in.size()));
    return out;
}

} // namespace

TEST(UnitKitTest, DerivesOncePerBlockFromTheNewestRecord)
{
    ProbeKitUnit<double, false> unit;
    unit.setBlockSize(64);
    EXPECT_EQ(unit.applied, 0) << "deriving is the audio thread's work, not the constructor's";

    EXPECT_EQ(process(unit, { 1.0, 2.0 }), (std::vector<double>{ 1.0, 2.0 }));
    EXPECT_EQ(unit.applied, 1);
    EXPECT_EQ(process(unit, { 1.0 }), (std::vector<double>{ 1.0 }));
    EXPECT_EQ(unit.applied, 1) << "an unchanged record is not derived again";

    // Three changes between two blocks: one derivation, and the block runs with all of them from
    // its first sample.
    unit.setParameter(1, 0.5f);
    unit.setParameter(3, 1.0f);
    unit.setParameter(1, 0.75f);
    EXPECT_EQ(process(unit, { 1.0, 1.0 }), (std::vector<double>{ -3.0, -3.0 }));
    EXPECT_EQ(unit.applied, 2);
    EXPECT_EQ(unit.getAppliedSettings().gain, 3.0);
    EXPECT_EQ(unit.getWrittenSettings().gain, 3.0);
}

TEST(UnitKitTest, ApplySettingsNowDerivesBeforeAnyBlock)
{
    ProbeKitUnit<double, false> unit;
    unit.setParameter(1, 0.5f);
    unit.applySettingsNow();
    EXPECT_EQ(unit.applied, 1);
    EXPECT_EQ(unit.gain, 2.0);
}

TEST(UnitKitTest, EveryEntryReachesTheKernelsThroughTheStatuses)
{
    struct Case
    {
        const char* what;
        float status;
        bool floatEntry;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        { "on, native", 1.0f, false, { 2.0, -4.0 } },
        { "on, other sample type", 1.0f, true, { 2.0, -4.0 } },
        { "switch at 0.5 is on", 0.5f, false, { 2.0, -4.0 } },
        { "below 0.5 is bypassed", 0.49f, false, { 1.0, -2.0 } },
        { "bypassed, other sample type", 0.0f, true, { 1.0, -2.0 } },
    };
    for (const Case& c : cases)
    {
        ProbeKitUnit<double, false> unit;
        unit.setBlockSize(16);
        unit.setParameter(1, 0.5f);
        unit.setParameter(0, c.status);
        if (c.floatEntry)
        {
            const float in[2] = { 1.0f, -2.0f };
            float out[2] = {};
            unit.processMono(in, out, 2);
            EXPECT_EQ(std::vector<double>(out, out + 2), c.expected) << c.what;
        }
        else
            EXPECT_EQ(process(unit, { 1.0, -2.0 }), c.expected) << c.what;
    }
}

TEST(UnitKitTest, OneToTwoLayoutsUseTheStereoKernelOrCopyTheMonoOne)
{
    const float in[2] = { 1.0f, 0.5f };
    float left[2] = {}, right[2] = {};

    ProbeKitUnit<float, false> copying;
    copying.setBlockSize(8);
    copying.setChannelMode(ChannelMode::MonoToStereo);
    copying.processMonoToStereo(in, left, right, 2);
    EXPECT_EQ(std::vector<float>(right, right + 2), (std::vector<float>{ 1.0f, 0.5f }));

    ProbeKitUnit<float, true> stereo;
    stereo.setBlockSize(8);
    stereo.setParameter(1, 0.5f);
    stereo.processMonoToStereo(in, left, right, 2);
    stereo.processMonoToDual(in, left, right, 2);
    EXPECT_EQ(std::vector<float>(left, left + 2), (std::vector<float>{ 2.0f, 1.0f }));
    EXPECT_EQ(std::vector<float>(right, right + 2), (std::vector<float>{ -2.0f, -1.0f }));
    EXPECT_EQ(stereo.stereoRuns, 2);
}

TEST(UnitKitTest, ConfigurationHooksAndARateChangeDeriveAgain)
{
    ProbeKitUnit<double, false> unit;
    unit.setBlockSize(32);
    process(unit, { 0.0 });
    const double at44 = unit.coefficient;
    const int appliedBefore = unit.applied;

    unit.setSampleRate(96000.0f);
    EXPECT_EQ(unit.rateChanges, 1);
    EXPECT_EQ(unit.applied, appliedBefore + 1);
    EXPECT_NEAR(unit.coefficient, std::exp(-2.0 * 3.141592653589793 * unit.getAppliedSettings().cutoff / 96000.0), 1e-12);
    EXPECT_NE(unit.coefficient, at44);

    unit.setBlockSize(128);
    EXPECT_EQ(unit.blockSizes, 2);
    unit.reset();
    EXPECT_EQ(unit.cleared, 1);
}

namespace
{

struct ScaleRecord
{
    double gain = 1.0;
};

struct ScaleAndShiftRecord : ScaleRecord
{
    double offset = 0.0;
};

/** A kit unit written to be derived from: out = gain * in; parameter 1 the gain (0..4). */
template <typename Derived, typename Record>
class ScaleUnit : public Unit<double, Derived, Record>
{
public:
    using Base = Unit<double, Derived, Record>;

    ScaleUnit(int parameterCount) : Base(String::fromUTF8("Scale"), parameterCount, 1, 1, 44100.0f)
    {
        this->declareParameter(0, String::fromUTF8("Status"), 1.0f, ParameterRange());
        this->declareParameter(1, String::fromUTF8("Gain"), 0.25f, ParameterRange(0.0f, 4.0f));
    }

    void parameterChanged(int index, float value) override
    {
        if (index == 0)
            this->setStatusFromSwitch(value);
        else if (index == 1)
            this->write(&ScaleRecord::gain, this->getParameterInfo(1).mapThroughResponseCurve(value));
    }

protected:
    friend typename Base::Kit;

    void applySettings(const ScaleRecord& s) noexcept { gain = s.gain; }

    void monoKernel(const double* in, double* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = gain * in[i];
    }

    double gain = 1.0;
};

/** The derived unit: its record extends the base's, its hooks and kernel call the base's. */
class ScaleAndShiftUnit : public ScaleUnit<ScaleAndShiftUnit, ScaleAndShiftRecord>
{
public:
    ScaleAndShiftUnit() : ScaleUnit(3)
    {
        declareParameter(2, String::fromUTF8("Offset"), 0.5f, ParameterRange(-1.0f, 1.0f));
        applyAllParameters();
    }

    void parameterChanged(int index, float value) override
    {
        if (index == 2)
            write(&ScaleAndShiftRecord::offset, getParameterInfo(2).mapThroughResponseCurve(value));
        else
            ScaleUnit::parameterChanged(index, value);
    }

private:
    friend Kit;

    void applySettings(const ScaleAndShiftRecord& s) noexcept
    {
        ScaleUnit::applySettings(s);
        offset = s.offset;
    }

    void monoKernel(const double* in, double* out, int n) noexcept
    {
        ScaleUnit::monoKernel(in, out, n);
        for (int i = 0; i < n; ++i)
            out[i] += offset;
    }

    double offset = 0.0;
};

/** A stage without parameters that routes every layout through one layout kernel and records
    which layout ran: L = in + 10 * layout, R = inR (or in) + 100 * layout. */
class LayoutStage : public StageUnit<float, LayoutStage>
{
public:
    LayoutStage() : StageUnit(2, 2, 48000.0f) {}

    std::vector<ChannelMode> layouts;

private:
    friend Kit;

    void layoutKernel(ChannelMode layout, const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
    {
        layouts.push_back(layout);
        const float tag = static_cast<float>(layout);
        for (int i = 0; i < n; ++i)
        {
            const float right = inR != nullptr ? inR[i] : inL[i];
            outL[i] = inL[i] + 10.0f * tag;
            if (outR != nullptr)
                outR[i] = right + 100.0f * tag;
        }
    }
};

/** A wrapper that runs an inner unit at twice its rate, and clears a count on request. */
class TwiceRateWrapper : public StageUnit<double, TwiceRateWrapper>
{
public:
    TwiceRateWrapper() : StageUnit(1, 1, 44100.0f), inner(std::make_unique<ProbeKitUnit<double, false>>()) { rerateInnerUnits(); }

    ProbeKitUnit<double, false>& getInner() noexcept { return *inner; }
    void clearOnNextBlock() noexcept { requestClearState(); }

    int cleared = 0;
    float tempo = 0.0f;

private:
    friend Kit;

    template <typename F>
    void forEachInnerUnit(F&& f)
    {
        f(*inner);
    }

    int innerRateFactor() const noexcept { return 2; }
    void clearState() noexcept { ++cleared; }
    void tempoChanged(float bpm) noexcept { tempo = bpm; }
    void monoKernel(const double* in, double* out, int n) noexcept { inner->processMono(in, out, n); }

    std::unique_ptr<ProbeKitUnit<double, false>> inner;
};

} // namespace

TEST(UnitKitTest, ADerivedUnitExtendsTheBaseRecordAndChainsItsHooks)
{
    ScaleAndShiftUnit unit;
    unit.setBlockSize(8);
    unit.setParameter(1, 0.5f);  // gain 2, a field of the base record
    unit.setParameter(2, 0.75f); // offset 0.5, a field of the derived record
    const double in[2] = { 1.0, -1.0 };
    double out[2] = {};
    unit.processMono(in, out, 2);
    EXPECT_EQ(out[0], 2.5);
    EXPECT_EQ(out[1], -1.5);
    EXPECT_EQ(unit.getWritten(&ScaleRecord::gain), 2.0);
    EXPECT_EQ(unit.getAppliedSettings().offset, 0.5);
}

TEST(UnitKitTest, TheLayoutKernelServesEveryLayoutWithoutItsOwnKernel)
{
    struct Case
    {
        ChannelMode layout;
        float left, right; // outputs for inputs 1 (left) and 2 (right)
    };
    const Case cases[] = {
        { ChannelMode::Mono, 1.0f, 0.0f },      { ChannelMode::MonoToDual, 11.0f, 101.0f }, { ChannelMode::MonoToStereo, 21.0f, 201.0f },
        { ChannelMode::Stereo, 31.0f, 302.0f }, { ChannelMode::Dual, 41.0f, 402.0f },
    };
    for (const Case& c : cases)
    {
        LayoutStage stage;
        stage.setBlockSize(4);
        const float inL[1] = { 1.0f }, inR[1] = { 2.0f };
        float outL[1] = {}, outR[1] = {};
        processLayout(stage, c.layout, inL, inR, outL, outR, 1);
        ASSERT_EQ(stage.layouts.size(), 1u);
        EXPECT_EQ(stage.layouts[0], c.layout);
        EXPECT_EQ(outL[0], c.left) << static_cast<int>(c.layout);
        EXPECT_EQ(outR[0], c.right) << static_cast<int>(c.layout);
    }
    // The other sample type reaches the same kernel through the scratch.
    LayoutStage stage;
    stage.setBlockSize(4);
    const double inL[1] = { 1.0 }, inR[1] = { 2.0 };
    double outL[1] = {}, outR[1] = {};
    stage.processDual(inL, inR, outL, outR, 1);
    EXPECT_EQ(outL[0], 41.0);
    EXPECT_EQ(outR[0], 402.0);
}

TEST(UnitKitTest, AWrapperPassesRateBlockSizeResetAndTempoToItsInnerUnits)
{
    TwiceRateWrapper wrapper;
    EXPECT_EQ(wrapper.getInner().getSampleRate(), 88200.0f);
    wrapper.setSampleRate(48000.0f);
    wrapper.setBlockSize(64);
    EXPECT_EQ(wrapper.getInner().getSampleRate(), 96000.0f);
    EXPECT_EQ(wrapper.getInner().getBlockSize(), 128);

    wrapper.setTempo(90.0f);
    EXPECT_EQ(wrapper.tempo, 90.0f);
    EXPECT_EQ(wrapper.getInner().getTempo(), 90.0f);

    wrapper.reset();
    EXPECT_EQ(wrapper.cleared, 1);
    EXPECT_EQ(wrapper.getInner().cleared, 1);

    // A clear asked for from another thread waits for the next block, then clears both.
    wrapper.clearOnNextBlock();
    EXPECT_EQ(wrapper.cleared, 1);
    const double in[1] = { 0.5 };
    double out[1] = {};
    wrapper.processMono(in, out, 1);
    EXPECT_EQ(wrapper.cleared, 2);
    EXPECT_EQ(wrapper.getInner().cleared, 2);
    EXPECT_EQ(out[0], 0.5);
    wrapper.processMono(in, out, 1);
    EXPECT_EQ(wrapper.cleared, 2) << "a request is served once";
}

TEST(AlignedBufferTest, AllocatesAlignedZeroedAndNeverShrinks)
{
    AlignedBuffer<float> buffer(3);
    ASSERT_EQ(buffer.size(), 3u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % AlignedBuffer<float>::alignment, 0u);
    EXPECT_EQ(buffer[0] + buffer[1] + buffer[2], 0.0f);

    buffer[1] = 5.0f;
    buffer.ensure(2);
    EXPECT_EQ(buffer[1], 5.0f) << "a buffer large enough is kept as it is";
    buffer.ensure(100);
    EXPECT_EQ(buffer.size(), 100u);
    EXPECT_EQ(buffer[1], 0.0f);

    AlignedBuffer<float> moved(std::move(buffer));
    EXPECT_EQ(moved.size(), 100u);
    EXPECT_TRUE(buffer.empty());
    moved.allocate(0);
    EXPECT_EQ(moved.data(), nullptr);
}
