// The processor crossfader over a small test processor whose output shows which instance is
// heard: each instance adds its "level" (parameter 0) to the input and has a second crossfaded
// parameter (1) and an uncrossfaded one (2).

#include "framework/dsp/ProcessorCrossfader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace
{

struct LevelProcessor
{
    float level = 0.0f;
    float other = 0.0f;
    float plain = 0.0f;
    int resets = 0;
    float copiedFrom = -1.0f;
    bool* deleted = nullptr;

    ~LevelProcessor()
    {
        if (deleted != nullptr)
            *deleted = true;
    }

    float getParameter(int id) const
    {
        switch (id)
        {
            case 0: return level;
            case 1: return other;
            case 2: return plain;
            default: return 0.0f;
        }
    }
    void setParameter(int id, float v)
    {
        switch (id)
        {
            case 0: level = v; break;
            case 1: other = v; break;
            case 2: plain = v; break;
            default: break;
        }
    }
    void reset() { ++resets; }
    void copyState(const LevelProcessor& from) { copiedFrom = from.level; }
    void process(const float* in, float* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i] + level;
    }
};

using Crossfader = Ostrum::ProcessorCrossfader<LevelProcessor, float>;

struct Fixture
{
    // 10 ms at 48 kHz: 480 samples.
    Crossfader fader{ new LevelProcessor, new LevelProcessor, 48000.0f, 10.0f };
    std::vector<float> zeros = std::vector<float>(4096, 0.0f);
    std::vector<float> out = std::vector<float>(4096, 0.0f);

    Fixture()
    {
        fader.findParameterChange(0);
        fader.findParameterChange(1);
        fader.setBlockSize(512);
    }

    const std::vector<float>& block(int n)
    {
        fader.process(zeros.data(), out.data(), n);
        return out;
    }
};

} // namespace

TEST(ProcessorCrossfader, FadeLengthFollowsTheRateInMilliseconds)
{
    Crossfader fader(new LevelProcessor, new LevelProcessor, 44100.0f, 10.0f);
    EXPECT_EQ(fader.getFadeLength(), 441);
    fader.sampleRateChanged(44100.0f, 48000.0f);
    EXPECT_EQ(fader.getFadeLength(), 480);
    EXPECT_FLOAT_EQ(fader.getIncrement(), 1.0f / 480.0f);
    fader.sampleRateChanged(48000.0f, 44100.0f);
    EXPECT_EQ(fader.getFadeLength(), 441);
    fader.sampleRateChanged(44100.0f, 192000.0f);
    EXPECT_EQ(fader.getFadeLength(), 1920);

    Crossfader slow(new LevelProcessor, new LevelProcessor, 48000.0f, 200.0f);
    EXPECT_EQ(slow.getFadeLength(), 9600);
    // A fade needs at least one sample.
    Crossfader instant(new LevelProcessor, new LevelProcessor, 48000.0f, 0.0f);
    EXPECT_EQ(instant.getFadeLength(), 1);
}

TEST(ProcessorCrossfader, CellsAreFoundByIdAndCreatedOnce)
{
    Crossfader fader(new LevelProcessor, new LevelProcessor, 48000.0f, 10.0f);
    auto& first = fader.findParameterChange(3);
    auto& second = fader.findParameterChange(5);
    EXPECT_EQ(&fader.findParameterChange(3), &first);
    EXPECT_EQ(&fader.findParameterChange(5), &second);
    EXPECT_EQ(fader.getCellCount(), 2);
    EXPECT_EQ(first.getCurrent().id, 3);
    EXPECT_EQ(first.getCurrent().value, -1.0f);
}

TEST(ProcessorCrossfader, ValueEqualToTheActiveOneStartsNoFade)
{
    Fixture f;
    f.fader.setParameter(0, 0.0f); // A's level is already 0
    f.block(128);
    EXPECT_FALSE(f.fader.isFading());
    f.block(128);
    EXPECT_FALSE(f.fader.isFading()); // the taken cell stays taken
    EXPECT_EQ(f.fader.getB().level, 0.0f);
}

TEST(ProcessorCrossfader, LinearFadeOf480SamplesEndsInTheFirst512Block)
{
    Fixture f;
    LevelProcessor* first = &f.fader.getA();
    LevelProcessor* second = &f.fader.getB();
    f.fader.setParameter(0, 1.0f);
    const auto& y = f.block(512);
    // Output is g * 1 + (1 - g) * 0 = g, g = t = i / 480, held at 1 from sample 480 on.
    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], static_cast<float>(i) / 480.0f, 1e-5f) << i;
    for (int i = 480; i < 512; ++i)
        ASSERT_EQ(y[static_cast<std::size_t>(i)], 1.0f) << i;
    // The fade finished at the end of that block: the roles swapped and the old A was reset,
    // after taking B's values.
    EXPECT_FALSE(f.fader.isFading());
    EXPECT_EQ(f.fader.getPosition(), 0);
    EXPECT_EQ(&f.fader.getA(), second);
    EXPECT_EQ(&f.fader.getB(), first);
    EXPECT_EQ(first->level, 1.0f);
    EXPECT_EQ(first->resets, 1);
    EXPECT_EQ(second->resets, 0);
    for (float v : std::vector<float>(f.block(64).begin(), f.block(64).begin() + 64))
        ASSERT_EQ(v, 1.0f);
}

TEST(ProcessorCrossfader, FadeOverSeveralBlocksAdvancesByWholeBlocks)
{
    Fixture f;
    f.fader.setParameter(0, 1.0f);
    std::vector<float> all;
    for (int b = 0; b < 4; ++b)
    {
        const auto& y = f.block(128);
        all.insert(all.end(), y.begin(), y.begin() + 128);
        EXPECT_EQ(f.fader.isFading(), b < 3) << "block " << b; // 3 x 128 < 480 <= 4 x 128
    }
    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR(all[static_cast<std::size_t>(i)], static_cast<float>(i) / 480.0f, 1e-5f) << i;
    for (int i = 480; i < 512; ++i)
        ASSERT_EQ(all[static_cast<std::size_t>(i)], 1.0f);
}

TEST(ProcessorCrossfader, TwoChangesBetweenBlocksOnlyTheSecondReachesB)
{
    Fixture f;
    f.fader.setParameter(0, 0.25f);
    f.fader.setParameter(0, 0.75f);
    f.block(128);
    EXPECT_TRUE(f.fader.isFading());
    EXPECT_EQ(f.fader.getB().level, 0.75f);
    for (int i = 0; i < 4; ++i)
        f.block(128);
    EXPECT_EQ(f.fader.getA().level, 0.75f);
    EXPECT_EQ(f.fader.getB().level, 0.75f);
}

TEST(ProcessorCrossfader, ChangesDuringAFadeWaitForItsEndAndNoneIsLost)
{
    // A fade to level 1 runs; meanwhile level changes twice and the other crossfaded parameter
    // once. The running fade is never redirected; right after it ends, the next block starts one
    // fade that carries the newest level and the other parameter together.
    Fixture f;
    f.fader.setParameter(0, 1.0f);
    f.block(128); // fade 1 starts
    f.fader.setParameter(0, 2.0f);
    f.fader.setParameter(1, 5.0f);
    f.fader.setParameter(0, 3.0f);
    f.block(128);
    f.block(128);
    EXPECT_EQ(f.fader.getB().level, 1.0f) << "the idle instance is not touched during a fade";
    const auto& last = f.block(128); // fade 1 ends in this block
    EXPECT_FALSE(f.fader.isFading());
    EXPECT_EQ(last[127], 1.0f);

    const auto& y = f.block(128); // fade 2 starts at once
    EXPECT_TRUE(f.fader.isFading());
    EXPECT_EQ(f.fader.getB().level, 3.0f);
    EXPECT_EQ(f.fader.getB().other, 5.0f);
    EXPECT_NEAR(y[0], 1.0f, 1e-6f);
    EXPECT_NEAR(y[100], 1.0f + 2.0f * 100.0f / 480.0f, 1e-5f);
    for (int i = 0; i < 4; ++i)
        f.block(128);
    EXPECT_EQ(f.fader.getA().level, 3.0f);
    EXPECT_EQ(f.fader.getA().other, 5.0f);
    EXPECT_EQ(f.fader.getB().level, 3.0f);
    EXPECT_EQ(f.fader.getB().other, 5.0f);
}

TEST(ProcessorCrossfader, NaNAlwaysDiffersAndStartsAFade)
{
    Fixture f;
    f.fader.setParameter(1, std::numeric_limits<float>::quiet_NaN());
    f.block(64);
    EXPECT_TRUE(f.fader.isFading());
}

TEST(ProcessorCrossfader, UncrossfadedParametersReachBothInstancesAtTheNextBlock)
{
    Fixture f;
    f.fader.setParameter(2, 0.5f);
    EXPECT_EQ(f.fader.getA().plain, 0.0f) << "nothing changes under the audio thread";
    f.block(16);
    EXPECT_EQ(f.fader.getA().plain, 0.5f);
    EXPECT_EQ(f.fader.getB().plain, 0.5f);
    EXPECT_FALSE(f.fader.isFading());
    f.fader.setParameter(99, 1.0f); // no such slot: ignored
    f.block(16);
}

TEST(ProcessorCrossfader, DisabledCrossfadingSendsEveryChangeToBothWithoutFade)
{
    Fixture f;
    f.fader.setCrossfadeEnabled(false);
    f.fader.setParameter(0, 0.5f);
    f.fader.setParameter(1, 0.25f);
    const auto& y = f.block(64);
    EXPECT_FALSE(f.fader.isFading());
    EXPECT_EQ(f.fader.getA().level, 0.5f);
    EXPECT_EQ(f.fader.getB().level, 0.5f);
    EXPECT_EQ(f.fader.getA().other, 0.25f);
    EXPECT_EQ(y[0], 0.5f);
}

TEST(ProcessorCrossfader, CopyStateOnStartHandsAsStateToB)
{
    Fixture f;
    f.fader.setParameter(0, 0.5f);
    f.block(512);
    f.fader.setCopyStateOnStart(true);
    f.fader.setParameter(0, 0.75f);
    f.block(16);
    EXPECT_EQ(f.fader.getB().copiedFrom, 0.5f);
}

TEST(ProcessorCrossfader, ResetRestartsARunningFade)
{
    Fixture f;
    f.fader.setParameter(0, 1.0f);
    f.block(200);
    f.fader.resetPosition();
    EXPECT_TRUE(f.fader.isFading());
    const auto& y = f.block(100);
    EXPECT_NEAR(y[0], 0.0f, 1e-6f);
    EXPECT_NEAR(y[99], 99.0f / 480.0f, 1e-5f);
}

TEST(ProcessorCrossfader, BlocksLargerThanTheWorkBuffersAreFadedInPieces)
{
    Crossfader fader(new LevelProcessor, new LevelProcessor, 48000.0f, 20.0f); // 960 samples
    fader.findParameterChange(0);
    ASSERT_EQ(fader.getWorkSize(), 512);
    fader.setParameter(0, 1.0f);
    std::vector<float> in(2000, 0.0f), out(2000, -1.0f);
    fader.process(in.data(), out.data(), 2000);
    for (int i = 0; i < 960; ++i)
        ASSERT_NEAR(out[static_cast<std::size_t>(i)], static_cast<float>(i) / 960.0f, 1e-5f) << i;
    for (int i = 960; i < 2000; ++i)
        ASSERT_NEAR(out[static_cast<std::size_t>(i)], 1.0f, 1e-5f) << i;
    EXPECT_FALSE(fader.isFading());
}

TEST(ProcessorCrossfader, OwnsBothInstances)
{
    bool firstGone = false, secondGone = false;
    {
        auto* first = new LevelProcessor;
        auto* second = new LevelProcessor;
        first->deleted = &firstGone;
        second->deleted = &secondGone;
        Crossfader fader(first, second, 48000.0f, 10.0f);
    }
    EXPECT_TRUE(firstGone);
    EXPECT_TRUE(secondGone);
}

TEST(CrossfadeCurves, TableValues)
{
    const struct
    {
        int type;
        float t;
        float g;
    } cases[] = {
        { 0, 0.0f, 0.0f },          { 0, 0.3f, 0.3f },   { 0, 1.0f, 1.0f }, { 9, 0.3f, 0.3f },         { -1, 0.3f, 0.3f },
        { 1, 0.5f, 0.1f },          { 1, 1.0f, 1.0f },   { 2, 0.5f, 0.9f }, { 2, 1.0f, 1.0f },         { 3, 0.25f, 0.05f },
        { 3, 0.5f, 0.5f },          { 3, 0.75f, 0.95f }, { 3, 1.0f, 1.0f }, { 4, 0.25f, 0.45f },       { 4, 0.5f, 0.5f },
        { 4, 0.75f, 0.55f },        { 4, 1.0f, 1.0f },   { 5, 0.5f, 0.1f }, { 5, 0.25f, 0.05f },       { 5, 1.0f, 1.0f },
        { 6, 0.1f, 0.5f },          { 6, 0.05f, 0.25f }, { 6, 1.0f, 1.0f }, { 7, 0.0f, 1.0f / 18.0f }, { 7, 0.5f, 9.0f / 18.0f },
        { 7, 1.0f, 17.0f / 18.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Ostrum::crossfadeCurve(c.t, c.type), c.g, 1e-6f) << "type " << c.type << " at " << c.t;
}

TEST(CrossfadeCurves, NineStepCurveHasNineLevelsOverAFade)
{
    Fixture f;
    f.fader.setCurveType(7);
    f.fader.setParameter(0, 1.0f);
    const auto& y = f.block(512);
    std::set<float> levels(y.begin(), y.begin() + 480);
    EXPECT_EQ(levels.size(), 9u);
    EXPECT_NEAR(*levels.begin(), 1.0f / 18.0f, 1e-6f);
    EXPECT_NEAR(*levels.rbegin(), 17.0f / 18.0f, 1e-6f);
}

TEST(CrossfadeCurves, KernelBlendsWorkIntoOutput)
{
    std::vector<double> out = { 1.0, 1.0, 1.0, 1.0 };
    const std::vector<double> work = { 3.0, 3.0, 3.0, 3.0 };
    Ostrum::crossfadeKernel(out.data(), work.data(), 4, 0.5f, 0, 0.25f);
    EXPECT_DOUBLE_EQ(out[0], 1.5); // t 0.25
    EXPECT_DOUBLE_EQ(out[1], 2.5); // t 0.75
    EXPECT_DOUBLE_EQ(out[2], 3.0); // t clamped to 1
    EXPECT_DOUBLE_EQ(out[3], 3.0);
}

TEST(ProcessorCrossfaderConcurrency, ParkedChangesFromAnotherThreadAreNeverLost)
{
    // A setting thread parks 10 000 changes of two crossfaded parameters and one direct one while
    // the audio thread runs blocks. The fades follow the changes; after the setter stops, the
    // heard instance ends on the last value of every parameter.
    Crossfader fader(new LevelProcessor, new LevelProcessor, 48000.0f, 1.0f); // 48 samples
    fader.findParameterChange(0);
    fader.findParameterChange(1);
    fader.setBlockSize(64);

    std::atomic<bool> done{ false };
    // The setter starts only once the audio thread runs, so that on a loaded machine its changes
    // still meet running blocks instead of all landing before the first one.
    std::atomic<bool> audioRunning{ false };
    float lastLevel = 0.0f, lastOther = 0.0f, lastPlain = 0.0f;
    std::thread setter([&] {
        while (!audioRunning.load())
            std::this_thread::yield();
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> dist(0.0f, 1.0f);
        for (int i = 0; i < 10000; ++i)
        {
            lastLevel = dist(rng);
            lastOther = dist(rng);
            lastPlain = dist(rng);
            fader.setParameter(0, lastLevel);
            fader.setParameter(1, lastOther);
            fader.setParameter(2, lastPlain);
            if (i % 16 == 0)
                std::this_thread::yield();
        }
        done.store(true);
    });

    std::vector<float> in(64, 0.0f), out(64, 0.0f);
    int blocks = 0;
    while (!done.load())
    {
        fader.process(in.data(), out.data(), 64);
        for (float v : out)
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << "a blend of two levels in [0, 1]";
        ++blocks;
        audioRunning.store(true);
    }
    setter.join();
    for (int i = 0; i < 8; ++i)
        fader.process(in.data(), out.data(), 64);
    EXPECT_FALSE(fader.isFading());
    EXPECT_EQ(fader.getA().level, lastLevel);
    EXPECT_EQ(fader.getA().other, lastOther);
    EXPECT_EQ(fader.getA().plain, lastPlain);
    EXPECT_EQ(fader.getB().level, lastLevel);
    EXPECT_EQ(out[63], lastLevel);
    EXPECT_GT(blocks, 0);
}
