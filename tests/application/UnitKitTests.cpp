#include "framework/application/units/Unit.h"
#include "framework/core/AlignedBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
