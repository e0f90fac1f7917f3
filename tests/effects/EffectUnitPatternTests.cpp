// The effect-unit pattern, shown on the volume pedal: the status switch, the entries of every
// layout, blocks of zero samples, and the shared mixing routine.

#include "Source/effects/AddWithGain.h"
#include "Source/effects/VolumePedal.h"

#include "UnitTestKit.h"
#include "dsp/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Ostrum;

namespace
{

/** A volume pedal that counts the status hooks. */
class CountingPedal : public OstrumVolumePedal
{
public:
    CountingPedal() : OstrumVolumePedal(String::fromUTF8("Volume Pedal")) {}

    int changing = 0;
    int changed = 0;

protected:
    void onStatusChanging(UnitStatus) override { ++changing; }
    void onStatusChanged(UnitStatus) override { ++changed; }
};

std::vector<double> scaled(const std::vector<double>& x, double gain)
{
    std::vector<double> y(x);
    for (double& v : y)
        v *= gain;
    return y;
}

} // namespace

TEST(EffectUnitPatternTest, VolumePedalScalesByLevelFromItsRangeEnds)
{
    const std::vector<double> in = SignalKit::randomSignal<double>(300, 1);
    const struct
    {
        float level;
        double gain;
    } cases[] = { { 0.0f, 0.0 }, { 1.0f, 1.0 }, { 0.25f, 0.25 } };
    for (const auto& c : cases)
    {
        OstrumVolumePedal pedal(String::fromUTF8("Volume Pedal"));
        pedal.setBlockSize(128);
        pedal.setParameter(OstrumVolumePedal::levelParameter, c.level);
        EXPECT_EQ(UnitTestKit::processMono(pedal, in), scaled(in, c.gain)) << "level " << c.level;
    }
}

TEST(EffectUnitPatternTest, StatusIsOnFromHalfAndARepeatedStatusCallsNoHook)
{
    CountingPedal pedal;
    EXPECT_EQ(pedal.getParameterValue(EffectUnit<OstrumVolumePedal, VolumePedalSettings>::statusParameter), 1.0f);
    const struct
    {
        float value;
        UnitStatus status;
        int hooks;
    } steps[] = {
        { 0.5f, UnitStatus::On, 0 },          // already on
        { 0.4999f, UnitStatus::Bypassed, 1 }, // off just below half
        { 0.0f, UnitStatus::Bypassed, 1 },    // the same status again: no hook
        { 0.5f, UnitStatus::On, 2 },          { 1.0f, UnitStatus::On, 2 },
    };
    for (const auto& s : steps)
    {
        pedal.setParameter(0, s.value);
        EXPECT_EQ(pedal.getStatus(), s.status) << s.value;
        EXPECT_EQ(pedal.changing, s.hooks) << s.value;
        EXPECT_EQ(pedal.changed, s.hooks) << s.value;
    }
}

TEST(EffectUnitPatternTest, BypassCopiesAndLevelChangesAreStepsAtTheNextBlock)
{
    OstrumVolumePedal pedal(String::fromUTF8("Volume Pedal"));
    pedal.setBlockSize(64);
    pedal.setParameter(1, 0.5f);
    const std::vector<double> in = SignalKit::randomSignal<double>(64, 2);
    EXPECT_EQ(UnitTestKit::processMono(pedal, in), scaled(in, 0.5));

    pedal.setParameter(0, 0.0f);
    EXPECT_EQ(UnitTestKit::processMono(pedal, in), in) << "bypassed: input copied";

    pedal.setParameter(0, 1.0f);
    pedal.setParameter(1, 0.75f);
    EXPECT_EQ(UnitTestKit::processMono(pedal, in), scaled(in, 0.75)) << "the whole next block runs with the new level";
}

TEST(EffectUnitPatternTest, EveryLayoutAndSampleTypeOfAMonoUnit)
{
    OstrumVolumePedal pedal(String::fromUTF8("Volume Pedal"));
    pedal.setBlockSize(16);
    pedal.setParameter(1, 0.5f);

    const double in[3] = { 1.0, -2.0, 4.0 };
    double left[3] = { 9.0, 9.0, 9.0 }, right[3] = { 9.0, 9.0, 9.0 };
    pedal.processStereo(in, in, left, right, 3);
    EXPECT_EQ(std::vector<double>(left, left + 3), std::vector<double>(3, 9.0)) << "a mono unit's stereo entry leaves both outputs";
    EXPECT_EQ(std::vector<double>(right, right + 3), std::vector<double>(3, 9.0));

    pedal.processMonoToStereo(in, left, right, 3);
    EXPECT_EQ(std::vector<double>(left, left + 3), (std::vector<double>{ 0.5, -1.0, 2.0 }));
    EXPECT_EQ(std::vector<double>(right, right + 3), std::vector<double>(left, left + 3));

    const float inF[3] = { 1.0f, -2.0f, 4.0f };
    float outF[3] = {};
    pedal.processMono(inF, outF, 3);
    EXPECT_EQ(std::vector<float>(outF, outF + 3), (std::vector<float>{ 0.5f, -1.0f, 2.0f }));

    double untouched[2] = { 3.0, 3.0 };
    pedal.processMono(in, untouched, 0);
    EXPECT_EQ(untouched[0], 3.0) << "a block of zero samples changes nothing";
}

TEST(EffectUnitPatternTest, ProcessingAndParameterChangesAllocateNothing)
{
    OstrumVolumePedal pedal(String::fromUTF8("Volume Pedal"));
    pedal.setBlockSize(256);
    std::vector<double> buffer = SignalKit::randomSignal<double>(256, 3);
    pedal.processMono(buffer.data(), buffer.data(), 256);

    AllocationCounter::Scope scope;
    for (int i = 0; i < 20; ++i)
    {
        pedal.setParameter(1, 0.05f * static_cast<float>(i));
        pedal.setParameter(0, i % 3 == 0 ? 0.0f : 1.0f);
        pedal.processMono(buffer.data(), buffer.data(), 256);
    }
    EXPECT_EQ(scope.count(), 0);
}

TEST(AddWithGainTest, MixesAScaledSignalAndReturnsTheLastValue)
{
    double dst[3] = { 1.0, 2.0, 3.0 };
    const double src[3] = { 4.0, -4.0, 2.0 };
    EXPECT_EQ(addWithGain(0.5, src, dst, 3), 4.0);
    EXPECT_EQ(std::vector<double>(dst, dst + 3), (std::vector<double>{ 3.0, 0.0, 4.0 }));

    EXPECT_EQ(addWithGain(0.25, src, dst, 0), 0.25) << "no samples: the gain itself";
    EXPECT_EQ(dst[0], 3.0);

    EXPECT_EQ(addWithGain(1.0, dst, dst, 3), 8.0) << "source and destination may be one buffer";
    EXPECT_EQ(std::vector<double>(dst, dst + 3), (std::vector<double>{ 6.0, 0.0, 8.0 }));
}
