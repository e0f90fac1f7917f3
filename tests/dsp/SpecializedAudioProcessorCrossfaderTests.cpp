// The whole-unit crossfader over a small programmable unit whose output shows which instance is
// heard: it adds its "Level" (parameter 0, crossfaded) to the input; "Other" (1) is crossfaded
// too and "Plain" (2) is not.

#include "framework/dsp/SpecializedAudioProcessorCrossfader.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

using Ostrum::ParameterRange;
using Ostrum::String;
using Ostrum::UnitStatus;
using Ostrum::Variant;

namespace
{

String text(const char* utf8) { return String::fromUTF8(utf8); }

class LevelUnit : public Ostrum::ProgrammableSpecializedAudioProcessor<float>
{
public:
    LevelUnit() : ProgrammableSpecializedAudioProcessor<float>(text("Level Unit"), 3, 2, 2, 44100.0f)
    {
        declareParameter(0, text("Level"), 0.0f, ParameterRange());
        declareParameter(1, text("Other"), 0.25f, ParameterRange(0.0f, 10.0f));
        declareParameter(2, text("Plain"), 0.5f, ParameterRange());
        addMetadata(text("Path"), Variant::fromUTF8(""));
    }

    std::atomic<float> level{ 0.0f };
    std::atomic<float> other{ 0.0f };
    std::atomic<float> plain{ 0.0f };
    std::atomic<int> resets{ 0 };
    std::atomic<int> metadataChanges{ 0 };

    void parameterChanged(int index, float value) override
    {
        if (index == 0)
            level.store(value);
        else if (index == 1)
            other.store(value);
        else if (index == 2)
            plain.store(value);
    }
    void metadataChanged(const String&, const Variant&) override { metadataChanges.fetch_add(1); }

protected:
    void onReset() override { resets.fetch_add(1); }
    void runMono(const float* in, float* out, int n) override
    {
        const float l = level.load();
        for (int i = 0; i < n; ++i)
            out[i] = in[i] + l;
    }
    void runStereo(const float* inL, const float* inR, float* outL, float* outR, int n) override
    {
        const float l = level.load();
        for (int i = 0; i < n; ++i)
        {
            outL[i] = inL[i] + l;
            outR[i] = inR[i] - l;
        }
    }
};

using Crossfader = Ostrum::SpecializedAudioProcessorCrossfader<float>;

struct Fixture
{
    LevelUnit* first = new LevelUnit;
    LevelUnit* second = new LevelUnit;
    Crossfader fader{ first, second, 10.0f };
    std::vector<float> zeros = std::vector<float>(1024, 0.0f);
    std::vector<float> out = std::vector<float>(1024, 0.0f);

    Fixture()
    {
        fader.setSampleRate(48000.0f); // 480-sample fades
        fader.setBlockSize(128);
        fader.findParameterChange(0);
        fader.findParameterChange(1);
    }

    LevelUnit& unitA() { return static_cast<LevelUnit&>(fader.getA()); }
    LevelUnit& unitB() { return static_cast<LevelUnit&>(fader.getB()); }

    const std::vector<float>& block(int n = 128)
    {
        fader.processMono(zeros.data(), out.data(), n);
        return out;
    }
};

} // namespace

TEST(SpecializedAudioProcessorCrossfader, PresentsTheInstancesParametersAndMetadata)
{
    Fixture f;
    EXPECT_EQ(f.fader.getName(), text("Level Unit"));
    ASSERT_EQ(f.fader.getParameterCount(), 3);
    EXPECT_EQ(f.fader.getParameter(1).name, text("Other"));
    EXPECT_EQ(f.fader.getParameterDefault(1), 0.25f);
    EXPECT_EQ(f.fader.getParameterInfo(1).max, 10.0f);
    EXPECT_EQ(f.fader.getInputCount(), 2);
    EXPECT_EQ(f.fader.getOutputCount(), 2);
    // Applying all parameters at construction reached both instances.
    EXPECT_EQ(f.first->other.load(), 0.25f);
    EXPECT_EQ(f.second->plain.load(), 0.5f);
    EXPECT_EQ(f.fader.getFadeLength(), 480);

    EXPECT_TRUE(f.fader.setMetadata(text("Path"), Variant::fromUTF8("cab.wav")).ok);
    EXPECT_EQ(f.first->getMetadata(text("Path")), Variant::fromUTF8("cab.wav"));
    EXPECT_EQ(f.second->getMetadata(text("Path")), Variant::fromUTF8("cab.wav"));
}

TEST(SpecializedAudioProcessorCrossfader, CrossfadedChangeFadesFromAToB)
{
    Fixture f;
    LevelUnit* before = &f.unitA();
    f.fader.setParameter(0, 1.0f);
    EXPECT_EQ(f.unitB().level.load(), 0.0f) << "parked until the next block";
    std::vector<float> all;
    for (int b = 0; b < 4; ++b)
    {
        const auto& y = f.block();
        all.insert(all.end(), y.begin(), y.begin() + 128);
    }
    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR(all[static_cast<std::size_t>(i)], static_cast<float>(i) / 480.0f, 1e-5f) << i;
    for (int i = 480; i < 512; ++i)
        ASSERT_NEAR(all[static_cast<std::size_t>(i)], 1.0f, 1e-5f) << i;
    EXPECT_FALSE(f.fader.isFading());
    EXPECT_NE(&f.unitA(), before);
    EXPECT_EQ(f.unitA().getParameterValue(0), 1.0f);
    EXPECT_EQ(f.unitB().getParameterValue(0), 1.0f) << "the old A took B's value";
    EXPECT_EQ(before->resets.load(), 1);
}

TEST(SpecializedAudioProcessorCrossfader, TwoChangesWithinOneFadeReachTheIdleInstanceAfterIt)
{
    // During a fade the idle instance is left alone; both parameters changed meanwhile (one of
    // them twice) reach it together in the next fade, with the newest values: none is lost.
    Fixture f;
    f.fader.setParameter(0, 1.0f);
    f.block(); // fade 1 runs
    f.fader.setParameter(0, 0.5f);
    f.fader.setParameter(1, 0.75f);
    f.fader.setParameter(0, 0.25f);
    f.block();
    EXPECT_EQ(f.unitB().level.load(), 1.0f);
    EXPECT_EQ(f.unitB().other.load(), 0.25f);
    f.block();
    f.block(); // fade 1 ends
    EXPECT_FALSE(f.fader.isFading());
    f.block(); // fade 2 starts
    EXPECT_TRUE(f.fader.isFading());
    EXPECT_EQ(f.unitB().level.load(), 0.25f);
    EXPECT_EQ(f.unitB().other.load(), 0.75f);
    for (int i = 0; i < 4; ++i)
        f.block();
    EXPECT_FALSE(f.fader.isFading());
    for (LevelUnit* u : { &f.unitA(), &f.unitB() })
    {
        EXPECT_EQ(u->getParameterValue(0), 0.25f);
        EXPECT_EQ(u->getParameterValue(1), 0.75f);
    }
    EXPECT_NEAR(f.block()[127], 0.25f, 1e-6f);
}

TEST(SpecializedAudioProcessorCrossfader, ValueEqualToAsStartsNoFade)
{
    Fixture f;
    f.fader.setParameter(1, 0.25f);
    f.block();
    EXPECT_FALSE(f.fader.isFading());
}

TEST(SpecializedAudioProcessorCrossfader, OtherParametersAndDisabledCrossfadingReachBothAtOnce)
{
    Fixture f;
    f.fader.setParameter(2, 0.75f);
    EXPECT_EQ(f.first->plain.load(), 0.75f);
    EXPECT_EQ(f.second->plain.load(), 0.75f);
    f.fader.setCrossfadeEnabled(false);
    f.fader.setParameter(0, 0.5f);
    EXPECT_EQ(f.first->level.load(), 0.5f);
    EXPECT_EQ(f.second->level.load(), 0.5f);
    EXPECT_NEAR(f.block()[0], 0.5f, 1e-6f);
    EXPECT_FALSE(f.fader.isFading());
}

TEST(SpecializedAudioProcessorCrossfader, StereoFormsFadeBothChannels)
{
    Fixture f;
    f.fader.setParameter(0, 1.0f);
    std::vector<float> inL(512, 0.0f), inR(512, 0.0f), outL(512), outR(512);
    f.fader.setBlockSize(512);
    f.fader.processStereo(inL.data(), inR.data(), outL.data(), outR.data(), 512);
    for (int i = 0; i < 480; ++i)
    {
        ASSERT_NEAR(outL[static_cast<std::size_t>(i)], static_cast<float>(i) / 480.0f, 1e-5f) << i;
        ASSERT_NEAR(outR[static_cast<std::size_t>(i)], -static_cast<float>(i) / 480.0f, 1e-5f) << i;
    }
    EXPECT_FALSE(f.fader.isFading());
}

TEST(SpecializedAudioProcessorCrossfader, RatesSizesResetsStatusesAndTempoReachBothInstances)
{
    Fixture f;
    f.fader.setSampleRate(96000.0f);
    EXPECT_EQ(f.fader.getFadeLength(), 960);
    f.fader.setBlockSize(1000);
    EXPECT_EQ(f.fader.getWorkSize(), 1024);
    for (LevelUnit* u : { f.first, f.second })
    {
        EXPECT_EQ(u->getSampleRate(), 96000.0f);
        EXPECT_EQ(u->getBlockSize(), 1000);
    }
    f.fader.reset();
    EXPECT_EQ(f.first->resets.load(), 1);
    EXPECT_EQ(f.second->resets.load(), 1);
    f.fader.setStatus(UnitStatus::Bypassed);
    EXPECT_EQ(f.first->getStatus(), UnitStatus::Bypassed);
    EXPECT_EQ(f.second->getStatus(), UnitStatus::Bypassed);
    f.fader.setTempo(90.0f);
    EXPECT_EQ(f.first->getTempo(), 90.0f);
    EXPECT_EQ(f.second->getTempo(), 90.0f);
}

TEST(SpecializedAudioProcessorCrossfaderConcurrency, ChangesFromAnotherThreadAreNeverLost)
{
    Fixture f;
    f.fader.setSampleRate(4800.0f); // 48-sample fades: many of them
    std::atomic<bool> done{ false };
    float lastLevel = 0.0f, lastOther = 0.0f, lastPlain = 0.0f;
    std::thread setter([&] {
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> dist(0.0f, 1.0f);
        for (int i = 0; i < 10000; ++i)
        {
            lastLevel = dist(rng);
            lastOther = dist(rng);
            lastPlain = dist(rng);
            f.fader.setParameter(0, lastLevel);
            f.fader.setParameter(1, lastOther);
            f.fader.setParameter(2, lastPlain);
            if (i % 500 == 0)
                f.fader.setMetadata(text("Path"), Variant::fromUTF8(i % 1000 == 0 ? "a.wav" : "b.wav"));
            if (i % 16 == 0)
                std::this_thread::yield();
        }
        done.store(true);
    });
    long allocations = 0;
    bool bounded = true;
    while (!done.load())
    {
        AllocationCounter::Scope scope;
        const auto& y = f.block(64);
        allocations += scope.count();
        for (int i = 0; i < 64; ++i)
            bounded = bounded && y[static_cast<std::size_t>(i)] >= 0.0f && y[static_cast<std::size_t>(i)] <= 1.0f;
    }
    setter.join();
    for (int i = 0; i < 8; ++i)
        f.block(64);
    EXPECT_TRUE(bounded);
    EXPECT_EQ(allocations, 0);
    EXPECT_FALSE(f.fader.isFading());
    for (LevelUnit* u : { &f.unitA(), &f.unitB() })
    {
        EXPECT_EQ(u->level.load(), lastLevel);
        EXPECT_EQ(u->other.load(), lastOther);
        EXPECT_EQ(u->plain.load(), lastPlain);
    }
}
