/*
 * Checks a sample-based delay line in its double and float forms, plus a comb filter built on it
 * and a low-frequency oscillator. The helpers push ramps or impulses through a line and collect
 * the output, which the tests compare with the input shifted by the delay or with a second line
 * driven another way. A line keeps its contents and its read and write indices between calls, so a
 * second run on the same object carries on from the first. For that reason many tests fill a line
 * first, then resize, re-rate, copy or clear it, and judge the change by what plays next.
 */
#include "framework/dsp/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Ostrum::BaseCombFilter;
using Ostrum::DelayLine;
using Ostrum::LowFrequencyOscillator;

namespace
{

// Runs n samples through a double line (write, read, advance) and returns the outputs.
std::vector<double> run(DelayLine<double>& line, const std::vector<double>& x)
{
    std::vector<double> y;
    for (double v : x)
        y.push_back(line.processSample(v));
    return y;
}

// Values start at 1, not 0, so a 0.0 in the output means an empty cell and not the first input.
// With a delay of d, output i is expected to be i - d + 1.
std::vector<double> ramp(int n)
{
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = i + 1.0;
    return x;
}

} // namespace

TEST(DelayLine, ConstructionHoldsTwiceTheDelayAndDelaysByIt)
{
    DelayLine<double> line(100, 48000.0f);
    EXPECT_EQ(line.getCapacity(), 200);
    EXPECT_EQ(line.getDelay(), 100);
    EXPECT_EQ(line.getWriteIndex(), 100);
    EXPECT_EQ(line.getReadIndex(), 0);

    // 300 samples through 200 cells make both indices wrap. For example, output 250 must be 151,
    // the input written 100 samples earlier.
    const auto y = run(line, ramp(300));
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(y[static_cast<std::size_t>(i)], i < 100 ? 0.0 : i - 100 + 1.0) << i;
}

TEST(DelayLine, GrowingDropsTheContentsAndKeepsTheReadIndexBehind)
{
    DelayLine<double> line(100, 48000.0f);
    // Puts non-zero samples in the line, so the zero check after the growth shows that they were
    // dropped.
    run(line, ramp(50));
    line.setDelaySamples(250);
    EXPECT_EQ(line.getCapacity(), 400);
    EXPECT_EQ(line.getDelay(), 250);
    EXPECT_EQ(line.getWriteIndex(), 100); // the old delay
    EXPECT_EQ(line.getReadIndex(), 250);  // 100 - 250 wrapped
    for (int i = 0; i < line.getCapacity(); ++i)
        ASSERT_EQ(line.getBuffer()[i], 0.0);

    // Runs past the 400 cells, so the 250-sample distance between the indices has to survive
    // wrapping as well.
    const auto y = run(line, ramp(600));
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(y[static_cast<std::size_t>(i)], i < 250 ? 0.0 : i - 250 + 1.0) << i;

    // Growth keeps doubling until the capacity exceeds the delay; a shorter delay never shrinks.
    line.setDelaySamples(1600);
    // The capacity has to be strictly greater than the delay: 400 doubles to 800 and 1600, which
    // only equals the delay, so it doubles once more to 3200.
    EXPECT_EQ(line.getCapacity(), 3200);
    line.setDelaySamples(10);
    EXPECT_EQ(line.getCapacity(), 3200);
}

TEST(DelayLine, DelayUnitsConvertWithCeilAndRefuseWhatDoesNotFit)
{
    struct Case
    {
        double value;
        int unit;
        int expected;
    };
    // At 48 kHz, 2.5 ms is 120 samples and 0.01 s is 480, while 12.2 samples round up to 13. A
    // negative value, an unknown unit, a count too large for an int and a NaN all end as a delay
    // of 0.
    const Case cases[] = {
        { 2.5, Ostrum::delayInMilliseconds, 120 },
        { 0.01, Ostrum::delayInSeconds, 480 },
        { -3.0, Ostrum::delayInSamples, 0 },
        { 12.2, Ostrum::delayInSamples, 13 },
        { 100.0, 7, 0 },
        { 1.0e12, Ostrum::delayInSamples, 0 },
        { std::nan(""), Ostrum::delayInMilliseconds, 0 },
    };
    for (const auto& c : cases)
    {
        // A fresh line starts each case at a delay of 1000, so an expected 0 shows that a refused
        // value sets the delay to zero and does not leave the old one standing.
        DelayLine<double> line(1000, 48000.0f);
        line.setDelayInUnits(c.value, c.unit);
        EXPECT_EQ(line.getDelay(), c.expected) << c.value << " unit " << c.unit;
    }
}

TEST(DelayLine, ReratingKeepsTheDelayTime)
{
    DelayLine<double> line(1000, 48000.0f);
    // 480 samples at 48 kHz last 10 ms. Setting the same rate again must change nothing, and
    // doubling the rate must double the count to 960 to keep those 10 ms.
    line.setDelaySamples(480);
    line.setSampleRate(48000.0f);
    EXPECT_EQ(line.getDelay(), 480);
    line.setSampleRate(96000.0f);
    EXPECT_EQ(line.getDelay(), 960);
    EXPECT_EQ(line.getSampleRate(), 96000.0f);
    EXPECT_EQ(line.getCapacity(), 2000); // 960 still fits: no growth
}

TEST(DelayLine, ClearAndCopyFrom)
{
    DelayLine<double> a(8, 44100.0f), b(8, 44100.0f);
    // Eleven samples carry the write index from 8 past the end of the 16 cells to 3, with the read
    // index at 11. The copy therefore has to reproduce a wrapped state that differs from the one b
    // was built with.
    run(a, ramp(11));
    b.copyFrom(a);
    EXPECT_EQ(b.getReadIndex(), a.getReadIndex());
    EXPECT_EQ(b.getWriteIndex(), a.getWriteIndex());
    // The first 8 outputs are the samples a held before the copy, 4 to 11, so this compares
    // contents as well as indices. Each run advances its own line, so the order in which the two
    // are evaluated does not matter.
    EXPECT_EQ(run(b, ramp(20)), run(a, ramp(20)));

    a.clear();
    EXPECT_EQ(a.getWriteIndex(), 8);
    EXPECT_EQ(a.getReadIndex(), 0);
    // Reads exactly one delay's length, the stretch in which old contents would still be heard if
    // clear left them behind.
    for (double v : run(a, ramp(8)))
        EXPECT_EQ(v, 0.0);
}

TEST(DelayLine, SetCapacitySizesOnceForTheLongestDelay)
{
    DelayLine<double> line(100, 48000.0f);
    line.setCapacity(5002);
    EXPECT_EQ(line.getCapacity(), 5002);
    line.setDelaySamples(5000);
    EXPECT_EQ(line.getCapacity(), 5002); // no growth below the capacity
    const auto y = run(line, ramp(5100));
    // Output 4999 is the last silent one and output 5000 the first input, which pins the delay to
    // the exact sample.
    EXPECT_EQ(y[4999], 0.0);
    EXPECT_EQ(y[5000], 1.0);
    line.setCapacity(10); // never below the delay
    // The floor is the delay plus one. With 5000 cells the read index would wrap onto the write
    // index, and since a sample is written before the read, the line would return its input
    // undelayed.
    EXPECT_EQ(line.getCapacity(), 5001);
}

// The one-allocation forms against the two calls they stand for: the same capacity, delay and
// rate, and the same output from there on (a line sized at once must play as one resized).
TEST(DelayLine, SizedAtOncePlaysAsBuiltThenResized)
{
    struct Case
    {
        int delay, capacity;
    };
    // A delay of 100 builds 200 cells, so 102 shrinks the buffer, 5000 grows it and 10 is raised
    // to 101. A delay of 2 already has the 4 cells asked for; the last two cases cover a zero and
    // a negative delay.
    for (const Case c : { Case{ 100, 102 }, Case{ 100, 5000 }, Case{ 100, 10 }, Case{ 2, 4 }, Case{ 0, 2 }, Case{ -3, 0 } })
    {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << ", capacity " << c.capacity);
        DelayLine<double> resized(c.delay, 48000.0f);
        resized.setCapacity(c.capacity);
        DelayLine<double> atOnce(c.delay, 48000.0f, c.capacity);
        EXPECT_EQ(atOnce.getCapacity(), resized.getCapacity());
        EXPECT_EQ(atOnce.getDelay(), resized.getDelay());
        EXPECT_EQ(atOnce.getWriteIndex(), resized.getWriteIndex());
        EXPECT_EQ(atOnce.getReadIndex(), resized.getReadIndex());
        EXPECT_EQ(run(atOnce, ramp(300)), run(resized, ramp(300)));
    }
}

TEST(DelayLine, ReratedAndSizedAtOncePlaysAsReratedThenResized)
{
    struct Case
    {
        int delay;
        float to;
        int capacity; // what the owner sizes the line for at the new rate
    };
    // Down and up (growing on the way, once to the very capacity the growth gives), the same rate,
    // a capacity below the new delay.
    for (const Case c : { Case{ 480, 24000.0f, 300 }, Case{ 480, 96000.0f, 1000 }, Case{ 480, 96000.0f, 964 }, Case{ 480, 48000.0f, 482 },
                          Case{ 480, 48000.0f, 960 }, Case{ 480, 192000.0f, 10 }, Case{ 0, 96000.0f, 2 } })
    {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " to " << c.to << " Hz, capacity " << c.capacity);
        // Starting from delay + 2 cells makes the growth easy to follow: at 96 kHz the delay of
        // 480 becomes 960, and 482 cells double once to 964, the capacity one of the cases asks
        // for.
        DelayLine<double> twoCalls(c.delay, 48000.0f, c.delay + 2), atOnce(c.delay, 48000.0f, c.delay + 2);
        run(twoCalls, ramp(700)); // contents that a kept buffer still holds
        run(atOnce, ramp(700));
        // The forecast is taken while atOnce is still at its old rate. It is compared with a third
        // line that really is re-rated, so neither of the two lines under comparison is disturbed.
        EXPECT_EQ(atOnce.delayAtRate(c.to), [&] {
            DelayLine<double> probe(c.delay, 48000.0f, c.delay + 2);
            probe.setSampleRate(c.to);
            return probe.getDelay();
        }());
        twoCalls.setSampleRate(c.to);
        twoCalls.setCapacity(c.capacity);
        atOnce.setSampleRateAndCapacity(c.to, c.capacity);
        EXPECT_EQ(atOnce.getCapacity(), twoCalls.getCapacity());
        EXPECT_EQ(atOnce.getDelay(), twoCalls.getDelay());
        EXPECT_EQ(atOnce.getSampleRate(), twoCalls.getSampleRate());
        // 3000 samples outlast the longest delay here, 1920 at 192 kHz, so the comparison covers
        // first what the lines still hold and then the new input.
        EXPECT_EQ(run(atOnce, ramp(3000)), run(twoCalls, ramp(3000)));
    }
}

TEST(DelayLine, ZeroLengthLineStillHasABuffer)
{
    DelayLine<double> line(0, 44100.0f);
    // One cell is the least that lets a sample be written and read back in the same step, which is
    // why a delay of 0 returns its input.
    EXPECT_EQ(line.getCapacity(), 1);
    EXPECT_EQ(line.processSample(3.0), 3.0);
    line.setDelaySamples(5);
    // Doubling from 1 gives 2, 4 and 8, the first capacity above 5.
    EXPECT_EQ(line.getCapacity(), 8);
}

TEST(BaseCombFilter, CoefficientsAndRerating)
{
    BaseCombFilter<double> comb(441, 0.188, 0.812, 44100.0f);
    EXPECT_EQ(comb.getCoefficient(), 0.188);
    EXPECT_EQ(comb.getSecondCoefficient(), 0.812);
    // Each coefficient is set under one name and read under another, which shows that both names
    // reach the same value.
    comb.setCoefficient(0.5);
    comb.setB(0.25);
    EXPECT_EQ(comb.getA(), 0.5);
    EXPECT_EQ(comb.getSecondCoefficient(), 0.25);
    comb.setSampleRate(88200.0f);
    // 441 samples at 44.1 kHz are 10 ms, which is 882 samples at 88.2 kHz; the comb has to pass
    // the new rate on to its line.
    EXPECT_EQ(comb.getLine().getDelay(), 882);
}

TEST(LowFrequencyOscillator, WaveformValuesAtTheirPhases)
{
    struct Case
    {
        int waveform;
        double phase;
        double expected;
    };
    // Expected values are the bare waveform between -1 and 1, before depth and offset. The square
    // flips exactly at phase 0.5, the triangle starts at its lowest point, and an unknown waveform
    // such as 9 gives 0, so that only the offset remains.
    const Case cases[] = {
        { LowFrequencyOscillator::triangle, 0.0, -1.0 },   { LowFrequencyOscillator::triangle, 0.25, 0.0 },
        { LowFrequencyOscillator::triangle, 0.5, 1.0 },    { LowFrequencyOscillator::triangle, 0.75, 0.0 },
        { LowFrequencyOscillator::square, 0.49, 1.0 },     { LowFrequencyOscillator::square, 0.5, -1.0 },
        { LowFrequencyOscillator::risingSaw, 0.25, -0.5 }, { LowFrequencyOscillator::fallingSaw, 0.25, 0.5 },
        { LowFrequencyOscillator::sine, 0.25, 1.0 },       { 9, 0.3, 0.0 },
    };
    for (const auto& c : cases)
    {
        LowFrequencyOscillator lfo;
        lfo.waveform = c.waveform;
        lfo.phase = c.phase;
        lfo.depth = 0.5;
        lfo.offset = 0.5;
        // A depth and offset of 0.5 move the range to 0 to 1: the rising saw at phase 0.25 is
        // -0.5, which comes out as 0.25.
        EXPECT_NEAR(lfo.nextValue(), c.expected * 0.5 + 0.5, 1e-12) << c.waveform << " at " << c.phase;
    }
}

TEST(LowFrequencyOscillator, PhaseAdvancesAfterTheValueAndWraps)
{
    LowFrequencyOscillator lfo;
    lfo.waveform = LowFrequencyOscillator::risingSaw;
    lfo.phase = 0.9;
    lfo.increment = 0.3;
    EXPECT_NEAR(lfo.nextValue(), 0.8, 1e-12); // the value of phase 0.9
    // 0.9 + 0.3 is 1.2, and the wrap keeps the fraction 0.2 instead of restarting at 0, so no part
    // of a cycle is lost.
    EXPECT_NEAR(lfo.phase, 0.2, 1e-12);

    LowFrequencyOscillator defaults;
    EXPECT_EQ(defaults.period, 44100);
    EXPECT_EQ(defaults.increment, 1.0 / 44100.0);
    defaults.setSampleRate(48000.0f);
    // The period is the number of samples in a cycle, 48000 / 3 = 16000, worked out with the rate
    // set just before.
    defaults.setFrequency(3.0);
    EXPECT_EQ(defaults.period, 16000);
    EXPECT_DOUBLE_EQ(defaults.increment, 1.0 / 16000.0);
    defaults.setFrequency(0.0); // no period: the oscillator stands
    EXPECT_EQ(defaults.period, 0);
    EXPECT_EQ(defaults.increment, 0.0);
}

// ---- the float line with its mix -------------------------------------------------------------

namespace
{

// Feeds one block through process, either a single 1 followed by zeros or a ramp from 1 to n. n
// must be at least 1, because the impulse is written to the first element.
std::vector<float> runFloat(DelayLine<float>& line, int n, bool impulse = true)
{
    std::vector<float> x(static_cast<std::size_t>(n), 0.0f);
    if (impulse)
        x[0] = 1.0f;
    else
        for (int i = 0; i < n; ++i)
            x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    std::vector<float> y(x.size());
    line.process(x.data(), y.data(), n);
    return y;
}

} // namespace

TEST(FloatDelayLine, NewLineDelaysByItsLengthWithFullMix)
{
    DelayLine<float> line(441, 44100.0f);
    EXPECT_EQ(line.getCapacity(), 882);
    EXPECT_EQ(line.mix, 1.0f);
    EXPECT_FLOAT_EQ(line.delayMs, 10.0f);
    const auto y = runFloat(line, 1000);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(y[static_cast<std::size_t>(i)], i == 441 ? 1.0f : 0.0f) << i;
}

TEST(FloatDelayLine, LongerDelayGrowsAndClears)
{
    DelayLine<float> line(441, 44100.0f);
    runFloat(line, 500, false); // fill the line with non-zero samples
    line.setDelaySamples(1000);
    EXPECT_EQ(line.getCapacity(), 1764);
    // The delay is 1000 and so is the run, so the new input cannot be heard yet, and any non-zero
    // output would be a sample kept from before the growth.
    const auto y = runFloat(line, 1000, false);
    for (float v : y)
        ASSERT_EQ(v, 0.0f);
}

TEST(FloatDelayLine, ParameterTable)
{
    {
        DelayLine<float> line(441, 44100.0f);
        line.setParameter(DelayLine<float>::delayTimeMs, 0.0f);
        EXPECT_EQ(line.getDelay(), 0);
        // A request for 0 ms gives a delay of 0 samples, yet the time reads back as about 0.0227
        // ms.
        EXPECT_FLOAT_EQ(line.getParameter(0), 1000.0f / 44100.0f); // one sample's duration
        std::vector<float> x = { 0.5f, -1.0f, 2.0f }, y(3);
        line.process(x.data(), y.data(), 3);
        EXPECT_EQ(y, x);
    }
    {
        DelayLine<float> line(441, 48000.0f);
        line.setParameter(DelayLine<float>::delayTimeMs, 10.0f);
        EXPECT_EQ(line.getParameter(DelayLine<float>::delayTimeSamples), 480.0f);
        EXPECT_EQ(line.getDelay(), 480);
        // A count given as a parameter is truncated, 100.7 to 100, unlike setDelayInUnits on the
        // double line, which rounds up.
        line.setParameter(DelayLine<float>::delayTimeSamples, 100.7f);
        EXPECT_EQ(line.getDelay(), 100);
        line.setParameter(DelayLine<float>::mixParameter, 0.25f);
        EXPECT_EQ(line.getParameter(DelayLine<float>::mixParameter), 0.25f);
        EXPECT_EQ(line.getParameter(9), 0.0f);
        line.setParameter(DelayLine<float>::delayTimeMs, -4.0f);
        EXPECT_EQ(line.getDelay(), 0);
        line.setParameter(DelayLine<float>::delayTimeSamples, std::nanf(""));
        EXPECT_EQ(line.getDelay(), 0);
    }
}

TEST(FloatDelayLine, MixBlendsDryAndDelayed)
{
    DelayLine<float> line(2, 44100.0f);
    line.mix = 0.25f;
    // The output is (1 - mix) times the input plus mix times the delayed sample: the impulse gives
    // 0.75 at once and 0.25 two samples later.
    const auto y = runFloat(line, 4);
    EXPECT_FLOAT_EQ(y[0], 0.75f);
    EXPECT_FLOAT_EQ(y[1], 0.0f);
    EXPECT_FLOAT_EQ(y[2], 0.25f);
}

TEST(FloatDelayLine, DryOnlyBlocksStillRecordTheInput)
{
    // While the mix is 0 the output is the input, but the line goes on recording it: switched to
    // fully wet afterwards it plays what came before, as a line that ran wet all along does
    // (sample by sample through the operation). Blocks of every size cross the buffer's end,
    // in place and not, with both reads.
    for (bool interpolating : { false, true })
        for (bool inPlace : { false, true })
            for (int block : { 1, 7, 128, 500 })
            {
                // At 1000 Hz a sample lasts one millisecond, so the delay is 150 in both units and
                // the two kinds of read can be held to the same scheme.
                DelayLine<float> dry(150, 1000.0f), wet(150, 1000.0f);
                dry.setInterpolatingRead(interpolating);
                wet.setInterpolatingRead(interpolating);
                dry.mix = 0.0f;
                std::vector<float> x(1300);
                // A pattern of 97 values is out of step with the 150-sample delay and the 300-cell
                // buffer, so a read from the wrong place gives a different value.
                for (std::size_t i = 0; i < x.size(); ++i)
                    x[i] = static_cast<float>(i % 97) - 40.0f;
                std::vector<float> y(x.size()), reference(x.size());
                // Calls whichever read setInterpolatingRead selected, one sample at a time and
                // without going through process, so the reference does not depend on how blocks
                // are split.
                for (std::size_t i = 0; i < x.size(); ++i)
                    reference[i] = DelayLine<float>::integerRead == wet.operation ? DelayLine<float>::integerRead(wet, x[i])
                                                                                  : DelayLine<float>::interpolatingRead(wet, x[i]);
                for (std::size_t at = 0; at < x.size(); at += static_cast<std::size_t>(block))
                {
                    // The mix changes only between blocks, so the switch to wet happens at the
                    // first block that starts at or after sample 1000.
                    if (at >= 1000)
                        dry.mix = 1.0f;
                    // The last block may be shorter: with blocks of 128, the tenth ends at 1280
                    // and 20 samples remain.
                    const int n = std::min(block, static_cast<int>(x.size() - at));
                    if (inPlace)
                    {
                        // Input and output share memory in this case, so the line has to record
                        // each sample before its output overwrites it.
                        std::copy(x.begin() + static_cast<long>(at), x.begin() + static_cast<long>(at) + n,
                                  y.begin() + static_cast<long>(at));
                        dry.process(y.data() + at, y.data() + at, n);
                    }
                    else
                        dry.process(x.data() + at, y.data() + at, n);
                }
                // Rounds 1000 up to a whole number of blocks: 1001 for blocks of 7, 1024 for 128,
                // and 1000 itself for 1 and 500.
                const std::size_t wetFrom =
                    (1000 + static_cast<std::size_t>(block) - 1) / static_cast<std::size_t>(block) * static_cast<std::size_t>(block);
                // With blocks of 128, output 1024 is input 874, which was recorded while the mix
                // was still 0. A dry block that skipped the recording would fail here.
                for (std::size_t i = 0; i < x.size(); ++i)
                    ASSERT_EQ(y[i], i < wetFrom ? x[i] : reference[i])
                        << "interpolating " << interpolating << ", in place " << inPlace << ", block " << block << ", sample " << i;
                EXPECT_EQ(dry.getWriteIndex(), wet.getWriteIndex());
                EXPECT_EQ(dry.getReadIndex(), wet.getReadIndex());
            }
}

TEST(FloatDelayLine, ReratingKeepsTheDelayButNotItsMilliseconds)
{
    DelayLine<float> line(441, 44100.0f);
    line.setSampleRate(88200.0f);
    EXPECT_EQ(line.getDelay(), 882);
    EXPECT_FLOAT_EQ(line.delayMs, 10.0f);
    // 882 cells would only equal the new delay of 882, so the buffer doubles to 1764.
    EXPECT_EQ(line.getCapacity(), 1764);
}

TEST(FloatDelayLine, InterpolatingReadDelaysByTheMilliseconds)
{
    DelayLine<float> line(200, 1000.0f);
    line.setInterpolatingRead(true);
    // Setting the field alone is enough for this read, which takes its delay from delayMs and not
    // from the 200 samples the line was built with.
    line.delayMs = 10.25f; // 10.25 samples at 1 kHz
    std::vector<float> x(64), y(64);
    for (int i = 0; i < 64; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<float>(i);
    line.process(x.data(), y.data(), 64);
    // From 12 on, both neighbours of the read point are recorded input. Output 20 lies between
    // inputs 9 and 10, and 0.25 * 9 + 0.75 * 10 gives 9.75.
    for (int i = 12; i < 64; ++i)
        EXPECT_NEAR(y[static_cast<std::size_t>(i)], i - 10.25f, 1e-4f) << i;

    line.delayMs = 0.0f; // no delay: the input itself
    const float now = 7.0f;
    EXPECT_EQ(DelayLine<float>::interpolatingRead(line, now), now);

    line.delayMs = 1.0e9f; // beyond the buffer: the oldest sample, never outside it
    EXPECT_TRUE(std::isfinite(DelayLine<float>::interpolatingRead(line, now)));
}

TEST(FloatDelayLine, CopyStateAndReset)
{
    DelayLine<float> a(16, 44100.0f), b(16, 44100.0f);
    // 21 samples take the write index past the end of the 32 cells, so the copy starts from a
    // wrapped state.
    runFloat(a, 21, false);
    b.copyState(a);
    EXPECT_EQ(runFloat(b, 40, false), runFloat(a, 40, false));
    a.reset();
    // Without the reset these 16 outputs would be the last inputs of the preceding run.
    for (float v : runFloat(a, 16, false))
        EXPECT_EQ(v, 0.0f);
}
