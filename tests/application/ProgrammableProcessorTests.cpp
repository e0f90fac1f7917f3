#include "framework/application/units/ProgrammableSpecializedAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace Ostrum;

namespace
{

int liveUnits = 0;

/** A pedal as the units are built: a "Status" switch and a "Gain" from 0 to 4. */
template <typename T>
class GainPedal : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    explicit GainPedal(float rate = 44100.0f) : ProgrammableSpecializedAudioProcessor<T>(String::fromUTF8("Gain Pedal"), 3, 1, 1, rate)
    {
        ++liveUnits;
        this->declareParameter(0, String::fromUTF8("Status"), 1.0f, ParameterRange());
        this->declareParameter(1, String::fromUTF8("Gain"), 0.5f, ParameterRange(0.0f, 4.0f));
        this->applyAllParameters();
    }

    ~GainPedal() override { --liveUnits; }

    void parameterChanged(int index, float value) override
    {
        if (index == 0)
            this->setStatus(value >= 0.5f ? UnitStatus::On : UnitStatus::Bypassed);
        else if (index == 1)
            gain.store(static_cast<T>(this->getParameterRealValue(1)));
    }

    std::atomic<T> gain{ 1 };

protected:
    void runMono(const T* in, T* out, int n) override
    {
        const T g = gain.load();
        for (int i = 0; i < n; ++i)
            out[i] = g * in[i];
    }
};

template <typename T>
class ProgrammableProcessorTest : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ProgrammableProcessorTest, SampleTypes);

} // namespace

TYPED_TEST(ProgrammableProcessorTest, ParametersDriveTheUnitThroughBothBases)
{
    GainPedal<TypeParam> pedal;
    EXPECT_EQ(pedal.getName(), String::fromUTF8("Gain Pedal"));
    EXPECT_EQ(pedal.getParameterCount(), 3);
    EXPECT_EQ(pedal.getStatus(), UnitStatus::On);
    EXPECT_EQ(pedal.gain.load(), static_cast<TypeParam>(2));
    EXPECT_EQ(pedal.getInputCount(), 1);
    EXPECT_EQ(pedal.getSampleRate(), 44100.0f);

    pedal.setSampleRate(48000.0f);
    pedal.setBlockSize(32);
    std::vector<TypeParam> in(32, static_cast<TypeParam>(0.5)), out(32);
    pedal.processMono(in.data(), out.data(), 32);
    EXPECT_EQ(out[31], static_cast<TypeParam>(1));

    // Switched off by its parameter: from the next block on the input passes.
    EXPECT_TRUE(pedal.setParameter(0, 0.0f));
    pedal.processMono(in.data(), out.data(), 32);
    EXPECT_EQ(pedal.getStatus(), UnitStatus::Bypassed);
    EXPECT_EQ(out, in);

    // The entries of the other sample type reach the same unit.
    using Other = typename SpecializedAudioProcessor<TypeParam>::Other;
    pedal.setParameter(0, 1.0f);
    pedal.setParameter(1, 0.25f);
    std::vector<Other> otherIn(32, static_cast<Other>(0.5)), otherOut(32);
    pedal.processMono(otherIn.data(), otherOut.data(), 32);
    EXPECT_EQ(otherOut[0], static_cast<Other>(0.5));
}

TEST(ProgrammableProcessor, AUnitDeletedThroughItsParameterPartIsDestroyedWhole)
{
    liveUnits = 0;
    ProgrammableComponent* component = new GainPedal<double>();
    std::unique_ptr<AudioProcessor> processor(new GainPedal<float>());
    EXPECT_EQ(liveUnits, 2);
    delete component;
    processor.reset();
    EXPECT_EQ(liveUnits, 0);
}
