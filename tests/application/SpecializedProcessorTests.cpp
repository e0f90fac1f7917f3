#include "ProbeUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace Ostrum;
using Ostrum::test::ProbeUnit;

namespace
{

/** A unit whose run operations copy their inputs: what comes out of a conversion entry is the
    conversion round trip alone. */
template <typename T>
class CopyUnit : public SpecializedAudioProcessor<T>
{
public:
    CopyUnit(int inputs, int outputs) : SpecializedAudioProcessor<T>(inputs, outputs, 44100.0f) {}

protected:
    void runMono(const T* in, T* out, int n) override { std::memmove(out, in, sizeof(T) * static_cast<std::size_t>(n)); }
    void runStereo(const T* inL, const T* inR, T* outL, T* outR, int n) override
    {
        std::memmove(outL, inL, sizeof(T) * static_cast<std::size_t>(n));
        std::memmove(outR, inR, sizeof(T) * static_cast<std::size_t>(n));
    }
};

template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

std::vector<float> awkwardFloats(int n)
{
    std::vector<float> v = { 0.0f,
                             -0.0f,
                             1.0f,
                             -1.0f,
                             0.1f,
                             std::numeric_limits<float>::denorm_min(),
                             -std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    while (static_cast<int>(v.size()) < n)
        v.push_back(uniform(random) * std::pow(2.0f, static_cast<float>(static_cast<int>(random() % 60) - 30)));
    v.resize(static_cast<std::size_t>(n));
    return v;
}

} // namespace

TEST(SpecializedProcessor, ScratchCapacityIsThePowerOfTwoAtOrAboveTheBlockSize)
{
    struct Case
    {
        int n, capacity;
    };
    for (const Case& c : { Case{ 1, 1 }, Case{ 3, 4 }, Case{ 512, 512 }, Case{ 513, 1024 }, Case{ 300, 512 } })
    {
        ProbeUnit<double> unit(1, 2);
        unit.setBlockSize(c.n);
        EXPECT_EQ(unit.getScratchCapacity(), c.capacity) << c.n;
        EXPECT_EQ(unit.getBlockSize(), c.n);
    }
}

TEST(SpecializedProcessor, ScratchGrowsButNeverShrinksAndTheHooksStillRun)
{
    ProbeUnit<float> unit(2, 2);
    EXPECT_EQ(unit.getScratchCapacity(), 0);
    EXPECT_EQ(unit.getInputScratch(0), nullptr) << "nothing is allocated before the first block size";

    unit.setBlockSize(300);
    EXPECT_EQ(unit.getScratchCapacity(), 512);
    const float* before[4] = { unit.getInputScratch(0), unit.getInputScratch(1), unit.getOutputScratch(0), unit.getOutputScratch(1) };
    for (const float* buffer : before)
    {
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % 16, 0u);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(buffer[i], 0.0f);
    }

    unit.events.clear();
    unit.setBlockSize(200);
    EXPECT_EQ(unit.getScratchCapacity(), 512);
    EXPECT_EQ(unit.getBlockSize(), 200);
    EXPECT_EQ(unit.getInputScratch(0), before[0]) << "no reallocation";
    EXPECT_EQ(unit.getOutputScratch(1), before[3]);
    EXPECT_EQ(unit.events, (std::vector<std::string>{ "blockSize 200", "blockSizeChange 300 200" }));

    unit.setBlockSize(4096);
    EXPECT_EQ(unit.getScratchCapacity(), 4096);
}

TEST(SpecializedProcessor, ANonPositiveBlockSizeChangesNothing)
{
    ProbeUnit<double> unit;
    unit.setBlockSize(0);
    unit.setBlockSize(-5);
    EXPECT_EQ(unit.getBlockSize(), 0);
    EXPECT_EQ(unit.getScratchCapacity(), 0);
    EXPECT_TRUE(unit.events.empty());

    unit.setBlockSize(64);
    unit.events.clear();
    unit.setBlockSize(-1);
    EXPECT_EQ(unit.getBlockSize(), 64);
    EXPECT_TRUE(unit.events.empty());
}

TEST(SpecializedProcessor, ScratchChannelsFollowTheChannelCountsAndTheEnsureOperations)
{
    ProbeUnit<double> unit(1, 1);
    EXPECT_EQ(unit.getInputScratchCount(), 1);
    EXPECT_EQ(unit.getOutputScratchCount(), 1);

    unit.ensureInputScratch(3);
    EXPECT_EQ(unit.getInputScratchCount(), 3);
    EXPECT_EQ(unit.getInputScratch(2), nullptr) << "no buffer while the capacity is 0";

    unit.setBlockSize(100);
    for (int c = 0; c < 3; ++c)
        EXPECT_NE(unit.getInputScratch(c), nullptr);

    unit.ensureOutputScratch(2);
    ASSERT_EQ(unit.getOutputScratchCount(), 2);
    ASSERT_NE(unit.getOutputScratch(1), nullptr);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(unit.getOutputScratch(1)[i], 0.0);

    unit.ensureInputScratch(2);
    EXPECT_EQ(unit.getInputScratchCount(), 3);
}

TEST(SpecializedProcessor, ADoubleUnitThroughTheFloatEntriesIsBitExactWhenBypassed)
{
    const int n = 256;
    const std::vector<float> left = awkwardFloats(n);
    std::vector<float> right(left.rbegin(), left.rend());

    ProbeUnit<double> unit(2, 2);
    unit.setBlockSize(n);
    unit.setStatus(UnitStatus::Bypassed);

    std::vector<float> out(n, 5.0f), outR(n, 5.0f);
    unit.processMono(left.data(), out.data(), n);
    EXPECT_TRUE(sameBits(out, left));

    unit.processMonoToDual(left.data(), out.data(), outR.data(), n);
    EXPECT_TRUE(sameBits(out, left));
    EXPECT_TRUE(sameBits(outR, left));

    unit.processStereo(left.data(), right.data(), out.data(), outR.data(), n);
    EXPECT_TRUE(sameBits(out, left));
    EXPECT_TRUE(sameBits(outR, right));

    // In place, as hosts do.
    std::vector<float> inPlace = left;
    unit.processMono(inPlace.data(), inPlace.data(), n);
    EXPECT_TRUE(sameBits(inPlace, left));
}

TEST(SpecializedProcessor, AFloatUnitThroughTheDoubleEntriesRoundsToFloatPrecision)
{
    CopyUnit<float> unit(2, 2);
    unit.setBlockSize(16);
    std::vector<double> in(16), outL(16), outR(16);
    for (int i = 0; i < 16; ++i)
        in[static_cast<std::size_t>(i)] = 0.1 * (i + 1) + 1e-12;
    unit.processMono(in.data(), outL.data(), 16);
    unit.processStereo(in.data(), in.data(), outL.data(), outR.data(), 16);
    for (int i = 0; i < 16; ++i)
    {
        const double rounded = static_cast<double>(static_cast<float>(in[static_cast<std::size_t>(i)]));
        EXPECT_EQ(outL[static_cast<std::size_t>(i)], rounded);
        EXPECT_EQ(outR[static_cast<std::size_t>(i)], rounded);
        EXPECT_NE(outL[static_cast<std::size_t>(i)], in[static_cast<std::size_t>(i)]);
    }
}

TEST(SpecializedProcessor, ConversionEntriesFollowTheUnitStatus)
{
    // Settling through the other type's entries counts and switches exactly as natively.
    ProbeUnit<double> unit(1, 2);
    unit.setBlockSize(64);
    unit.settleLength = 100;
    unit.setStatus(UnitStatus::Settling);
    std::vector<float> in(64, 1.0f), out(64, 3.0f), outR(64, 3.0f);
    unit.processMono(in.data(), out.data(), 64);
    EXPECT_EQ(out, std::vector<float>(64, 0.0f));
    unit.processMonoToStereo(in.data(), out.data(), outR.data(), 64);
    EXPECT_EQ(unit.getStatus(), UnitStatus::On);
    unit.processMono(in.data(), out.data(), 64);
    EXPECT_EQ(out[0], 2.0f + 128.0f);

    // And the multichannel float entry dispatches to the conversion entries.
    unit.setChannelMode(ChannelMode::MonoToDual);
    const float* inputs[1] = { in.data() };
    float* outputs[2] = { out.data(), outR.data() };
    unit.process(inputs, outputs, 1, 2, 64);
    EXPECT_EQ(out[0], 4.0f + 192.0f);
    EXPECT_EQ(outR[0], 5.0f + 192.0f);
}

TEST(SpecializedProcessor, ConversionEntriesSliceBlocksLongerThanTheScratch)
{
    ProbeUnit<double> unit(1, 1);
    unit.setBlockSize(100); // scratch of 128
    std::vector<float> in(300), out(300);
    for (int i = 0; i < 300; ++i)
        in[static_cast<std::size_t>(i)] = static_cast<float>(i);
    unit.processMono(in.data(), out.data(), 300);
    EXPECT_EQ(unit.runLengths, (std::vector<int>{ 100, 100, 100 }));
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], 3.0f * static_cast<float>(i)) << i;
}

TEST(SpecializedProcessor, ConversionEntriesWithoutScratchClearTheirOutputs)
{
    ProbeUnit<double> unit(1, 1);
    std::vector<float> in(8, 1.0f), out(8, 5.0f), outR(8, 5.0f);
    unit.processMono(in.data(), out.data(), 8);
    EXPECT_EQ(out, std::vector<float>(8, 0.0f)) << "no block size was given";

    unit.setBlockSize(8);
    out.assign(8, 5.0f);
    unit.processStereo(in.data(), in.data(), out.data(), outR.data(), 8);
    EXPECT_EQ(out, std::vector<float>(8, 0.0f)) << "a one-channel unit has no two-channel conversion";
    EXPECT_TRUE(unit.runLengths.empty());
}

TEST(ConvertBuffer, RoundsToNearestAndWidensExactly)
{
    for (int n : { 0, 1, 7, 8, 13, 64 })
    {
        std::vector<double> wide(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            wide[static_cast<std::size_t>(i)] = 1.0 / (i + 3) + 1e-10 * i;
        std::vector<float> narrow(static_cast<std::size_t>(n), -1.0f);
        convertBuffer(narrow.data(), wide.data(), n);
        std::vector<double> back(static_cast<std::size_t>(n), -1.0);
        convertBuffer(back.data(), narrow.data(), n);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ(narrow[static_cast<std::size_t>(i)], static_cast<float>(wide[static_cast<std::size_t>(i)]));
            EXPECT_EQ(back[static_cast<std::size_t>(i)], static_cast<double>(narrow[static_cast<std::size_t>(i)]));
        }
    }
    // Halfway between two floats: round to even.
    const double halfway = 1.0 + std::ldexp(1.0, -24);
    float out = 0.0f;
    convertBuffer(&out, &halfway, 1);
    EXPECT_EQ(out, 1.0f);
}
