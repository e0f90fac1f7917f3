#include "framework/dsp/ParametricIIRFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Ostrum;

namespace
{

constexpr double pi = 3.141592653589793;

// A resonant low-pass whose cut-off (100 Hz to 10 kHz) and Q (0.5 to 5) follow two knobs.
struct KnobLowPass : ParametricIIRFilter<double, 2, 2>
{
    explicit KnobLowPass(float rate) : ParametricIIRFilter<double, 2, 2>(rate) { applyStoredParameters(); }

    void parameterWillChange(int index, float value) override { hooks.push_back({ index, value }); }

    void updateCoefficients() override
    {
        ++redesigns;
        const double wc = 2.0 * pi * 100.0 * std::pow(100.0, (double)parameters[0]);
        const double q = 0.5 + 4.5 * (double)parameters[1];
        analogDenominator[0] = 1.0;
        analogDenominator[1] = 1.0 / (q * wc);
        analogDenominator[2] = 1.0 / (wc * wc);
        analogNumerator[0] = 1.0;
        updateDigitalCoefficients();
    }

    int redesigns = 0;
    std::vector<std::pair<int, float>> hooks;
};

using Smoother = FilterParameterChangeSmoother<double, KnobLowPass>;

std::unique_ptr<Smoother> makeSmoother(float rate, float p0 = 0.5f, float p1 = 0.5f)
{
    auto filter = std::make_unique<KnobLowPass>(rate);
    filter->setParameter(0, p0, false);
    filter->setParameter(1, p1, true);
    return std::make_unique<Smoother>(std::move(filter), 0.001f, 0.01f);
}

// Processes silence until the glide ends; returns the number of samples it took.
int runUntilIdle(Smoother& smoother, int limit = 100000)
{
    int samples = 0;
    while (smoother.isActive() && samples < limit)
    {
        smoother.processSample(0.0);
        ++samples;
    }
    return samples;
}

} // namespace

TEST(ParametricIIRFilter, ParameterProtocol)
{
    KnobLowPass filter(44100.0f);
    EXPECT_EQ(filter.redesigns, 1);
    EXPECT_EQ(filter.hooks.size(), 2u); // applyStoredParameters tells the hook every position
    EXPECT_EQ(filter.getParameter(0), 0.5f);
    EXPECT_EQ(filter.getParameter(1), 0.5f);

    const double a1 = filter.digitalDenominator[1];
    filter.setParameter(0, 0.9f, false);
    EXPECT_EQ(filter.getParameter(0), 0.9f);
    EXPECT_EQ(filter.digitalDenominator[1], a1);
    EXPECT_EQ(filter.redesigns, 1);

    filter.setParameter(1, 0.2f, true);
    EXPECT_EQ(filter.redesigns, 2);
    EXPECT_EQ(filter.hooks.back(), (std::pair<int, float>{ 1, 0.2f }));
    EXPECT_NE(filter.digitalDenominator[1], a1);
}

TEST(FilterParameterChangeSmoother, UpdateIntervalFollowsTheRate)
{
    const std::pair<float, int> table[] = { { 22050.0f, 1 }, { 44100.0f, 1 },  { 48000.0f, 1 }, { 88200.0f, 2 },
                                            { 96000.0f, 2 }, { 176400.0f, 4 }, { 192000.0f, 4 } };
    for (const auto& [rate, interval] : table)
    {
        EXPECT_EQ(makeSmoother(rate)->getUpdateInterval(), interval) << rate;
        auto moved = makeSmoother(44100.0f);
        moved->setSampleRate(rate);
        EXPECT_EQ(moved->getUpdateInterval(), interval) << rate;
        EXPECT_EQ(moved->getSampleRate(), rate);
        EXPECT_EQ(moved->getFilter().getSampleRate(), rate);
    }
}

// Step counts and end points of the glides: 1 % of the remaining gap per step, stopping on the
// first value within 0.001 of the target, where the last step lands on the target itself.
TEST(FilterParameterChangeSmoother, GlideLengthsAndEndPoints)
{
    struct Case
    {
        float from, to;
        int steps;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, 688 },
        { 0.5f, 0.0f, 619 },
        { 0.5f, 0.6f, 459 },
        { 0.5f, 0.5005f, 1 },
    };
    for (const auto& c : cases)
    {
        auto smoother = makeSmoother(44100.0f, c.from);
        const int designsBefore = smoother->getFilter().redesigns;
        smoother->setParameter(0, c.to);
        EXPECT_TRUE(smoother->isActive());
        const int samples = runUntilIdle(*smoother);
        const float reached = smoother->getFilter().getParameter(0);
        EXPECT_EQ(samples, c.steps) << c.from << " -> " << c.to;
        EXPECT_EQ(smoother->getFilter().redesigns - designsBefore, c.steps);
        EXPECT_EQ(reached, c.to) << c.from << " -> " << c.to;
        EXPECT_EQ(smoother->getFilter().getParameter(1), 0.5f);
    }
}

// The glide approaches its target from one side only, a little further every step.
TEST(FilterParameterChangeSmoother, GlideNeverOvershoots)
{
    for (const auto& [from, to] : { std::pair{ 0.0f, 1.0f }, std::pair{ 0.9f, 0.1f }, std::pair{ 0.3f, 0.31f } })
    {
        auto smoother = makeSmoother(48000.0f, from);
        smoother->setParameter(0, to);
        float previous = from;
        while (smoother->isActive())
        {
            smoother->processSample(0.0);
            const float now = smoother->getFilter().getParameter(0);
            if (to > from)
            {
                ASSERT_GE(now, previous);
                ASSERT_LE(now, to);
            }
            else
            {
                ASSERT_LE(now, previous);
                ASSERT_GE(now, to);
            }
            previous = now;
        }
    }
}

TEST(FilterParameterChangeSmoother, HighRatesStepEveryIntervalSamples)
{
    auto smoother = makeSmoother(96000.0f, 0.0f);
    const int before = smoother->getFilter().redesigns;
    smoother->setParameter(0, 1.0f);
    EXPECT_EQ(runUntilIdle(*smoother), 1375); // 688 steps, one on every second sample
    EXPECT_EQ(smoother->getFilter().redesigns - before, 688);
    EXPECT_EQ(smoother->getSampleCounter(), 1375u);

    // The counter only runs while a glide is under way.
    for (int i = 0; i < 100; ++i)
        smoother->processSample(0.0);
    EXPECT_EQ(smoother->getSampleCounter(), 1375u);

    auto fast = makeSmoother(192000.0f, 0.0f);
    fast->setParameter(0, 1.0f);
    EXPECT_EQ(runUntilIdle(*fast), 4 * 687 + 1);
}

TEST(FilterParameterChangeSmoother, RateChangeAndResetKeepTheGlideGoing)
{
    auto smoother = makeSmoother(44100.0f, 0.0f);
    smoother->setParameter(0, 1.0f);
    for (int i = 0; i < 100; ++i)
        smoother->processSample(1.0);
    smoother->setSampleRate(96000.0f);
    smoother->reset();
    EXPECT_TRUE(smoother->isActive());
    // 100 steps done; the remaining 588 now come every second sample, the next at once
    // (the counter stands at 100, a multiple of 2).
    EXPECT_EQ(runUntilIdle(*smoother), 2 * 587 + 1);
    EXPECT_EQ(smoother->getFilter().getParameter(0), 1.0f);
}

TEST(FilterParameterChangeSmoother, TargetsSetTogetherMoveInOneStep)
{
    auto smoother = makeSmoother(44100.0f);
    const int before = smoother->getFilter().redesigns;
    smoother->setParameter(0, 1.0f);
    smoother->setParameter(1, 0.0f);
    smoother->processSample(0.0);
    EXPECT_EQ(smoother->getFilter().redesigns, before + 1);
    EXPECT_FLOAT_EQ(smoother->getFilter().getParameter(0), 0.505f);
    EXPECT_FLOAT_EQ(smoother->getFilter().getParameter(1), 0.495f);

    // A target equal to the current position ends the glide at the first update point.
    auto still = makeSmoother(44100.0f);
    still->setParameter(1, 0.5f);
    EXPECT_EQ(runUntilIdle(*still), 1);

    // New targets during a glide redirect it.
    smoother->setParameter(0, 0.5f);
    runUntilIdle(*smoother);
    EXPECT_NEAR(smoother->getFilter().getParameter(0), 0.5f, 0.001f);
    EXPECT_NEAR(smoother->getFilter().getParameter(1), 0.0f, 0.001f);
}

TEST(FilterParameterChangeSmoother, IdleSmootherIsTheFilter)
{
    auto smoother = makeSmoother(44100.0f, 0.3f, 0.7f);
    KnobLowPass reference(44100.0f);
    reference.setParameter(0, 0.3f, false);
    reference.setParameter(1, 0.7f, true);
    const int designs = smoother->getFilter().redesigns;
    EXPECT_EQ(smoother->getTarget(0), 0.3f);
    EXPECT_EQ(smoother->getTarget(1), 0.7f);
    EXPECT_FALSE(smoother->isActive());

    std::vector<double> input(1000), viaSmoother(1000), direct(1000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin(0.05 * (double)i) + 0.3 * std::sin(1.3 * (double)i);
    smoother->process(input.data(), viaSmoother.data(), 500);
    for (int i = 500; i < 1000; ++i)
        viaSmoother[(size_t)i] = smoother->processSample(input[(size_t)i]);
    reference.process(input.data(), direct.data(), 1000);
    EXPECT_EQ(viaSmoother, direct);
    EXPECT_EQ(smoother->getFilter().redesigns, designs);

    std::vector<double> a(64), b(64);
    smoother->getImpulseResponse(a.data(), 64, 48000.0f);
    reference.getImpulseResponse(b.data(), 64, 48000.0f);
    EXPECT_EQ(a, b);
}

// A block processed through a gliding smoother equals the same samples processed one by one, at
// every update interval, through a glide's start, a target redirected mid-glide, the glide's end
// in the middle of a block and a new glide after it: the same samples, redesigns and counter.
TEST(FilterParameterChangeSmoother, BlocksEqualSamplesWhileGliding)
{
    for (float rate : { 44100.0f, 88200.0f, 192000.0f })
    {
        auto byBlock = makeSmoother(rate, 0.1f, 0.2f);
        auto bySample = makeSmoother(rate, 0.1f, 0.2f);
        std::vector<double> input(12000), blockOut(input.size()), sampleOut(input.size());
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = std::sin(0.01 * (double)i);
        const struct
        {
            int length;
            int index; // a target set before the block; -1 none
            float value;
        } blocks[] = { { 17, 0, 0.9f }, { 256, -1, 0.0f }, { 1, -1, 0.0f },    { 3, 1, 1.0f }, { 3000, -1, 0.0f },
                       { 5, 0, 0.4f },  { 726, -1, 0.0f }, { 4000, -1, 0.0f }, { 3, 1, 0.3f }, { 3989, -1, 0.0f } };
        int position = 0;
        for (const auto& b : blocks)
        {
            if (b.index >= 0)
            {
                byBlock->setParameter(b.index, b.value);
                bySample->setParameter(b.index, b.value);
            }
            byBlock->process(input.data() + position, blockOut.data() + position, b.length);
            for (int i = position; i < position + b.length; ++i)
                sampleOut[(size_t)i] = bySample->processSample(input[(size_t)i]);
            position += b.length;
            ASSERT_EQ(byBlock->getSampleCounter(), bySample->getSampleCounter()) << rate << " Hz, at " << position;
            ASSERT_EQ(byBlock->isActive(), bySample->isActive()) << rate << " Hz, at " << position;
        }
        EXPECT_EQ(blockOut, sampleOut) << rate << " Hz";
        EXPECT_EQ(byBlock->getFilter().redesigns, bySample->getFilter().redesigns) << rate << " Hz";
        EXPECT_FALSE(byBlock->isActive()) << "every glide has ended";
    }
}

// Targets written on a parameter thread while the audio thread glides: every target reaches the
// filter, and the last one is where the glide ends.
TEST(FilterParameterChangeSmootherConcurrency, TargetsFromAnotherThread)
{
    auto smoother = makeSmoother(44100.0f, 0.0f, 0.0f);
    std::atomic<bool> done{ false };
    std::thread setter([&] {
        for (int i = 0; i <= 2000; ++i)
        {
            smoother->setParameter(0, (float)(i % 10) / 10.0f);
            smoother->setParameter(1, (float)i / 2000.0f);
            std::this_thread::yield();
        }
        smoother->setParameter(0, 0.25f);
        done.store(true);
    });

    const std::vector<double> input(64, 0.5);
    std::vector<double> block(64);
    while (!done.load())
        smoother->process(input.data(), block.data(), 64);
    setter.join();
    runUntilIdle(*smoother);
    EXPECT_NEAR(smoother->getFilter().getParameter(0), 0.25f, 0.001f);
    EXPECT_NEAR(smoother->getFilter().getParameter(1), 1.0f, 0.001f);
    for (double v : block)
        EXPECT_TRUE(std::isfinite(v));
}
