#include "Source/effects/GuitarTuner.h"

#include "UnitTestKit.h"
#include "dsp/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace Ostrum;

namespace
{

constexpr double pi = UnitTestKit::pi;
constexpr float rates[] = { 44100.0f, 48000.0f, 96000.0f, 176400.0f, 192000.0f };

std::unique_ptr<GuitarTuner> makeTuner(float rate)
{
    auto tuner = std::make_unique<GuitarTuner>(String::fromUTF8("Tuner"), 44100.0f);
    tuner->setSampleRate(rate);
    tuner->setBlockSize(512);
    return tuner;
}

std::vector<double> sine(double frequency, double rate, std::size_t n, double amplitude = 0.5)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::sin(2.0 * pi * frequency * static_cast<double>(i) / rate);
    return x;
}

// A plucked string: twelve exact harmonics with the spectrum of a string plucked at a fifth of
// its length, the higher ones dying faster, after a short burst of noise.
std::vector<double> pluckedString(double frequency, double rate, std::size_t n)
{
    std::vector<double> x(n, 0.0);
    const std::vector<double> noise = SignalKit::randomSignal<double>(static_cast<std::size_t>(0.005 * rate), 9);
    for (std::size_t i = 0; i < noise.size() && i < n; ++i)
        x[i] = 0.2 * noise[i] * (1.0 - static_cast<double>(i) / static_cast<double>(noise.size()));
    for (int k = 1; k <= 12; ++k)
    {
        const double amplitude = 0.4 * std::sin(pi * k * 0.2) / (k * k);
        const double decay = 1.5 + 0.8 * k; // per second
        const double phase = 0.7 * k;
        for (std::size_t i = 0; i < n; ++i)
        {
            const double t = static_cast<double>(i) / rate;
            x[i] += amplitude * std::exp(-decay * t) * std::sin(2.0 * pi * k * frequency * t + phase);
        }
    }
    return x;
}

double cents(double measured, double truth) { return 1200.0 * std::log2(measured / truth); }

} // namespace

TEST(GuitarTunerTest, NoteTableAtTheDefaultCalibration)
{
    auto unit = makeTuner(48000.0f);
    const Tuner<double>& t = unit->getTuner();
    const struct
    {
        int index;
        const char* name;
    } names[] = {
        { 0, "A0" }, { 1, "A0#" }, { 2, "B0" }, { 3, "C1" }, { 4, "C1#" }, { 7, "E1" }, { 48, "A4" }, { 86, "B7" }, { 87, "C8" }
    };
    for (const auto& n : names)
        EXPECT_EQ(t.getRange(n.index).name->toStdString(), n.name) << n.index;

    EXPECT_NEAR(t.getRange(0).frequency, 13.75, 1e-4);
    EXPECT_NEAR(t.getRange(0).bounds.start, 13.3586, 1e-4);
    EXPECT_NEAR(t.getRange(0).bounds.end, 14.1529, 1e-4);
    EXPECT_NEAR(t.getRange(48).frequency, 220.0, 1e-3);
    EXPECT_NEAR(t.getRange(87).frequency, 2093.004, 1e-3);
    EXPECT_NEAR(t.getRange(87).bounds.end, 2154.334, 1e-3);
    for (int i = 1; i < Tuner<double>::noteCount; ++i)
        ASSERT_EQ(t.getRange(i).bounds.start, t.getRange(i - 1).bounds.end) << "the ranges tile the table at " << i;
    EXPECT_NEAR(unit->getDisplayedCalibration(), 440.0, 1e-3);
}

TEST(GuitarTunerTest, NoteIndicesAtEdgesAndOutside)
{
    auto unit = makeTuner(48000.0f);
    const Tuner<double>& t = unit->getTuner();
    // The smallest single-precision frequency at or above note i's lower edge.
    const auto lo = [&](int i) {
        const double edge = t.getRange(i).bounds.start.load();
        const float f = static_cast<float>(edge);
        return static_cast<double>(f) < edge ? std::nextafter(f, 1e9f) : f;
    };
    const struct
    {
        const char* what;
        float frequency;
        int index;
    } cases[] = {
        { "an edge goes to the higher note", lo(20), 20 },
        { "just below an edge", std::nextafter(lo(20), 0.0f), 19 },
        { "the first edge", lo(0), 0 },
        { "below the table", 5.0f, 0 },
        { "the last upper edge", static_cast<float>(t.getRange(87).bounds.end) * 1.0001f, 87 },
        { "far above", 20000.0f, 87 },
        { "not a number", std::numeric_limits<float>::quiet_NaN(), 0 },
        { "220 Hz", 220.0f, 48 },
        { "440 Hz", 440.0f, 60 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.getNoteIndex(c.frequency), c.index) << c.what;
    const double exactEdge = t.getRange(20).bounds.start;
    EXPECT_TRUE(t.getRange(20).bounds.contains(exactEdge)) << "a range holds its lower edge";
    EXPECT_FALSE(t.getRange(19).bounds.contains(exactEdge)) << "and not its upper edge";
    EXPECT_EQ(t.getNoteIndex(220.0f) % 12, 0) << "pitch class A";
    EXPECT_EQ(t.getNoteIndex(440.0f) % 12, 0);

    // At 432 Hz every edge moves by 432 / 440.
    const float edge = lo(30);
    unit->setParameterReal(GuitarTuner::calibrationFrequencyParameter, 432.0f);
    unit->processMono(std::vector<double>(16, 0.0).data(), std::vector<double>(16).data(), 16);
    EXPECT_NEAR(unit->getDisplayedCalibration(), 432.0, 1e-3);
    const float moved = edge * (432.0f / 440.0f);
    EXPECT_NEAR(t.getRange(30).bounds.start, moved, 1e-3 * moved);
    EXPECT_EQ(t.getNoteIndex(moved * 1.001f), 30);
    EXPECT_EQ(t.getNoteIndex(moved * 0.999f), 29);
    EXPECT_EQ(t.getNoteIndex(432.0f * 0.5f) % 12, 0);
}

TEST(GuitarTunerTest, DetectsLowAndHighStringsAtEveryRate)
{
    const struct
    {
        const char* what;
        double frequency;
        bool plucked;
    } notes[] = {
        { "E1", 41.2034, false },  { "E2", 82.4069, false },        { "A2", 110.0, false },
        { "E4", 329.6276, false }, { "plucked E2", 82.4069, true }, { "plucked A2", 110.0, true },
    };
    for (float rate : rates)
        for (const auto& n : notes)
        {
            auto unit = makeTuner(rate);
            const std::size_t length = static_cast<std::size_t>(0.4 * rate);
            const std::vector<double> in = n.plucked ? pluckedString(n.frequency, rate, length) : sine(n.frequency, rate, length);
            UnitTestKit::processMono(*unit, in);
            EXPECT_NEAR(cents(unit->getDetectedFrequency(), n.frequency), 0.0, 1.0) << n.what << " at " << rate << " Hz";

            // The position in the note: a sine at the note's own centre sits in the middle.
            if (!n.plucked)
            {
                const Tuner<double>& t = unit->getTuner();
                const int index = t.getNoteIndex(static_cast<float>(unit->getDetectedFrequency()));
                auto centred = makeTuner(rate);
                UnitTestKit::processMono(*centred, sine(t.getRange(index).frequency, rate, length));
                EXPECT_NEAR(centred->getTuner().getPositionInNote(), 0.5, 0.01) << n.what << " at " << rate << " Hz";
            }
        }
}

TEST(GuitarTunerTest, NothingDetectedGivesNoteZeroAndPositionZero)
{
    const std::vector<double> silence(20000, 0.0);
    std::vector<double> broken = sine(110.0, 48000.0, 20000);
    broken[15000] = std::numeric_limits<double>::quiet_NaN();
    broken[16000] = std::numeric_limits<double>::infinity();
    for (const std::vector<double>* input : { &silence, static_cast<const std::vector<double>*>(&broken) })
    {
        auto unit = makeTuner(48000.0f);
        EXPECT_EQ(unit->getTuner().getPositionInNote(), 0.0) << "before any analysis";
        UnitTestKit::processMono(*unit, *input);
        EXPECT_EQ(unit->getDetectedFrequency(), 0.0);
        EXPECT_EQ(unit->getTuner().getNoteIndex(static_cast<float>(unit->getDetectedFrequency())), 0);
        EXPECT_EQ(unit->getTuner().getPositionInNote(), 0.0);
    }
}

TEST(GuitarTunerTest, TheFirstResultAfterOneWindowThenOnePerHop)
{
    const struct
    {
        float rate;
        int window;
        int hop;
    } cases[] = { { 44100.0f, 4096, 1024 }, { 96000.0f, 8192, 2048 }, { 192000.0f, 16384, 4096 } };
    for (const auto& c : cases)
    {
        auto unit = makeTuner(c.rate);
        EXPECT_EQ(unit->getTuner().getWindowLength(), c.window);
        std::vector<double> in = sine(100.0, c.rate, static_cast<std::size_t>(c.window + 3 * c.hop));
        for (std::size_t i = static_cast<std::size_t>(c.window); i < in.size(); ++i)
            in[i] = 0.5 * std::sin(2.0 * pi * 300.0 * static_cast<double>(i) / c.rate); // a new note after the window
        std::vector<double> out(in.size());
        double previous = 0.0;
        int changes = 0;
        for (std::size_t i = 0; i < in.size(); i += 37) // blocks of any length
        {
            const int n = static_cast<int>(std::min<std::size_t>(37, in.size() - i));
            for (int j = 0; j < n; ++j)
            {
                unit->processMono(in.data() + i + static_cast<std::size_t>(j), out.data() + i + static_cast<std::size_t>(j), 1);
                const double now = unit->getTuner().getLatestResult();
                const std::size_t taken = i + static_cast<std::size_t>(j) + 1;
                if (now != previous)
                {
                    EXPECT_EQ((taken - static_cast<std::size_t>(c.window)) % static_cast<std::size_t>(c.hop), 0u)
                        << "a result changed after " << taken << " samples at " << c.rate;
                    ++changes;
                }
                if (taken < static_cast<std::size_t>(c.window))
                {
                    ASSERT_EQ(now, 0.0) << taken;
                }
                previous = now;
            }
        }
        EXPECT_GE(changes, 3) << c.rate;
        EXPECT_EQ(out, in) << "the audio passes unchanged";

        unit->reset();
        EXPECT_EQ(unit->getTuner().getLatestResult(), 0.0);
        UnitTestKit::processMono(*unit, std::vector<double>(static_cast<std::size_t>(c.window - 1), 0.25));
        EXPECT_EQ(unit->getTuner().getLatestResult(), 0.0) << "a reset starts a new window";
    }
}

TEST(GuitarTunerTest, MuteSilencesButAnalysesStatusOffPassesWithoutAnalysing)
{
    const float rate = 48000.0f;
    const std::size_t length = 24000;
    const std::vector<double> low = sine(110.0, rate, length);
    const std::vector<double> high = sine(220.0, rate, length);
    const std::vector<double> zeros(length, 0.0);

    // Mono, muted.
    auto unit = makeTuner(rate);
    unit->setParameter(GuitarTuner::muteParameter, 1.0f);
    EXPECT_EQ(UnitTestKit::processMono(*unit, low), zeros);
    EXPECT_NEAR(cents(unit->getDetectedFrequency(), 110.0), 0.0, 1.0) << "muted, the analysis goes on";

    // Status off: the input passes and the result stays.
    unit->setParameter(GuitarTuner::statusParameter, 0.0f);
    unit->setParameterReal(GuitarTuner::calibrationFrequencyParameter, 415.0f);
    EXPECT_EQ(UnitTestKit::processMono(*unit, high), high);
    EXPECT_NEAR(cents(unit->getDetectedFrequency(), 110.0), 0.0, 1.0);
    EXPECT_NEAR(unit->getDisplayedCalibration(), 415.0, 1e-3) << "a calibration made while off reaches the display";
    unit->setParameter(GuitarTuner::statusParameter, 1.0f);
    EXPECT_EQ(UnitTestKit::processMono(*unit, high), zeros) << "on again with Mute still on: muted";
    EXPECT_NEAR(cents(unit->getDetectedFrequency(), 220.0), 0.0, 1.0);

    // Stereo: only the left channel is analysed, on and muted; mono-to-stereo analyses muted too.
    for (float mute : { 0.0f, 1.0f })
    {
        auto stereo = makeTuner(rate);
        stereo->setParameter(GuitarTuner::muteParameter, mute);
        std::vector<double> left(length), right(length);
        for (std::size_t k = 0; k < length; k += 512)
        {
            const int n = static_cast<int>(std::min<std::size_t>(512, length - k));
            stereo->processStereo(low.data() + k, high.data() + k, left.data() + k, right.data() + k, n);
        }
        EXPECT_NEAR(cents(stereo->getDetectedFrequency(), 110.0), 0.0, 1.0) << "mute " << mute;
        EXPECT_EQ(left, mute > 0.5f ? zeros : low);
        EXPECT_EQ(right, mute > 0.5f ? zeros : high);

        auto split = makeTuner(rate);
        split->setParameter(GuitarTuner::muteParameter, mute);
        for (std::size_t k = 0; k < length; k += 512)
        {
            const int n = static_cast<int>(std::min<std::size_t>(512, length - k));
            split->processMonoToStereo(high.data() + k, left.data() + k, right.data() + k, n);
        }
        EXPECT_NEAR(cents(split->getDetectedFrequency(), 220.0), 0.0, 1.0) << "mono to stereo, mute " << mute;
        EXPECT_EQ(right, left);
    }
}

TEST(GuitarTunerTest, TheNeedleSettlesAtItsSensitivity)
{
    for (float rate : { 48000.0f, 96000.0f })
    {
        auto unit = makeTuner(44100.0f);
        unit->setParameter(GuitarTuner::sensitivityParameter, 0.0f); // 200 Hz, then moved to the rate
        unit->setSampleRate(rate);
        const double w = 2.0 * pi / rate * 200.0;
        EXPECT_NEAR(unit->getNeedleCoefficient(), w / (w + 1.0), 1e-9) << "a rate change keeps the cut-off";

        unit->setParameter(GuitarTuner::sensitivityParameter, 0.5f); // the default, 500 Hz
        const Tuner<double>& t = unit->getTuner();
        UnitTestKit::processMono(*unit, sine(t.getRange(40).frequency * std::pow(2.0, 20.0 / 1200.0), rate, 24000)); // 20 cents sharp
        const double a = unit->getNeedleCoefficient();
        const double w500 = 2.0 * pi / rate * 500.0;
        EXPECT_NEAR(a, w500 / (w500 + 1.0), 1e-9);

        const double p = t.getPositionInNote();
        EXPECT_NEAR(p, 0.7, 0.01);
        // Within 1e-4 of the position after log(1e-4) / log(1 - a) refreshes.
        const int refreshes = static_cast<int>(std::ceil(std::log(1e-4) / std::log(1.0 - a)));
        double expected = 0.0;
        for (int refresh = 1; refresh <= refreshes; ++refresh)
        {
            expected = (1.0 - a) * expected + a * p;
            EXPECT_DOUBLE_EQ(unit->advanceNeedle(), expected) << refresh;
        }
        EXPECT_NEAR(unit->getNeedle(), p, 1e-4 * p) << "settled on the position after " << refreshes << " refreshes";
        EXPECT_FALSE(unit->getNeedle() >= 0.46 && unit->getNeedle() <= 0.54) << "20 cents sharp is out of tune";
        unit->reset();
        EXPECT_EQ(unit->getNeedle(), 0.0);
    }
}

TEST(GuitarTunerTest, ProcessingAndParameterChangesAllocateNothing)
{
    auto unit = makeTuner(192000.0f);
    std::vector<double> buffer = sine(82.4, 192000.0, 512);
    unit->processMono(buffer.data(), buffer.data(), 512);

    AllocationCounter::Scope scope;
    for (int block = 0; block < 200; ++block) // several analyses
    {
        if (block % 50 == 10)
            unit->setParameter(GuitarTuner::calibrationFrequencyParameter, 0.1f * static_cast<float>(block % 7));
        if (block % 50 == 20)
            unit->setParameter(GuitarTuner::muteParameter, block % 100 < 50 ? 1.0f : 0.0f);
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = 0.5 * std::sin(2.0 * pi * 82.4 * static_cast<double>(block * 512 + static_cast<int>(i)) / 192000.0);
        unit->processMono(buffer.data(), buffer.data(), 512);
    }
    EXPECT_EQ(scope.count(), 0);
}

TEST(GuitarTunerConcurrencyTest, TheDisplayReadsWhileTheAudioThreadAnalyses)
{
    auto unit = makeTuner(48000.0f);
    std::atomic<bool> done{ false };
    std::thread display([&] {
        int sum = 0;
        while (!done.load(std::memory_order_relaxed))
        {
            sum += unit->getTuner().getNoteIndex(static_cast<float>(unit->getDetectedFrequency()));
            unit->advanceNeedle();
            sum += static_cast<int>(unit->getDisplayedCalibration());
        }
        EXPECT_GE(sum, 0);
    });
    std::thread router([&] {
        for (int i = 0; i < 200; ++i)
        {
            unit->setParameter(GuitarTuner::calibrationFrequencyParameter, static_cast<float>(i % 11) / 10.0f);
            unit->setParameter(GuitarTuner::sensitivityParameter, static_cast<float>(i % 5) / 4.0f);
        }
    });
    const std::vector<double> in = sine(110.0, 48000.0, 256 * 200);
    std::vector<double> out(256);
    for (int block = 0; block < 200; ++block)
        unit->processMono(in.data() + block * 256, out.data(), 256);
    router.join();
    done.store(true);
    display.join();
    EXPECT_GT(unit->getDetectedFrequency(), 0.0);
}

TEST(GuitarTunerTest, DeferredAnalysisDetectsAsInlineAndTheAudioSideOnlyHandsOver)
{
    // A run of hops the analysing thread takes in time, then one longer than the tuner's pool of
    // hops, which starts the window afresh.
    const struct
    {
        float rate;
        int hopsPerTurn;
        bool exactAsInline;
    } cases[] = { { 44100.0f, 1, true }, { 192000.0f, 3, true }, { 192000.0f, 12, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.hopsPerTurn << " hops per turn");
        auto inlineUnit = makeTuner(c.rate);
        auto deferredUnit = makeTuner(c.rate);
        deferredUnit->setAnalysisDeferred(true);
        const int hop = deferredUnit->getTuner().getHop();
        const std::vector<double> in =
            pluckedString(110.0, c.rate, static_cast<std::size_t>(deferredUnit->getTuner().getWindowLength() + 24 * hop));
        std::vector<double> out(static_cast<std::size_t>(hop));
        long audioCalls = 0;
        for (std::size_t i = 0; i + static_cast<std::size_t>(hop) <= in.size(); i += static_cast<std::size_t>(hop))
        {
            UnitTestKit::processMono(*inlineUnit,
                                     std::vector<double>(in.begin() + static_cast<long>(i), in.begin() + static_cast<long>(i) + hop));
            {
                AllocationCounter::Scope scope;
                for (int k = 0; k < hop; k += 32)
                    deferredUnit->processMono(in.data() + i + static_cast<std::size_t>(k), out.data() + k, std::min(32, hop - k));
                audioCalls += scope.calls();
            }
            if ((i / static_cast<std::size_t>(hop) + 1) % static_cast<std::size_t>(c.hopsPerTurn) == 0)
            {
                deferredUnit->analysePending();
                if (c.exactAsInline)
                {
                    ASSERT_EQ(deferredUnit->getTuner().getLatestResult(), inlineUnit->getTuner().getLatestResult()) << i;
                }
            }
        }
        EXPECT_EQ(audioCalls, 0);
        deferredUnit->analysePending();
        EXPECT_NEAR(deferredUnit->getDetectedFrequency(), 110.0, 0.5);
    }
}
