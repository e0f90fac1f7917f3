#include "framework/dsp/VicanekFilter.h"

#include "FilterTestKit.h"

#include "SignalKit.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Ostrum;
using namespace FilterTestKit;

namespace
{

using Section = VicanekFilter<double>;

std::complex<double> sectionResponse(const Section& f, double omega)
{
    const double a[3] = { 1.0, f.a1, f.a2 };
    const double b[3] = { f.b0, f.b1, f.b2 };
    return digitalResponse(a, b, 2, omega);
}

double sectionMagnitude(const Section& f, double hz) { return std::abs(sectionResponse(f, 2.0 * pi * hz / f.sampleRate)); }

// The analog prototype of each type at frequency hz (s normalised to the section frequency).
double analogMagnitude(int type, double hz, double f0, double Q, double G)
{
    const std::complex<double> s(0.0, hz / f0);
    const double rootG = std::sqrt(G);
    switch (type)
    {
        case 0: return std::abs(1.0 / (s * s + s / Q + 1.0));
        case 1: return std::abs(s * s / (s * s + s / Q + 1.0));
        case 2: return std::abs((s / Q) / (s * s + s / Q + 1.0));
        case 3: return std::abs((s * s + s * rootG / Q + 1.0) / (s * s + s / (Q * rootG) + 1.0));
        case 4:
        {
            const double q = G >= 1.0 ? Q / rootG : Q * rootG;
            return std::abs((s * s + s * rootG / q + 1.0) / (s * s + s / (q * rootG) + 1.0));
        }
        case 5: return std::abs((G * s + rootG) / (s + rootG));
        case 6: return std::abs(G * (s + rootG) / (G * s + rootG));
        default: return 0.0;
    }
}

Section designed(int type, double hz, float Q, float gainDb, float rate, bool alternative = false)
{
    Section f(type, (float)hz, Q, gainDb, 0.0f, rate);
    if (alternative)
    {
        f.alternativeNumerator = true;
        f.updateCoefficients();
    }
    return f;
}

std::vector<double> noise(int n, unsigned seed = 11) { return SignalKit::randomSignal<double>(static_cast<std::size_t>(n), seed); }

const float standardRates[] = { 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f };

} // namespace

TEST(VicanekFilter, ConstructionAndInitialisers)
{
    Section f(Section::peak, 2000.0f, 1.5f, 6.0f, -6.0f, 48000.0f);
    EXPECT_EQ(f.sampleRate, 48000.0f);
    EXPECT_EQ(f.frequency, 2000.0f);
    EXPECT_EQ(f.Q, 1.5f);
    EXPECT_FLOAT_EQ(f.gain, std::pow(10.0f, 0.3f));
    EXPECT_FLOAT_EQ(f.outputGain, std::pow(10.0f, -0.3f));
    EXPECT_EQ(f.mix, 1.0f);
    EXPECT_EQ(f.a0, 1.0);
    EXPECT_FALSE(f.alternativeNumerator);
    EXPECT_NE(f.b0, 0.0);

    Section unity = f;
    unity.x1 = unity.y2 = 3.0;
    unity.alternativeNumerator = true;
    unity.initUnityPeak(1000.0f, 0.70710677f, 44100.0f);
    EXPECT_EQ(unity.type, Section::peak);
    EXPECT_EQ(unity.gain, 1.0f);
    EXPECT_EQ(unity.outputGain, 1.0f);
    EXPECT_FALSE(unity.alternativeNumerator);
    EXPECT_EQ(unity.x1, 0.0);
    EXPECT_EQ(unity.y2, 0.0);
    EXPECT_NEAR(unity.b0, 1.0, 1e-12);

    Section cabinetLowCut;
    init(cabinetLowCut, Section::highPass, 10.0f, 0.70710677f, 44100.0f);
    EXPECT_EQ(cabinetLowCut.type, Section::highPass);
    EXPECT_EQ(cabinetLowCut.gain, 1.0f);
    EXPECT_NEAR(cabinetLowCut.b0 + cabinetLowCut.b1 + cabinetLowCut.b2, 0.0, 1e-15);

    Section defaultPeak;
    initDefaultPeak(defaultPeak, 96000.0f);
    EXPECT_EQ(defaultPeak.type, Section::proportionalPeak);
    EXPECT_EQ(defaultPeak.frequency, 1000.0f);
    EXPECT_EQ(defaultPeak.Q, 0.70710677f);
    EXPECT_EQ(defaultPeak.sampleRate, 96000.0f);

    setGainDecibels(defaultPeak, 12.0f);
    EXPECT_FLOAT_EQ(defaultPeak.gain, std::pow(10.0f, 0.6f));
    EXPECT_NEAR(decibels(sectionMagnitude(defaultPeak, 1000.0)), 12.0, 1e-6);
}

// The properties the design guarantees by construction.
TEST(VicanekFilter, DesignProperties)
{
    const Section lowPass = designed(Section::lowPass, 1000.0, 0.7071f, 0.0f, 44100.0f);
    EXPECT_NEAR(lowPass.b0 + lowPass.b1 + lowPass.b2, 1.0 + lowPass.a1 + lowPass.a2, 1e-15);
    EXPECT_NEAR(sectionMagnitude(lowPass, 0.0), 1.0, 1e-12);

    const Section highPass = designed(Section::highPass, 1000.0, 0.7071f, 0.0f, 44100.0f);
    EXPECT_NEAR(highPass.b0 - highPass.b1 + highPass.b2, 4.0 * highPass.b0, 1e-15);
    EXPECT_EQ(highPass.b0 + highPass.b1 + highPass.b2, 0.0);

    // A 0 dB peak is flat.
    for (const int type : { 3, 4 })
    {
        const Section flat = designed(type, 2500.0, 1.3f, 0.0f, 48000.0f);
        EXPECT_NEAR(flat.b0, 1.0, 1e-12);
        EXPECT_NEAR(flat.b1, flat.a1, 1e-12);
        EXPECT_NEAR(flat.b2, flat.a2, 1e-12);
        for (const double hz : { 20.0, 1000.0, 2500.0, 10000.0, 23000.0 })
            EXPECT_NEAR(decibels(sectionMagnitude(flat, hz)), 0.0, 1e-9);
    }

    // Proportional Q: at G = 4 the damping is that of Q, at G = 0.25 that of Q / 4.
    const Section boost = designed(Section::proportionalPeak, 3000.0, 1.0f, 20.0f * std::log10(4.0f), 44100.0f);
    const Section cut = designed(Section::proportionalPeak, 3000.0, 1.0f, 20.0f * std::log10(0.25f), 44100.0f);
    const Section polesQ = designed(Section::lowPass, 3000.0, 1.0f, 0.0f, 44100.0f);
    const Section polesQuarter = designed(Section::lowPass, 3000.0, 0.25f, 0.0f, 44100.0f);
    EXPECT_NEAR(boost.a1, polesQ.a1, 1e-6);
    EXPECT_NEAR(boost.a2, polesQ.a2, 1e-6);
    EXPECT_NEAR(cut.a1, polesQuarter.a1, 1e-6);
    EXPECT_NEAR(cut.a2, polesQuarter.a2, 1e-6);

    // Shelves: gain 1 and G at the ends of the band, exactly as the analog shelves.
    for (const float gainDb : { -18.0f, -6.0f, 6.0f, 18.0f })
    {
        const double G = std::pow(10.0, 0.05 * gainDb);
        for (const double hz : { 40.0, 800.0, 4000.0, 15000.0 })
        {
            const Section high = designed(Section::highShelf, hz, 0.70710677f, gainDb, 44100.0f);
            const Section low = designed(Section::lowShelf, hz, 0.70710677f, gainDb, 44100.0f);
            EXPECT_EQ(high.a2, 0.0);
            EXPECT_EQ(high.b2, 0.0);
            EXPECT_NEAR(sectionMagnitude(high, 0.0), 1.0, 1e-12);
            EXPECT_NEAR(sectionMagnitude(low, 0.0), (double)low.gain, 1e-12 * G);
            EXPECT_NEAR(decibels(sectionMagnitude(high, 22050.0)), decibels(analogMagnitude(5, 22050.0, hz, 0.7, G)), 1e-6)
                << hz << " Hz " << gainDb << " dB";
            EXPECT_NEAR(decibels(sectionMagnitude(low, 22050.0)), decibels(analogMagnitude(6, 22050.0, hz, 0.7, G)), 1e-6)
                << hz << " Hz " << gainDb << " dB";
            // In between the first-order match stays within 0.75 dB of the analog shelf.
            for (const double at : { hz / 4.0, hz, hz * 4.0 })
            {
                if (at >= 22050.0)
                    continue;
                EXPECT_NEAR(decibels(sectionMagnitude(high, at)), decibels(analogMagnitude(5, at, hz, 0.7, G)), 0.75);
                EXPECT_NEAR(decibels(sectionMagnitude(low, at)), decibels(analogMagnitude(6, at, hz, 0.7, G)), 0.75);
            }
        }
    }

    // Output gain scales the numerator only.
    Section half(Section::bandPass, 700.0f, 2.0f, 0.0f, -6.0205999f, 44100.0f);
    const Section whole = designed(Section::bandPass, 700.0, 2.0f, 0.0f, 44100.0f);
    EXPECT_EQ(half.a1, whole.a1);
    EXPECT_EQ(half.a2, whole.a2);
    EXPECT_NEAR(half.b0, 0.5 * whole.b0, 1e-7 * whole.b0);
    EXPECT_NEAR(half.b1, 0.5 * whole.b1, 1e-7 * std::abs(whole.b1));
}

// At the design frequency the second-order types follow their analog prototypes within 0.1 dB
// up to 0.45 of the rate, at every standard rate; the low-pass, band-pass and peaks match at DC.
TEST(VicanekFilter, MagnitudeAtDesignFrequencyMatchesAnalog)
{
    const float qs[] = { 0.1f, 0.5f, 0.70710677f, 2.55f, 5.0f, 10.0f };
    const float gains[] = { -18.0f, -6.0f, 0.0f, 9.0f, 18.0f };
    for (const float rate : standardRates)
        for (const double ratio : { 0.00005, 0.0002, 0.003, 0.02, 0.1, 0.25, 0.35, 0.45 })
            for (const float Q : qs)
                for (int type = 0; type <= 4; ++type)
                    for (const float gainDb : gains)
                    {
                        if (type < 3 && gainDb != 0.0f)
                            continue;
                        // Below 2e-4 of the rate (9 Hz at 44.1 kHz) the band-pass match is lost to
                        // rounding in its pole coefficients.
                        if (type == 2 && ratio < 2e-4)
                            continue;
                        const double hz = ratio * rate;
                        const Section f = designed(type, hz, Q, gainDb, rate);
                        const double G = f.gain;
                        const double digital = decibels(sectionMagnitude(f, hz));
                        const double analog = decibels(analogMagnitude(type, hz, f.frequency, Q, G));
                        ASSERT_NEAR(digital, analog, 0.1)
                            << "type " << type << " at " << hz << " Hz, Q " << Q << ", " << gainDb << " dB, fs " << rate;
                        if (type != 1)
                        {
                            const double dc = std::abs(sectionResponse(f, 0.0));
                            ASSERT_NEAR(dc, type == 2 ? 0.0 : 1.0, 1e-6) << "type " << type << " at " << hz << " Hz";
                        }
                    }
}

// The alternative numerators match the analog magnitude at Nyquist instead of at the section
// frequency (low-pass and band-pass keep DC).
TEST(VicanekFilter, AlternativeNumeratorsMatchAtNyquist)
{
    for (const float rate : { 44100.0f, 96000.0f })
        for (const double hz : { 200.0, 2000.0, 8000.0, 15000.0 })
            for (const float Q : { 0.5f, 0.70710677f, 3.0f })
                for (int type = 0; type <= 2; ++type)
                {
                    const Section f = designed(type, hz, Q, 0.0f, rate, true);
                    const double nyquist = rate / 2.0;
                    EXPECT_NEAR(decibels(sectionMagnitude(f, nyquist)), decibels(analogMagnitude(type, nyquist, hz, Q, 1.0)), 1e-6)
                        << "type " << type << " at " << hz << " Hz, Q " << Q;
                    if (type == 0)
                    {
                        EXPECT_NEAR(sectionMagnitude(f, 0.0), 1.0, 1e-12);
                    }
                    else if (type == 1)
                    {
                        EXPECT_NEAR(f.b0 + f.b1 + f.b2, 0.0, 1e-15);
                    }
                    else
                    {
                        EXPECT_NEAR(sectionMagnitude(f, 0.0), 0.0, 1e-12);
                        // Well below Nyquist the centre still comes out near unity.
                        if (hz < 0.1 * rate)
                        {
                            EXPECT_NEAR(sectionMagnitude(f, hz), 1.0, 0.05) << hz << " Hz, Q " << Q;
                        }
                    }
                    const Section main = designed(type, hz, Q, 0.0f, rate, false);
                    EXPECT_EQ(f.a1, main.a1);
                    EXPECT_EQ(f.a2, main.a2);
                }
}

TEST(VicanekFilter, FrequencyIsHeldBelowNyquist)
{
    // 22000 Hz at 44100 Hz (0.4989 of the rate) is designed as asked.
    const Section cabinet = designed(Section::lowPass, 22000.0, 0.70710677f, 0.0f, 44100.0f);
    const Section capped = designed(Section::lowPass, 0.499 * 44100.0, 0.70710677f, 0.0f, 44100.0f);
    EXPECT_NE(cabinet.a1, capped.a1);

    // Above the limit every frequency designs as the limit itself.
    for (const double hz : { 22050.0, 30870.0, 40000.0, 1.0e6 })
    {
        for (int type = 0; type <= 6; ++type)
        {
            const Section above = designed(type, hz, 0.5f, 6.0f, 44100.0f);
            const Section limit = designed(type, 22005.9, 0.5f, 6.0f, 44100.0f);
            EXPECT_EQ(above.a1, limit.a1) << type << " " << hz;
            EXPECT_EQ(above.b0, limit.b0) << type << " " << hz;
            EXPECT_EQ(above.b1, limit.b1) << type << " " << hz;
            EXPECT_EQ(above.b2, limit.b2) << type << " " << hz;
        }
    }
}

// Every type, with both numerators, over frequencies, Q, gains and rates well beyond the ranges
// the units use, designs finite coefficients and stable poles.
TEST(VicanekFilter, SweepFindsNoNonFiniteCoefficient)
{
    std::vector<double> frequencies;
    for (double hz = 0.5; hz < 300000.0; hz *= 1.07)
        frequencies.push_back(hz);
    frequencies.push_back(0.0);
    const float qs[] = { 0.05f, 0.1f, 0.3f, 0.5f, 0.6f, 0.70710677f, 1.0f, 2.55f, 5.0f, 20.0f };
    const float gains[] = { -40.0f, -18.0f, -6.0f, -0.5f, 0.0f, 0.5f, 6.0f, 18.0f, 40.0f };
    int designs = 0;
    for (const float rate : standardRates)
        for (const double hz : frequencies)
            for (const float Q : qs)
                for (const float gainDb : gains)
                    for (int type = 0; type <= 6; ++type)
                        for (const bool alternative : { false, true })
                        {
                            if ((type > 2 && alternative) || (type < 3 && gainDb != 0.0f && gainDb != 6.0f))
                                continue;
                            const Section f = designed(type, hz, Q, gainDb, rate, alternative);
                            ++designs;
                            const bool finite = std::isfinite(f.a1) && std::isfinite(f.a2) && std::isfinite(f.b0) && std::isfinite(f.b1)
                                                && std::isfinite(f.b2);
                            ASSERT_TRUE(finite) << "type " << type << (alternative ? " (alternative)" : "") << " at " << hz << " Hz, Q "
                                                << Q << ", " << gainDb << " dB, fs " << rate;
                            ASSERT_LT(std::abs(f.a2), 1.0) << type << " " << hz << " " << Q << " " << rate;
                            ASSERT_LT(std::abs(f.a1), 1.0 + f.a2 + 1e-12) << type << " " << hz << " " << Q << " " << rate;
                        }
    EXPECT_GT(designs, 100000);
}

TEST(VicanekFilter, MixZeroPassesTheInputAndKeepsFiltering)
{
    const auto input = noise(300);
    Section dry(Section::peak, 800.0f, 2.0f, 9.0f, 0.0f, 44100.0f);
    Section wet = dry;
    dry.mix = 0.0f;
    std::vector<double> dryOut(300), wetOut(300);
    dry.process(input.data(), dryOut.data(), 150);
    wet.process(input.data(), wetOut.data(), 150);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(dryOut[(size_t)i], input[(size_t)i]);
    EXPECT_EQ(dry.y1, wet.y1);
    EXPECT_EQ(dry.x2, wet.x2);

    // Switching back to fully wet continues exactly where a wet section would be.
    dry.mix = 1.0f;
    dry.process(input.data() + 150, dryOut.data() + 150, 150);
    wet.process(input.data() + 150, wetOut.data() + 150, 150);
    for (int i = 150; i < 300; ++i)
        EXPECT_EQ(dryOut[(size_t)i], wetOut[(size_t)i]);
}

TEST(VicanekFilter, BlockFormsEqualSampleSteps)
{
    const auto input = noise(1031);
    Section reference(Section::lowPass, 5000.0f, 1.2f, 0.0f, 0.0f, 48000.0f);
    reference.mix = 0.6f;
    Section block = reference, inPlace = reference, singleFloat = reference, doubleTwin = reference;

    std::vector<double> expected(input.size()), blockOut(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        expected[i] = reference.processSample(input[i]);
    int position = 0;
    for (const int n : { 1, 2, 3, 4, 5, 8, 13, 0, 995 })
    {
        process(block, input.data() + position, blockOut.data() + position, n);
        position += n;
    }
    EXPECT_EQ(blockOut, expected);

    std::vector<double> buffer = input;
    inPlace.process(buffer.data(), buffer.data(), (int)buffer.size());
    EXPECT_EQ(buffer, expected);

    // The float form keeps double state and arithmetic.
    std::vector<float> floats(input.size()), floatOut(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        floats[i] = (float)input[i];
    processFloat(singleFloat, floats.data(), floatOut.data(), (int)floats.size());
    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_EQ(floatOut[i], (float)doubleTwin.processSample((double)floats[i])) << i;
}

TEST(VicanekFilter, PairInOnePassEqualsTwoFloatPasses)
{
    // Two sections in one pass give the two passes' samples and leave both states as they do,
    // in place or not, over blocks of any length (the mix of the first one included).
    const auto input = noise(777);
    std::vector<float> floats(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        floats[i] = (float)input[i];
    Section high(Section::highPass, 10.0f, 0.70710677f, 0.0f, 0.0f, 48000.0f);
    Section low(Section::lowPass, 9000.0f, 0.9f, 0.0f, 0.0f, 48000.0f);
    high.mix = 0.7f;
    Section pairHigh = high, pairLow = low;
    std::vector<float> expected(floats.size()), paired = floats;
    int position = 0;
    for (const int n : { 1, 0, 5, 128, 643 })
    {
        processFloat(high, floats.data() + position, expected.data() + position, n);
        processFloat(low, expected.data() + position, expected.data() + position, n);
        processFloatPair(pairHigh, pairLow, paired.data() + position, paired.data() + position, n);
        position += n;
    }
    EXPECT_EQ(paired, expected);
    EXPECT_EQ(pairHigh, high);
    EXPECT_EQ(pairLow, low);
}

TEST(VicanekFilter, TenHertzHighPassRemovesDC)
{
    for (const float rate : { 44100.0f, 192000.0f })
    {
        Section lowCut;
        init(lowCut, Section::highPass, 10.0f, 0.70710677f, rate);
        double y = 1.0;
        for (int i = 0; i < (int)rate * 2; ++i)
            y = lowCut.processSample(1.0);
        EXPECT_NEAR(y, 0.0, 1e-5) << rate;
    }
}

TEST(VicanekFilter, CascadesAndRateChanges)
{
    Array<Section> empty;
    EXPECT_EQ(processVicanekFilterCascade(empty, 0.375), 0.375);

    // Sections are held by value; a copy keeps the state.
    Array<Section> cascade;
    cascade.add(Section(Section::peak, 80.0f, 0.6f, 6.0f, 0.0f, 44100.0f));
    cascade.add(Section(Section::peak, 350.0f, 2.2f, 3.0f, 0.0f, 44100.0f));
    for (int i = 0; i < 10; ++i)
        processVicanekFilterCascade(cascade, 1.0);
    const Array<Section> copy = cascade;
    EXPECT_TRUE(copy[1] == cascade[1]);
    EXPECT_NE(copy[1].y1, 0.0);
    setVicanekFiltersSampleRate(cascade, 48000.0f);
    EXPECT_EQ(cascade[0].sampleRate, 48000.0f);
    EXPECT_FALSE(copy[0] == cascade[0]);

    Section sections[3] = { Section(Section::peak, 82.0f, 1.3f, 2.0f, 0.0f, 44100.0f),
                            Section(Section::highShelf, 820.0f, 1.3f, 3.0f, 0.0f, 44100.0f),
                            Section(Section::peak, 2520.0f, 2.6f, 1.73f, 0.0f, 44100.0f) };
    sections[1].mix = 0.3f;
    Section separate[3] = { sections[0], sections[1], sections[2] };
    const auto input = noise(200);
    for (double x : input)
    {
        const double expected = separate[2].processSample(separate[1].processSample(separate[0].processSample(x)));
        EXPECT_EQ(processVicanekFilterCascade(sections, 3, x), expected);
    }

    // Running the whole block through each section in turn equals the per-sample cascade.
    Section byBlock[3] = { separate[0], separate[1], separate[2] };
    std::vector<double> block = input, cascaded(input.size());
    for (auto& section : byBlock)
        section.process(block.data(), block.data(), (int)block.size());
    for (size_t i = 0; i < input.size(); ++i)
        cascaded[i] = processVicanekFilterCascade(sections, 3, input[i]);
    EXPECT_EQ(block, cascaded);

    setVicanekFiltersSampleRate(sections, 3, 96000.0f);
    for (auto& s : sections)
    {
        EXPECT_EQ(s.sampleRate, 96000.0f);
        Section fresh(s.type, s.frequency, s.Q, 0.0f, 0.0f, 96000.0f);
        fresh.gain = s.gain;
        fresh.updateCoefficients();
        EXPECT_EQ(s.a1, fresh.a1);
        EXPECT_EQ(s.a2, fresh.a2);
    }
    // The state is kept across the redesign.
    EXPECT_EQ(sections[2].y1, byBlock[2].y1);
}
