/*
 * Checks a pitch shifter at three depths: whole signals sent through processBlock, single spectra
 * handed straight to the spectral step, and an exchange that swaps in rebuilt vocoders while
 * blocks run. Signal tests set pitchRatio first, run blocks, and then compare the output with the
 * delayed input or measure its strongest frequency. Spectrum tests read the regions, peaks and
 * phasors that a frame leaves in the object. Phasors and the frame counter carry over from one
 * frame to the next until reset(), so the number of frames run before a check matters. In the
 * exchange, rebuild() only leaves a vocoder waiting, and the next processBlock() takes it up.
 */
#include "framework/dsp/PhaseLockedVocoder.h"

#include "AllocationCounter.h"
#include "framework/dsp/FFTProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using Ostrum::PhaseLockedVocoder;
using Ostrum::PhaseLockedVocoderExchange;

namespace
{

constexpr double pi = 3.141592653589793;

// Exposes one frame of the spectral step.
class FrameProbe : public PhaseLockedVocoder<double>
{
public:
    using PhaseLockedVocoder::PhaseLockedVocoder;

    // Runs the spectral step on a spectrum given as split arrays (usual sign); returns the output.
    void frame(std::vector<double> re, std::vector<double> im, std::vector<double>& outRe, std::vector<double>& outIm)
    {
        // Both vectors must hold at least getBins() entries, because the copy below does not check
        // their length. No window or transform is involved, so a test can compare output bins with
        // the bins it passed in.
        Spectrum in, out;
        const int B = getBins();
        in.real.allocate(B);
        in.imaginary.allocate(B);
        out.real.allocate(B);
        out.imaginary.allocate(B);
        in.bins = out.bins = B;
        for (int k = 0; k < B; ++k)
        {
            in.real[k] = re[static_cast<std::size_t>(k)];
            in.imaginary[k] = im[static_cast<std::size_t>(k)];
        }
        processSpectrum(in, out, B);
        outRe.assign(out.real.getData(), out.real.getData() + B);
        outIm.assign(out.imaginary.getData(), out.imaginary.getData() + B);
    }

    // Neighbouring regions share one boundary, the first starts at bin 0 and the last ends at
    // getBins(). With two regions and boundaries[0] = 231 they are 0 to 230 and 231 to 2048. A
    // region whose start equals its end is empty.
    int start(int i) const { return i == 0 ? 0 : boundaries[i - 1]; }
    int end(int i) const { return i == regionCount - 1 ? getBins() : boundaries[i]; }
};

std::vector<double> sine(double frequency, double rate, int n, double amplitude = 0.5)
{
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = amplitude * std::sin(2.0 * pi * frequency * i / rate);
    return x;
}

std::vector<double> runBlocks(PhaseLockedVocoder<double>& v, const std::vector<double>& x, int block)
{
    std::vector<double> y(x.size());
    for (std::size_t pos = 0; pos < x.size(); pos += static_cast<std::size_t>(block))
    {
        // The last block may be short: 60000 samples in blocks of 256 make 234 full blocks and one
        // of 96.
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), x.size() - pos));
        v.processBlock(x.data() + pos, y.data() + pos, n);
    }
    return y;
}

// The frequency of the strongest partial of x[from .. from + 8192), Hann-windowed, with a
// parabola through the log magnitudes of the top bin and its neighbours.
double dominantFrequency(const std::vector<double>& x, std::size_t from, double rate)
{
    // The caller must leave 8192 samples after from. At 44100 Hz the bins are 5.38 Hz apart, and
    // the parabola refines the result below that.
    const int n = 8192;
    std::vector<double> frame(n), re(n / 2 + 1), im(n / 2 + 1);
    for (int i = 0; i < n; ++i)
        frame[static_cast<std::size_t>(i)] = x[from + static_cast<std::size_t>(i)] * (0.5 - 0.5 * std::cos(2.0 * pi * i / (n - 1)));
    Ostrum::OouraFFTProcessor fft;
    fft.setSize(n);
    fft.forwardSplit(frame.data(), re.data(), im.data());
    int best = 1;
    // The tiny addend keeps the logarithm finite for a bin of exact zero.
    auto mag = [&](int k) { return std::log(std::hypot(re[static_cast<std::size_t>(k)], im[static_cast<std::size_t>(k)]) + 1e-300); };
    // The search covers bins 1 to n / 2 - 1, so best - 1 and best + 1 are both inside the arrays.
    for (int k = 2; k < n / 2; ++k)
        if (mag(k) > mag(best))
            best = k;
    const double l = mag(best - 1), c = mag(best), r = mag(best + 1);
    // This is the vertex of the parabola, in bins from best, and it leans towards the larger
    // neighbour. With l = -2, c = 0 and r = -1 it is 0.5 * -1 / -3, about 0.17.
    const double offset = 0.5 * (l - r) / (l - 2.0 * c + r);
    return (best + offset) * rate / n;
}

} // namespace

TEST(PhaseLockedVocoder, ConstructionAndBandTable)
{
    PhaseLockedVocoder<double> v(1024, 128, 4, 44100.0f);
    // The expected figures follow from the arguments: 1024 * 4 / 2 + 1 = 2049 bins, a latency of
    // 1024 - 128 = 896, and an overlap of 1024 / 128 = 8 in the phase step.
    EXPECT_EQ(v.getBins(), 2049);
    EXPECT_EQ(v.pitchRatio.load(), 0.5);
    EXPECT_EQ(v.regionMode, 1);
    EXPECT_TRUE(v.mergeRegionsEnabled);
    EXPECT_EQ(v.frameCounter, 0);
    EXPECT_DOUBLE_EQ(v.phaseStep, 2.0 * pi / (8.0 * 4.0));
    EXPECT_EQ(v.getLatency(), 896);

    // 499 edges 2, 3, 4, ..., 1992, 2021 for B = 2049 and n = 500.
    ASSERT_EQ(v.regionLimit, 499);
    EXPECT_EQ(v.regionCount, 499);
    EXPECT_EQ(v.bandEdges[0], 2);
    EXPECT_EQ(v.bandEdges[1], 3);
    EXPECT_EQ(v.bandEdges[2], 4);
    EXPECT_EQ(v.bandEdges[497], 1992);
    EXPECT_EQ(v.bandEdges[498], 2021);
    for (int i = 1; i < 499; ++i)
        ASSERT_GT(v.bandEdges[i], v.bandEdges[i - 1]);
    // Each phasor starts as 1 + 0i, a rotation by nothing.
    for (int k = 0; k < v.getBins(); ++k)
        ASSERT_TRUE(v.phasorsReal[k] == 1.0 && v.phasorsImaginary[k] == 0.0);

    // A rebuild for the same bins starts from the 499 edges and lays out 498.
    v.allocateBuffers();
    EXPECT_EQ(v.regionLimit, 498);
    EXPECT_EQ(v.regionCount, 498);
}

TEST(PhaseLockedVocoder, SizesFollowTheRateMultiplier)
{
    struct Case
    {
        int frame, hop, padding;
        float rate;
        int bins, latency;
    };
    // In the last case the rate changes the sizes: the same arguments as in the first give four
    // times the transform length (16384 for 8193 bins) and twice the latency.
    const Case cases[] = {
        { 1024, 128, 4, 48000.0f, 2049, 896 },
        { 2048, 256, 4, 44100.0f, 4097, 1792 },
        { 4096, 1024, 1, 44100.0f, 2049, 3072 },
        { 1024, 128, 4, 96000.0f, 8193, 1792 },
    };
    for (const auto& c : cases)
    {
        PhaseLockedVocoder<double> v(c.frame, c.hop, c.padding, c.rate);
        EXPECT_EQ(v.getBins(), c.bins);
        EXPECT_EQ(v.getLatency(), c.latency);
        // Overlap and padding are read back from the object, since at 96 kHz the sizes in use are
        // not those passed in.
        EXPECT_NEAR(v.phaseStep, 2.0 * pi / (v.getOverlap() * v.getZeroPaddingFactor()), 1e-15);
    }
}

TEST(PhaseLockedVocoder, RatioOneGivesTheInputBackAfterTheLatency)
{
    const double rate = 44100.0;
    PhaseLockedVocoder<double> v(1024, 128, 4, static_cast<float>(rate));
    v.pitchRatio = 1.0;
    const int n = 160 * 128;
    std::vector<double> x(n);
    const auto a = sine(440.0, rate, n, 0.4), b = sine(1234.5, rate, n, 0.2), c = sine(3100.0, rate, n, 0.1);
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)] + b[static_cast<std::size_t>(i)] + c[static_cast<std::size_t>(i)];
    const auto y = runBlocks(v, x, 128);

    const int latency = v.getLatency();
    double worst = 0.0;
    // The comparison starts one frame after the latency, at sample 1920, because the first outputs
    // are not yet covered by a full set of overlapping frames.
    for (int i = latency + 1024; i < n; ++i)
        worst = std::max(worst, std::abs(y[static_cast<std::size_t>(i)] - x[static_cast<std::size_t>(i - latency)]));
    EXPECT_LT(worst, 1e-6);
    // At ratio 1 no rotation may build up over the 160 hops, so the phasors are compared exactly.
    for (int k = 0; k < v.getBins(); ++k)
        ASSERT_TRUE(v.phasorsReal[k] == 1.0 && v.phasorsImaginary[k] == 0.0) << k;
}

TEST(PhaseLockedVocoder, ShiftedSineLandsAtItsTargetWithinOneBin)
{
    struct Case
    {
        double frequency;
        double ratio;
        float rate;
        int frame, hop, padding;
    };
    const Case cases[] = {
        { 100.4 * 44100.0 / 4096.0, 0.5, 44100.0f, 1024, 128, 4 }, // bin 100.4 -> 50.2
        { 440.0, 0.5, 48000.0f, 1024, 128, 4 },
        { 659.3, std::pow(2.0, -7.0 / 12.0), 44100.0f, 1024, 128, 4 },
        { 196.0, std::pow(2.0, -3.0 / 12.0), 48000.0f, 2048, 256, 4 },
        { 880.0, 0.5, 44100.0f, 4096, 1024, 1 },
        { 330.0, 1.5, 44100.0f, 1024, 128, 4 },
        { 1000.0, 0.5, 96000.0f, 1024, 128, 4 },
    };
    for (const auto& c : cases)
    {
        PhaseLockedVocoder<double> v(c.frame, c.hop, c.padding, c.rate);
        v.pitchRatio = c.ratio;
        const auto x = sine(c.frequency, c.rate, 60000);
        const auto y = runBlocks(v, x, 256);
        // The tolerance is one bin of the vocoder's own padded transform, not of the measuring
        // one: 44100 / (1024 * 4) is 10.77 Hz.
        const double binWidth = c.rate / (static_cast<double>(v.getFrameSize()) * v.getZeroPaddingFactor());
        // Samples 40000 to 48191 lie well after the latency and the onset, so only the settled
        // tone is measured.
        const double found = dominantFrequency(y, 40000, c.rate);
        EXPECT_NEAR(found, c.frequency * c.ratio, binWidth) << c.frequency << " Hz x " << c.ratio << " at " << c.rate;
    }
}

TEST(PhaseLockedVocoder, RegionsThatClimbToOnePeakMergeIntoItsRegion)
{
    FrameProbe v(1024, 128, 4, 44100.0f);
    v.pitchRatio = 0.5;
    const int B = v.getBins();
    std::vector<double> re(static_cast<std::size_t>(B)), im(static_cast<std::size_t>(B), 0.0), outRe, outIm;
    // The bump is wide enough to spread over many bands. Even at bin 2048 it is still about 1e-46,
    // not zero, so the slopes rise without a flat stretch towards the one peak.
    for (int k = 0; k < B; ++k)
        re[static_cast<std::size_t>(k)] = std::exp(-0.5 * std::pow((k - 300.3) / 120.0, 2.0));
    v.frame(re, im, outRe, outIm);

    int nonEmpty = 0, owner = -1;
    // A region that has been merged away shows up as empty, so the test counts those that still
    // hold bins.
    for (int i = 0; i < v.regionCount; ++i)
        if (v.start(i) < v.end(i))
        {
            ++nonEmpty;
            owner = i;
        }
    ASSERT_EQ(nonEmpty, 1);
    EXPECT_EQ(v.start(owner), 0);
    EXPECT_EQ(v.end(owner), B);
    EXPECT_EQ(v.peaks[owner], 300);
    // The peak bin is a whole number, but its position must also recover the fraction 0.3.
    EXPECT_NEAR(v.peakPositions[owner], 300.3, 0.05);

    // The whole bump moves to half its position; bins whose target lies outside are dropped.
    int top = 0;
    // The centre should land at 300.3 * 0.5 = 150.15, hence bin 150 give or take one.
    for (int k = 1; k < B; ++k)
        if (std::hypot(outRe[static_cast<std::size_t>(k)], outIm[static_cast<std::size_t>(k)])
            > std::hypot(outRe[static_cast<std::size_t>(top)], outIm[static_cast<std::size_t>(top)]))
            top = k;
    EXPECT_NEAR(top, 150, 1);
    EXPECT_EQ(v.frameCounter, 1);
}

TEST(PhaseLockedVocoder, PeakModeSplitsAtTheValleyBetweenPeaks)
{
    FrameProbe v(1024, 128, 4, 44100.0f);
    v.regionMode = 0;
    v.pitchRatio = 1.0;
    const int B = v.getBins();
    std::vector<double> re(static_cast<std::size_t>(B)), im(static_cast<std::size_t>(B), 0.0), outRe, outIm;
    // The exponentials underflow to 0 far from both bumps, as at bin 2048, so the upper spectrum
    // is flat and must not add peaks to the two expected.
    for (int k = 0; k < B; ++k)
        re[static_cast<std::size_t>(k)] =
            1.0 * std::exp(-0.5 * std::pow((k - 200.0) / 6.0, 2.0)) + 0.5 * std::exp(-0.5 * std::pow((k - 260.0) / 6.0, 2.0));
    v.frame(re, im, outRe, outIm);
    ASSERT_EQ(v.regionCount, 2);
    EXPECT_EQ(v.peaks[0], 200);
    EXPECT_EQ(v.peaks[1], 260);
    // The valley of the sum of two neighbouring powers lies between the peaks, nearer the weaker.
    EXPECT_GT(v.boundaries[0], 200);
    EXPECT_LE(v.boundaries[0], 260);
    // The second bump has a quarter of the first one's power. The two powers are equal about 30.4
    // bins above 200, near 230.4, so the split has to fall after bin 230.
    EXPECT_GT(v.boundaries[0], 230);
    // Ratio 1 keeps every bin.
    for (int k = 0; k < B; ++k)
        ASSERT_NEAR(outRe[static_cast<std::size_t>(k)], re[static_cast<std::size_t>(k)], 1e-12) << k;
}

TEST(PhaseLockedVocoder, PhasorsAreRenormalisedEveryTwentyFrames)
{
    FrameProbe v(1024, 128, 4, 44100.0f);
    v.pitchRatio = 0.5;
    const int B = v.getBins();
    std::vector<double> re(static_cast<std::size_t>(B)), im(static_cast<std::size_t>(B), 0.0), outRe, outIm;
    for (int k = 0; k < B; ++k)
        re[static_cast<std::size_t>(k)] = std::exp(-0.5 * std::pow((k - 400.0) / 50.0, 2.0));
    // Disturb the phasors' magnitude: the first frame (counter 0) must bring the region back to 1.
    for (int k = 0; k < B; ++k)
        v.phasorsReal[k] = 3.0;
    v.frame(re, im, outRe, outIm);
    EXPECT_NEAR(std::hypot(v.phasorsReal[400], v.phasorsImaginary[400]), 1.0, 1e-12);
    // With the frame above, these 19 make 20, after which the counter is back at 0.
    for (int f = 1; f < 20; ++f)
        v.frame(re, im, outRe, outIm);
    EXPECT_EQ(v.frameCounter, 0);
    v.reset();
    EXPECT_EQ(v.phasorsReal[400], 1.0);
    EXPECT_EQ(v.phasorsImaginary[400], 0.0);
}

TEST(PhaseLockedVocoder, CopyCarriesThePhaseTrackOfItsSource)
{
    PhaseLockedVocoder<double> a(1024, 128, 4, 44100.0f), b;
    a.pitchRatio = 0.6;
    // 5000 samples are 39 hops of 128 and 8 more, so the copy is taken in the middle of a hop.
    runBlocks(a, sine(523.0, 44100.0, 5000), 128);
    b = a;
    EXPECT_EQ(b.getBins(), a.getBins());
    EXPECT_EQ(b.getFrameSize(), 1024);
    EXPECT_EQ(b.regionLimit, a.regionLimit);
    EXPECT_EQ(b.regionCount, a.regionCount);
    EXPECT_EQ(b.frameCounter, a.frameCounter);
    EXPECT_EQ(b.pitchRatio.load(), 0.6);
    EXPECT_EQ(b.phaseStep, a.phaseStep);
    // A fresh vocoder has only zero imaginary parts. This flag shows that the source had really
    // turned its phasors, so that the equal values prove a copy.
    bool phasorsMoved = false;
    for (int k = 0; k < a.getBins(); ++k)
    {
        ASSERT_EQ(b.phasorsReal[k], a.phasorsReal[k]);
        ASSERT_EQ(b.phasorsImaginary[k], a.phasorsImaginary[k]);
        phasorsMoved = phasorsMoved || a.phasorsImaginary[k] != 0.0;
    }
    EXPECT_TRUE(phasorsMoved);
    for (int i = 0; i < a.regionLimit; ++i)
        ASSERT_EQ(b.bandEdges[i], a.bandEdges[i]);
    // The two entries on each side of the bins belong to the power array as well and must be
    // copied with it.
    for (int k = -2; k < a.getBins() + 2; ++k)
        ASSERT_EQ(b.power[k], a.power[k]);
}

TEST(PhaseLockedVocoderExchange, RebuildsAndRatiosReachTheNextBlock)
{
    PhaseLockedVocoderExchange exchange(1024, 128, 4, 44100.0f);
    EXPECT_EQ(exchange.current().getFrameSize(), 1024);
    // The ratio is set before the rebuilds, so the 0.75 expected further down must have been
    // carried over to the new vocoder.
    exchange.setPitchRatio(0.75);
    exchange.rebuild(2048, 256, 4, 44100.0f, 700);
    exchange.rebuild(4096, 1024, 1, 48000.0f, 700); // replaces the first, which is never taken
    EXPECT_TRUE(exchange.isWaiting());
    EXPECT_EQ(exchange.current().getFrameSize(), 1024);

    std::vector<double> block(700, 0.0);
    {
        // The block vector is allocated before the scope opens, so the count covers just the call
        // that takes up the waiting vocoder. Input and output are the same buffer here.
        AllocationCounter::Scope scope;
        exchange.processBlock(block.data(), block.data(), 700);
        EXPECT_EQ(scope.count(), 0);
    }
    EXPECT_FALSE(exchange.isWaiting());
    EXPECT_EQ(exchange.current().getFrameSize(), 4096);
    EXPECT_EQ(exchange.current().getSampleRate(), 48000.0f);
    EXPECT_EQ(exchange.current().pitchRatio.load(), 0.75);
    EXPECT_GE(exchange.current().getInputCopyCapacity(), 700);

    exchange.setPitchRatio(0.5);
    // acquire() must deliver the new ratio by itself, with no block processed in between.
    EXPECT_EQ(exchange.acquire().pitchRatio.load(), 0.5);
}

TEST(PhaseLockedVocoderExchangeConcurrency, RebuildsAndRatioChangesWhileBlocksRun)
{
    PhaseLockedVocoderExchange exchange(1024, 128, 4, 44100.0f);
    std::atomic<bool> running{ true };
    std::atomic<long> audioAllocations{ 0 };
    std::atomic<int> blocks{ 0 };

    std::thread audio([&] {
        std::vector<double> x = sine(440.0, 44100.0, 256), y(256);
        // The scope opens after the vectors exist and is read on this same thread, so it measures
        // the block loop alone.
        AllocationCounter::Scope scope;
        while (running.load())
        {
            exchange.processBlock(x.data(), y.data(), 256);
            // A sample that is not finite ends the whole process at once instead of recording a
            // failed expectation.
            for (double v : y)
                if (!std::isfinite(v))
                    std::abort();
            blocks.fetch_add(1);
        }
        audioAllocations = scope.count();
    });

    const int sizes[3][3] = { { 1024, 128, 4 }, { 2048, 256, 4 }, { 4096, 1024, 1 } };
    for (int i = 0; i < 60; ++i)
    {
        const auto& s = sizes[i % 3];
        exchange.rebuild(s[0], s[1], s[2], 44100.0f, 256);
        for (int r = 0; r < 20; ++r)
            exchange.setPitchRatio(0.5 + 0.025 * r);
        // Every tenth round waits until the audio thread has taken the rebuild. The other rounds
        // go straight on, so a new rebuild may replace one that is still waiting.
        if (i % 10 == 0)
            while (exchange.isWaiting() && running.load())
                std::this_thread::yield();
    }
    exchange.setPitchRatio(0.6);
    // One block may already be under way when the ratio is set. If seen is 10, block 11 can have
    // begun with the old ratio, but block 12 begins after the change, so two more blocks are
    // needed.
    const int seen = blocks.load();
    while (blocks.load() < seen + 2)
        std::this_thread::yield();
    // The flag must fall before join(), or the audio loop would never end. The checks read
    // current() after the join, when no block can be running.
    running = false;
    audio.join();

    EXPECT_EQ(audioAllocations.load(), 0);
    EXPECT_EQ(exchange.current().pitchRatio.load(), 0.6);
    EXPECT_EQ(exchange.current().getFrameSize(), 4096); // the last rebuild (sizes[59 % 3])
}
