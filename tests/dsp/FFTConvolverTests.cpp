// The partitioned convolver against a direct convolution in double precision: many response
// lengths and block sizes, with the input cut into calls of every kind, and the response trimming
// and history rules that owners rely on.

#include "framework/dsp/FFTConvolver.h"
#include "framework/dsp/FloatBufferRoutines.h"

#include "AllocationCounter.h"
#include "SignalKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using Ostrum::FFTConvolver;

namespace
{

using Convolver = FFTConvolver<float, 1>;

using SignalKit::randomSignal;

/** y[t] = sum h[j] x[t - j] for t < x.size(), in double precision. */
std::vector<double> directConvolution(const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t t = 0; t < x.size(); ++t)
    {
        double sum = 0.0;
        const std::size_t last = std::min(t, h.size() - 1);
        for (std::size_t j = 0; j <= last; ++j)
            sum += static_cast<double>(h[j]) * static_cast<double>(x[t - j]);
        y[t] = sum;
    }
    return y;
}

/** Runs x through the convolver in calls of the given sizes (repeated until x is used up). */
std::vector<float> runInCalls(Convolver& c, const std::vector<float>& x, const std::vector<int>& sizes)
{
    std::vector<float> y(x.size(), 0.0f);
    std::size_t done = 0;
    std::size_t call = 0;
    while (done < x.size())
    {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(sizes[call % sizes.size()]), x.size() - done);
        c.process(x.data() + done, y.data() + done, static_cast<int>(n));
        done += n;
        ++call;
    }
    return y;
}

std::vector<int> randomSplits(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(1, 700);
    std::vector<int> sizes(64);
    for (auto& s : sizes)
        s = dist(rng);
    return sizes;
}

double maxAbs(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

struct Splits
{
    const char* name;
    std::vector<int> sizes;
};

} // namespace

TEST(FFTConvolver, EqualsDirectConvolutionForEveryLengthBlockAndSplit)
{
    const std::vector<int> lengths = { 1, 2, 63, 64, 65, 100, 127, 128, 129, 500, 1000, 2048, 4097, 16384 };
    const std::vector<int> blockSizes = { 1, 16, 64, 100, 512 };
    const std::vector<Splits> splits = {
        { "whole", { 1 << 20 } },      { "1", { 1 } }, { "100", { 100 } }, { "411", { 411 } }, { "1/100/411", { 1, 100, 411 } },
        { "random", randomSplits(7) },
    };
    const int inputLength = 3000;
    const auto x = randomSignal(inputLength, 11);

    for (int length : lengths)
    {
        const auto h = randomSignal(length, 100u + static_cast<unsigned>(length));
        const auto expected = directConvolution(x, h);
        const double scale = std::max(1.0, maxAbs(expected));
        for (int blockSize : blockSizes)
        {
            // Single-sample pieces over a long response are slow and add nothing the other splits
            // do not show; keep them to the shorter responses. A block of one sample cuts every
            // split into the same one-sample pieces, so one split covers them all.
            const bool singleSampleBlocks = blockSize == 1;
            if (singleSampleBlocks && length > 4097)
                continue;
            for (const auto& split : splits)
            {
                if (split.sizes.size() == 1 && split.sizes[0] == 1 && length > 4097)
                    continue;
                if (singleSampleBlocks && &split != &splits.front())
                    continue;
                Convolver c(h.data(), length, blockSize, 0.0f);
                ASSERT_EQ(c.getImpulseResponseLength(), length);
                const auto y = runInCalls(c, x, split.sizes);
                double worst = 0.0;
                std::size_t worstAt = 0;
                for (std::size_t t = 0; t < y.size(); ++t)
                {
                    const double e = std::fabs(static_cast<double>(y[t]) - expected[t]);
                    if (e > worst)
                    {
                        worst = e;
                        worstAt = t;
                    }
                }
                EXPECT_LT(worst / scale, 2e-6) << "length " << length << ", block " << blockSize << ", calls " << split.name
                                               << ", worst at sample " << worstAt;
            }
        }
    }
}

TEST(FFTConvolver, UnitImpulseGivesTheKeptResponseWithNoDelay)
{
    // A unit impulse in the very first sample comes out as the response itself from the first
    // output sample on: no latency, whatever the call sizes.
    const auto h = randomSignal(700, 3);
    for (const std::vector<int>& sizes : { std::vector<int>{ 1 }, { 100 }, { 411 }, { 64 }, { 1, 100, 411 }, randomSplits(5) })
    {
        Convolver c(h.data(), 700, 64, 0.0f);
        std::vector<float> x(1500, 0.0f);
        x[0] = 1.0f;
        const auto y = runInCalls(c, x, sizes);
        for (int t = 0; t < 700; ++t)
            ASSERT_NEAR(y[static_cast<std::size_t>(t)], h[static_cast<std::size_t>(t)], 1e-6f) << "sample " << t;
        for (std::size_t t = 700; t < y.size(); ++t)
            ASSERT_NEAR(y[t], 0.0f, 1e-6f) << "sample " << t;
    }
}

TEST(FFTConvolver, UnitImpulseResponsePassesTheInputExactly)
{
    // The transparent response costs nothing and changes nothing: the output is the input to the
    // last bit, in place or not, whatever the calls. What follows it convolves from an empty
    // history, as after any new response.
    std::vector<float> unit64(64, 0.0f), unit1000(1000, 0.0f), trimmedToUnit(300, 0.0f), lateTap(300, 0.0f);
    unit64[0] = unit1000[0] = trimmedToUnit[0] = lateTap[0] = 1.0f;
    trimmedToUnit[299] = 1e-7f; // below the threshold: trimmed away
    lateTap[299] = 1e-7f;       // kept with threshold 0: not transparent
    std::vector<float> half(1, 0.5f), one(1, 1.0f);
    struct Case
    {
        const char* name;
        const std::vector<float>* response;
        float threshold;
        bool passes;
    };
    const Case cases[] = {
        { "one sample", &one, 0.0f, true },          { "64 samples", &unit64, 0.0f, true },
        { "1000 samples", &unit1000, 0.0f, true },   { "trimmed tail", &trimmedToUnit, 1e-6f, true },
        { "kept tiny tail", &lateTap, 0.0f, false }, { "gain 0.5", &half, 0.0f, false },
    };
    const auto x = randomSignal(3000, 21);
    const auto next = randomSignal(500, 22);
    for (const Case& c : cases)
    {
        Convolver convolver(c.response->data(), static_cast<int>(c.response->size()), 128, c.threshold);
        convolver.reserve(500);
        EXPECT_EQ(convolver.passesInput(), c.passes) << c.name;
        const auto y = runInCalls(convolver, x, { 1, 100, 411 });
        std::vector<float> inPlace = x;
        Convolver second(c.response->data(), static_cast<int>(c.response->size()), 128, c.threshold);
        second.process(inPlace.data(), inPlace.data(), static_cast<int>(inPlace.size()));
        for (std::size_t t = 0; t < x.size(); ++t)
        {
            if (c.passes)
                ASSERT_EQ(y[t], x[t]) << c.name << " sample " << t;
            else
                ASSERT_NEAR(y[t], static_cast<float>(*c.response->data()) * x[t] + (t >= 299 ? 1e-7f * x[t - 299] : 0.0f), 1e-5f)
                    << c.name << " sample " << t;
            ASSERT_NEAR(inPlace[t], y[t], c.passes ? 0.0f : 1e-6f) << c.name << " sample " << t;
        }

        convolver.init(next.data(), 500, 128, 0.0f);
        EXPECT_FALSE(convolver.passesInput());
        Convolver fresh(next.data(), 500, 128, 0.0f);
        const auto z = runInCalls(convolver, x, { 128 });
        const auto expected = runInCalls(fresh, x, { 128 });
        for (std::size_t t = 0; t < x.size(); ++t)
            ASSERT_EQ(z[t], expected[t]) << c.name << " sample " << t;
    }
}

TEST(FFTConvolver, OneCallEqualsCallsOf1And100And411)
{
    const auto h = randomSignal(300, 21);
    const auto x = randomSignal(512, 22);
    Convolver whole(h.data(), 300, 128, 0.0f);
    Convolver pieces(h.data(), 300, 128, 0.0f);
    std::vector<float> a(512), b(512);
    whole.process(x.data(), a.data(), 512);
    pieces.process(x.data(), b.data(), 1);
    pieces.process(x.data() + 1, b.data() + 1, 100);
    pieces.process(x.data() + 101, b.data() + 101, 411);
    for (std::size_t t = 0; t < 512; ++t)
        ASSERT_NEAR(a[t], b[t], 2e-6f) << "sample " << t;
}

TEST(FFTConvolver, InPlaceProcessingEqualsSeparateBuffers)
{
    const auto h = randomSignal(333, 31);
    const auto x = randomSignal(1000, 32);
    Convolver separate(h.data(), 333, 64, 0.0f);
    Convolver inPlace(h.data(), 333, 64, 0.0f);
    const auto expected = runInCalls(separate, x, { 1, 100, 411 });
    auto y = x;
    std::size_t done = 0;
    for (int n : { 1, 100, 411, 1, 100, 387 })
    {
        inPlace.process(y.data() + done, y.data() + done, n);
        done += static_cast<std::size_t>(n);
    }
    ASSERT_EQ(done, y.size());
    for (std::size_t t = 0; t < y.size(); ++t)
        ASSERT_EQ(y[t], expected[t]) << "sample " << t;
}

TEST(FFTConvolver, BlockSizeIsTheNextPowerOfTwoAndSmallerBlocksThan64RunTheDirectHead)
{
    const struct
    {
        int given;
        int expected;
        int partition;
    } cases[] = { { 100, 128, 128 }, { 128, 128, 128 }, { 129, 256, 256 }, { 64, 64, 64 }, { 63, 64, 64 },
                  { 32, 32, 256 },   { 16, 16, 256 },   { 1, 1, 256 },     { 0, 1, 256 },  { -5, 1, 256 } };
    const float impulse[1] = { 1.0f };
    for (const auto& c : cases)
    {
        Convolver conv(impulse, 1, c.given, 0.0f);
        EXPECT_EQ(conv.getBlockSize(), c.expected) << "block size " << c.given;
        EXPECT_EQ(conv.getPartitionSize(), c.partition) << "block size " << c.given;
        EXPECT_EQ(conv.getFFTSize(), 2 * c.partition);
        EXPECT_EQ(conv.hasDirectHead(), c.expected < c.partition) << "block size " << c.given;
    }
    Convolver byDefault;
    EXPECT_EQ(byDefault.getBlockSize(), 64);
    ASSERT_EQ(byDefault.getImpulseResponseLength(), 64);
    EXPECT_EQ(byDefault.getImpulseResponse()[0], 1.0f);
    for (int i = 1; i < 64; ++i)
        EXPECT_EQ(byDefault.getImpulseResponse()[i], 0.0f);
}

TEST(FFTConvolver, PartitionCountFollowsLengthAndBlock)
{
    const auto h = randomSignal(1100, 41);
    const struct
    {
        int length;
        int block;
        int segments;
    } cases[] = {
        { 1000, 128, 8 }, { 1000, 1000, 1 }, { 1024, 128, 8 }, { 1025, 128, 9 }, { 64, 128, 1 }, { 1000, 1, 4 }, { 1000, 16, 4 }
    };
    for (const auto& c : cases)
    {
        Convolver conv(h.data(), c.length, c.block, 0.0f);
        EXPECT_EQ(conv.getSegmentCount(), c.segments) << c.length << " / " << c.block;
    }
}

TEST(FFTConvolver, TrimsTrailingSamplesBelowTheThresholdButKeeps64)
{
    auto quietTail = randomSignal(1000, 51);
    for (std::size_t i = 100; i < 1000; ++i)
        quietTail[i] = (i % 2 ? 1.0f : -1.0f) * 9e-7f;
    quietTail[99] = 0.5f;

    std::vector<float> onlyFirst(1000, 1e-7f);
    onlyFirst[0] = 1.0f;

    const auto short40 = std::vector<float>(40, 1e-9f);

    std::vector<float> atThreshold(200, 0.0f);
    atThreshold[0] = 1.0f;
    atThreshold[150] = 1e-6f; // not strictly below the threshold: kept

    const struct
    {
        const char* name;
        const std::vector<float>* response;
        float threshold;
        int kept;
    } cases[] = {
        { "last 900 below 1e-6", &quietTail, 1e-6f, 100 },
        { "negative threshold counts by magnitude", &quietTail, -1e-6f, 100 },
        { "threshold 0 keeps everything", &quietTail, 0.0f, 1000 },
        { "only the first sample above", &onlyFirst, 1e-6f, 64 },
        { "40 samples stay whole", &short40, 1e-6f, 40 },
        { "40 samples stay whole at any threshold", &short40, 1.0f, 40 },
        { "a sample equal to the threshold stays", &atThreshold, 1e-6f, 151 },
    };
    for (const auto& c : cases)
    {
        Convolver conv(c.response->data(), static_cast<int>(c.response->size()), 64, c.threshold);
        ASSERT_EQ(conv.getImpulseResponseLength(), c.kept) << c.name;
        for (int i = 0; i < c.kept; ++i)
            ASSERT_EQ(conv.getImpulseResponse()[i], (*c.response)[static_cast<std::size_t>(i)]) << c.name;

        // loadImpulseResponse trims the same way and keeps the block size.
        Convolver reloaded(nullptr, 0, 256, 0.0f);
        reloaded.loadImpulseResponse(c.response->data(), static_cast<int>(c.response->size()), c.threshold, true);
        EXPECT_EQ(reloaded.getImpulseResponseLength(), c.kept) << c.name;
        EXPECT_EQ(reloaded.getBlockSize(), 256);
    }
}

TEST(FFTConvolver, TrimmedResponseConvolvesLikeTheKeptSamples)
{
    // After trimming, the convolver equals the direct convolution with the kept samples.
    auto h = randomSignal(600, 61);
    for (std::size_t i = 250; i < 600; ++i)
        h[i] = 1e-8f;
    Convolver c(h.data(), 600, 32, 1e-6f);
    ASSERT_EQ(c.getImpulseResponseLength(), 250);
    const auto x = randomSignal(2000, 62);
    const auto expected = directConvolution(x, std::vector<float>(h.begin(), h.begin() + 250));
    const auto y = runInCalls(c, x, { 1, 100, 411 });
    const double scale = std::max(1.0, maxAbs(expected));
    for (std::size_t t = 0; t < y.size(); ++t)
        ASSERT_NEAR(y[t] / scale, expected[t] / scale, 2e-6) << "sample " << t;
}

TEST(FFTConvolver, AssignmentForgetsTheEarlierInput)
{
    const auto hA = randomSignal(500, 71);
    const auto hB = randomSignal(300, 72);
    const auto noise = randomSignal(777, 73);

    for (const std::vector<int>& before : { std::vector<int>{ 777 }, { 100 }, { 1, 100, 411 } })
    {
        Convolver target(hA.data(), 500, 64, 0.0f);
        runInCalls(target, noise, before); // leaves a history and a part-filled block

        auto source = std::make_unique<Convolver>(hB.data(), 300, 128, 0.0f);
        source->process(noise.data(), std::vector<float>(777).data(), 777); // its history is not copied
        target = *source;
        source.reset(); // the target keeps its own copy of the response

        EXPECT_EQ(target.getBlockSize(), 128);
        ASSERT_EQ(target.getImpulseResponseLength(), 300);
        EXPECT_EQ(target.getInputFill(), 0);

        // Silence in gives exact silence out: nothing of either earlier input remains.
        std::vector<float> silence(1000, 0.0f);
        const auto quiet = runInCalls(target, silence, before);
        for (std::size_t t = 0; t < quiet.size(); ++t)
            ASSERT_EQ(quiet[t], 0.0f) << "sample " << t;

        // And the response is the assigned one.
        std::vector<float> impulse(400, 0.0f);
        impulse[0] = 1.0f;
        const auto y = runInCalls(target, impulse, before);
        for (int t = 0; t < 300; ++t)
            ASSERT_NEAR(y[static_cast<std::size_t>(t)], hB[static_cast<std::size_t>(t)], 1e-6f);
    }
}

TEST(FFTConvolver, SelfAssignmentKeepsTheResponseAndClearsTheHistory)
{
    const auto h = randomSignal(200, 81);
    Convolver c(h.data(), 200, 64, 0.0f);
    const auto noise = randomSignal(150, 82);
    runInCalls(c, noise, { 150 });
    Convolver& alias = c;
    c = alias;
    ASSERT_EQ(c.getImpulseResponseLength(), 200);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(c.getImpulseResponse()[i], h[static_cast<std::size_t>(i)]);
    std::vector<float> silence(300, 0.0f);
    for (float v : runInCalls(c, silence, { 64 }))
        ASSERT_EQ(v, 0.0f);
}

TEST(FFTConvolver, EmptyResponseGivesSilence)
{
    const auto x = randomSignal(300, 91);
    for (const float* ir : { static_cast<const float*>(nullptr), x.data() })
    {
        Convolver c(ir, 0, 64, 0.0f);
        EXPECT_EQ(c.getImpulseResponseLength(), 1);
        for (float v : runInCalls(c, x, { 100 }))
            ASSERT_EQ(v, 0.0f);
    }
}

TEST(FFTConvolver, ClearingTheOverlapDropsOnlyThePreviousBlocksTail)
{
    // The owners' reset: the part of the last full block's result that would spill into the next
    // block is gone; older blocks still reach the output through the later partitions.
    std::vector<float> h(256, 0.0f);
    h[0] = 1.0f;   // heard within the block
    h[100] = 0.5f; // spills into the next block for late input samples
    h[200] = 0.25f;
    Convolver c(h.data(), 256, 128, 0.0f);
    std::vector<float> x(128, 0.0f);
    x[127] = 1.0f;
    std::vector<float> y(128);
    c.process(x.data(), y.data(), 128);
    c.clearOverlap();
    std::vector<float> silence(256, 0.0f), tail(256);
    c.process(silence.data(), tail.data(), 256);
    // Without the clear: tail[99] = 0.5 (from h[100]) and tail[199] = 0.25 (from h[200]).
    EXPECT_NEAR(tail[99], 0.0f, 1e-6f);
    EXPECT_NEAR(tail[199], 0.25f, 1e-6f);
}

TEST(FFTConvolver, ClearingTheOverlapDropsThePreviousBlocksTailWithTheDirectHeadToo)
{
    // The same fixture through whole 256-sample partitions and through the direct head (host
    // blocks of 16): the previous block's spill (h[30] for the block's last input) is dropped,
    // what the later partitions carry (h[400], two blocks on) is heard.
    std::vector<float> h(512, 0.0f);
    h[0] = 1.0f;
    h[30] = 0.5f;
    h[400] = 0.25f;
    for (int block : { 256, 16 })
    {
        Convolver c(h.data(), 512, block, 0.0f);
        ASSERT_EQ(c.getPartitionSize(), 256);
        std::vector<float> x(256, 0.0f);
        x[255] = 1.0f;
        runInCalls(c, x, { block });
        c.clearOverlap();
        const auto tail = runInCalls(c, std::vector<float>(512, 0.0f), { block });
        EXPECT_NEAR(tail[29], 0.0f, 1e-6f) << block;
        EXPECT_NEAR(tail[399], 0.25f, 1e-6f) << block;
    }
}

TEST(FFTConvolver, DirectHeadMatchesWholeBlocksBelow120dB)
{
    // Tiny host blocks run the first partition in the time domain: only the rounding differs from
    // whole 64-sample blocks, and both stay within -120 dB of the exact convolution's peak.
    const auto x = randomSignal(6000, 51);
    for (int length : { 40, 64, 700, 2048, 8192 })
    {
        const auto h = randomSignal(static_cast<std::size_t>(length), 52 + static_cast<unsigned>(length));
        const auto exact = directConvolution(x, h);
        const double peak = maxAbs(exact);
        Convolver whole(h.data(), length, 64, 0.0f);
        const auto reference = runInCalls(whole, x, { 64 });
        for (int block : { 1, 16, 32 })
        {
            Convolver head(h.data(), length, block, 0.0f);
            ASSERT_TRUE(head.hasDirectHead());
            const auto y = runInCalls(head, x, { block });
            double fromExact = 0.0, fromWhole = 0.0;
            for (std::size_t t = 0; t < x.size(); ++t)
            {
                fromExact = std::max(fromExact, std::fabs(y[t] - exact[t]));
                fromWhole = std::max(fromWhole, std::fabs(static_cast<double>(y[t]) - reference[t]));
            }
            EXPECT_LT(20.0 * std::log10(fromExact / peak), -120.0) << length << " / " << block;
            EXPECT_LT(20.0 * std::log10(std::max(fromWhole, 1e-30) / peak), -120.0) << length << " / " << block;
        }
    }
}

TEST(FFTConvolver, ReservedRoomTakesNewResponsesInPlaceLikeAFreshConvolver)
{
    // A convolver that keeps room for 3000 samples takes every response that fits without
    // allocating, and then convolves exactly as a convolver built for that response: the new
    // partitions, an empty history. A longer response or another block size still works (it
    // allocates), and the room survives it.
    Convolver c;
    c.init(randomSignal(500, 30).data(), 500, 128, 0.0f);
    c.reserve(3000);
    EXPECT_TRUE(c.fitsInPlace(3000));
    EXPECT_FALSE(c.fitsInPlace(3001));
    runInCalls(c, randomSignal(1000, 31), { 77 }); // a history to be forgotten
    const auto x = randomSignal(4000, 32);
    for (int length : { 3000, 64, 1, 2999, 700 })
    {
        const auto h = randomSignal(static_cast<std::size_t>(length), 33 + static_cast<unsigned>(length));
        long allocations = 0;
        {
            AllocationCounter::Scope scope;
            c.init(h.data(), length, 100, 0.0f);
            allocations = scope.count();
        }
        if (AllocationCounter::available())
        {
            EXPECT_EQ(allocations, 0) << length;
        }
        Convolver fresh(h.data(), length, 128, 0.0f);
        const auto y = runInCalls(c, x, { 128 });
        const auto expected = runInCalls(fresh, x, { 128 });
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(y[i], expected[i]) << length << " sample " << i;
    }
    const auto longer = randomSignal(5000, 40);
    c.init(longer.data(), 5000, 256, 0.0f);
    EXPECT_EQ(c.getBlockSize(), 256);
    EXPECT_EQ(c.getReservedLength(), 3000);
    EXPECT_TRUE(c.fitsInPlace(3000));
    const auto d = directConvolution(x, longer);
    const auto y = runInCalls(c, x, { 256 });
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], d[i], 1e-4 * maxAbs(d)) << i;
}

TEST(FloatBufferRoutines, LengthToSamples)
{
    const struct
    {
        float length;
        int unit;
        float rate;
        int expected;
    } cases[] = {
        { 10.0f, 1, 48000.0f, 480 },
        { 10.0f, 1, 44100.0f, 441 },
        { 1.5f, 0, 44100.0f, 2 },
        { 1.0f, 2, 44100.0f, 44100 },
        { 0.5f, 2, 96000.0f, 48000 },
        { 0.0f, 1, 48000.0f, 0 },
        { -1.0f, 0, 48000.0f, 0 },
        { -0.5f, 0, 48000.0f, 0 },
        { 1.0f, 3, 48000.0f, 0 },
        { 1.0f, -1, 48000.0f, 0 },
        { 1e9f, 2, 192000.0f, 0 },
        { 3e9f, 0, 1.0f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 1, 48000.0f, 0 },
        { std::numeric_limits<float>::infinity(), 0, 48000.0f, 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Ostrum::lengthToSamples(c.length, c.unit, c.rate), c.expected) << c.length << " in unit " << c.unit << " at " << c.rate;
        EXPECT_EQ(Ostrum::lengthToSamples(static_cast<double>(c.length), c.unit, c.rate), c.expected)
            << c.length << " in unit " << c.unit << " at " << c.rate << " (double)";
    }

    // The double line's cases: 2.5 ms and 0.01 s at 48 kHz.
    EXPECT_EQ(Ostrum::lengthToSamples(2.5, 1, 48000.0f), 120);
    EXPECT_EQ(Ostrum::lengthToSamples(0.01, 2, 48000.0f), 480);
    EXPECT_EQ(Ostrum::lengthToSamples(1e300, 0, 48000.0f), 0);

    // Each form rounds in its own precision: (1/3 ms) x 3000 Hz is 1.0 in single precision but
    // a little above 1 from the same float length in double precision.
    const float third = 1.0f / 3.0f;
    EXPECT_EQ(Ostrum::lengthToSamples(third, 1, 3000.0f), 1);
    EXPECT_EQ(Ostrum::lengthToSamples(static_cast<double>(third), 1, 3000.0f), 2);
}

TEST(FloatBufferRoutines, MultiplyAccumulateComplex)
{
    const int n = 11; // two vector steps and a remainder of three
    const auto aRe = randomSignal(n, 1), aIm = randomSignal(n, 2), bRe = randomSignal(n, 3), bIm = randomSignal(n, 4);
    auto outRe = randomSignal(n, 5), outIm = randomSignal(n, 6);
    const auto startRe = outRe, startIm = outIm;
    Ostrum::multiplyAccumulateComplex(outRe.data(), outIm.data(), aRe.data(), aIm.data(), bRe.data(), bIm.data(), n);
    for (int k = 0; k < n; ++k)
    {
        const auto i = static_cast<std::size_t>(k);
        EXPECT_FLOAT_EQ(outRe[i], startRe[i] + (aRe[i] * bRe[i] - aIm[i] * bIm[i]));
        EXPECT_FLOAT_EQ(outIm[i], startIm[i] + (aRe[i] * bIm[i] + aIm[i] * bRe[i]));
    }
}

TEST(FloatBufferRoutines, AccumulatedProductsEqualOneProductAtATime)
{
    // The sum over partitions kept in registers gives, to the last bit, what adding one product
    // after another into memory gives: for bin counts around the vector widths and the
    // convolvers' 129, for no, one and many products, in a layout with a gap between the parts.
    const std::ptrdiff_t imagOffset = 144, step = 2 * imagOffset;
    for (int n : { 0, 1, 3, 4, 7, 8, 9, 17, 129 })
        for (int count : { 0, 1, 2, 17 })
        {
            const auto a = randomSignal(static_cast<std::size_t>(step * std::max(count, 1)), 7);
            const auto b = randomSignal(static_cast<std::size_t>(step * std::max(count, 1)), 8);
            auto outRe = randomSignal(static_cast<std::size_t>(n) + 1, 9), outIm = randomSignal(static_cast<std::size_t>(n) + 1, 10);
            auto expectedRe = outRe, expectedIm = outIm;
            for (int k = 0; k < count; ++k)
            {
                const float* ak = a.data() + k * step;
                const float* bk = b.data() + k * step;
                Ostrum::multiplyAccumulateComplex(expectedRe.data(), expectedIm.data(), ak, ak + imagOffset, bk, bk + imagOffset, n);
            }
            Ostrum::accumulateComplexProducts(outRe.data(), outIm.data(), a.data(), b.data(), imagOffset, step, count, n);
            EXPECT_EQ(outRe, expectedRe) << n << " bins, " << count << " products";
            EXPECT_EQ(outIm, expectedIm) << n << " bins, " << count << " products";
        }
}

TEST(FloatBufferRoutines, DotProductKeepsEightRunningSumsWhateverTheVectorWidth)
{
    // The order the direct head relies on for the same output on every processor: lane i % 8 sums
    // product i, the lanes are added pairwise, the products past the last eight follow one by one.
    const auto a = randomSignal(129, 61), b = randomSignal(129, 62);
    for (int n : { 0, 1, 7, 8, 9, 64, 100, 129 })
    {
        float lanes[8] = {};
        const int whole = n & ~7;
        for (int i = 0; i < whole; ++i)
            lanes[i % 8] += a[static_cast<std::size_t>(i)] * b[static_cast<std::size_t>(i)];
        float expected = ((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) + ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7]));
        for (int i = whole; i < n; ++i)
            expected += a[static_cast<std::size_t>(i)] * b[static_cast<std::size_t>(i)];
        EXPECT_EQ(Ostrum::dotProduct(a.data(), b.data(), n), n > 0 ? expected : 0.0f) << n;
    }
}

TEST(FloatBufferRoutines, SlidingDotProductsGiveEachWindowsDotProductToTheLastBit)
{
    // The fast path of the direct head beside the plain one: four windows at a time, the rest alone.
    const auto a = randomSignal(129, 63), x = randomSignal(129 + 17, 64);
    for (int n : { 0, 1, 7, 8, 9, 64, 129 })
        for (int count : { 0, 1, 3, 4, 5, 8, 17 })
        {
            std::vector<float> out(static_cast<std::size_t>(count) + 1, -1.0f);
            Ostrum::slidingDotProducts(a.data(), x.data(), n, out.data(), count);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(out[static_cast<std::size_t>(i)], Ostrum::dotProduct(a.data(), x.data() + i, n)) << n << " taps, output " << i;
            EXPECT_EQ(out.back(), -1.0f) << n << " taps, " << count << " outputs";
        }
}
