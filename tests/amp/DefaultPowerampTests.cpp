#include "Source/amp/DefaultPoweramp.h"
#include "tests/amp/QuadsTestKit.h"
#include "tests/dsp/AllocationCounter.h"
#include "tests/dsp/PairTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace Ostrum;

namespace
{

std::vector<double> run(DefaultPoweramp& amp, std::vector<double> x)
{
    amp.process(x.data(), x.data(), (int)x.size());
    return x;
}

double maxAbs(const std::vector<double>& x, size_t from = 0)
{
    double m = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        m = std::max(m, std::abs(x[i]));
    return m;
}

// The owner's settle step after a rate change: 100 ms of zeros for each type, then the selection
// restored.
void settle(DefaultPoweramp& amp)
{
    const int selected = amp.getTube();
    std::vector<double> zeros((size_t)std::ceil(amp.getSampleRate() * 100.0 / 1000.0));
    for (int type = 0; type < 5; ++type)
    {
        amp.setTube(type);
        std::fill(zeros.begin(), zeros.end(), 0.0);
        amp.process(zeros.data(), zeros.data(), (int)zeros.size());
    }
    amp.setTube(selected);
}

} // namespace

// Each type but the EL84 starts at its quiescent difference and is silent from the first sample;
// the EL84 at bias -45 V sits at grid 0 V and starts with a step of about -1.78 that decays with
// the coupling's 10 Hz time constant.
TEST(DefaultPoweramp, SilentStartAndTheEL84Step)
{
    for (int type : { valveEL34, valve6L6, valveKT88, valveKT77 })
    {
        DefaultPoweramp amp(44100.0f);
        amp.setTube(type);
        EXPECT_LT(maxAbs(run(amp, std::vector<double>(4096, 0.0))), 1e-9) << type;
    }

    DefaultPoweramp amp(44100.0f);
    amp.setTube(valveEL84);
    const auto y = run(amp, std::vector<double>(4410, 0.0));
    EXPECT_NEAR(y[0], -1.78, 0.01);
    const double k = amp.getStage().getStages(valveEL84).getCouplingCoefficient();
    EXPECT_NEAR(y[4409] / y[0], std::pow(k, 4409.0), 1e-6);
}

TEST(DefaultPoweramp, ConstantInputDecaysToZero)
{
    for (int type = 0; type < 5; ++type)
    {
        DefaultPoweramp amp(48000.0f);
        amp.setTube(type);
        const auto y = run(amp, std::vector<double>(48000, 3.0));
        EXPECT_LT(std::abs(y.back()), 1e-3 * maxAbs(y)) << type;
    }
}

TEST(DefaultPoweramp, ParameterMappings)
{
    DefaultPoweramp amp(44100.0f);
    const struct
    {
        float v;
        double bias, level, slope, ms;
    } cases[] = { { 0.0f, -60.0, 0.1258925, 1.0, 44.0 }, { 0.5f, -45.0, 1.0, 1.0 / 1.125, 55.0 }, { 1.0f, -30.0, 7.943283, 0.8, 66.0 } };
    for (const auto& c : cases)
    {
        amp.setParameter(DefaultPoweramp::biasParameter, c.v);
        amp.setParameter(DefaultPoweramp::levelParameter, c.v);
        amp.setParameter(DefaultPoweramp::sagParameter, c.v);
        amp.process(nullptr, nullptr, 0); // the sag reaches the compressor at the next block
        EXPECT_DOUBLE_EQ(amp.getStage().getBias(), c.bias);
        EXPECT_NEAR(amp.getLevel(), c.level, 1e-6);
        EXPECT_DOUBLE_EQ(amp.getSag().getSlope(), c.slope);
        EXPECT_NEAR(amp.getSag().getAttackFollower().getTime(), c.ms, 1e-9);
        EXPECT_NEAR(amp.getSag().getReleaseFollower().getTime(), c.ms, 1e-9);
    }
    amp.setParameter(DefaultPoweramp::levelParameter, 0.5f);
    EXPECT_EQ(amp.getLevel(), 1.0);

    // Unknown indices and valve types are ignored.
    amp.setParameter(5, 0.0f);
    amp.setParameter(-1, 0.0f);
    EXPECT_EQ(amp.getLevel(), 1.0);
    EXPECT_FALSE(amp.getFilter().isActive());
    amp.setTube(valveKT88);
    amp.setTube(5);
    amp.setTube(-1);
    EXPECT_EQ(amp.getTube(), valveKT88);

    // Resonance and presence glide the filter.
    amp.setParameter(DefaultPoweramp::presenceParameter, 0.9f);
    EXPECT_EQ(amp.getFilter().getTarget(DefaultPowerFilter::presenceParameter), 0.9f);
    EXPECT_TRUE(amp.getFilter().isActive());
}

// With the sag at 0 the compressor changes nothing; at 1 it lowers loud passages.
TEST(DefaultPoweramp, SagLowersOnlyLoudPassages)
{
    std::vector<double> loud(44100);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = 60.0 * std::sin(2.0 * 3.141592653589793 * 110.0 * (double)i / 44100.0);

    DefaultPoweramp flat(44100.0f), sagging(44100.0f);
    sagging.setParameter(DefaultPoweramp::sagParameter, 1.0f);
    const auto a = run(flat, loud), b = run(sagging, loud);
    EXPECT_EQ(flat.getSag().getLastGain(), 1.0);
    EXPECT_LT(maxAbs(b, 22050), 0.8 * maxAbs(a, 22050));
}

// The amplifier steps its filter inside the valves' loop while the knobs rest, evaluates the curves
// four samples at a time (with AVX2) or one at a time, and runs its sag detector a piece behind
// the valves: the output is still that of its plain form (processPlain: the parts one after the
// other over each block, the valves and the compressor through their formulas for one sample), bit
// for bit, and so is the state each leaves. Blocks of single samples, of part groups and part
// pieces and of whole pieces; the sag at rest and at work; every type, a type change and a knob
// that glides (the filter's own pass while it redesigns) and comes to rest again; signals from
// quiet to far past the curves' ends.
struct PartsCase
{
    const char* name;
    int tube;
    float bias, sag;
    int block;
    double peak;
    bool glide = false, tubeChange = false;
};

void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.name; }

const PartsCase partsCases[] = {
    { "SagAtRestSingleSamples", valveEL34, 0.5f, 0.0f, 1, 300.0 },
    { "SagAtWorkSingleSamples", valve6L6, 0.5f, 0.7f, 1, 300.0, true },
    { "PartGroups", valveKT88, 0.2f, 0.7f, 7, 150.0, false, true },
    { "OnePieceAndOne", valveKT77, 0.8f, 1.0f, 65, 300.0, true },
    { "PartPieces", valveEL84, 0.5f, 0.7f, 100, 300.0, false, true },
    { "WholePieces", valveEL34, 0.0f, 0.0f, 512, 300.0, true },
    { "Whispers", valve6L6, 1.0f, 0.7f, 128, 0.01 },
    { "PastTheCurvesEnds", valveEL84, 1.0f, 0.4f, 128, 3000.0, true, true },
};

class DefaultPowerampParts : public testing::TestWithParam<QuadsTestKit::WithQuads<PartsCase>>
{
};

TEST_P(DefaultPowerampParts, MatchTheirPlainForm)
{
    const PartsCase& c = std::get<0>(GetParam());
    const bool quads = std::get<1>(GetParam());
    if (quads && !pushPullQuadsSupported())
        GTEST_SKIP() << "this processor has no AVX2";
    constexpr float rate = 192000.0f;
    DefaultPoweramp amp(rate), plain(rate);
    amp.getStage().setQuads(quads);
    for (DefaultPoweramp* each : { &amp, &plain })
    {
        each->setTube(c.tube);
        each->setParameter(DefaultPoweramp::biasParameter, c.bias);
        each->setParameter(DefaultPoweramp::sagParameter, c.sag);
        each->setParameter(DefaultPoweramp::levelParameter, 0.6f);
    }

    // Plate-voltage swings from quiet to far into the knee, a noisy edge on each cycle; long
    // enough for a glide to end and the filter to rest again.
    const size_t total = c.block == 1 ? 4000 : (size_t)c.block * (size_t)(9000 / c.block + 1);
    std::vector<double> x(total);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] =
            c.peak * std::sin(2.0 * 3.141592653589793 * 97.0 * (double)i / rate) * std::sin(3.141592653589793 * (double)i / (double)total)
            + (i % 50 == 0 ? 0.2 * c.peak : 0.0);
    // Then one more block of a constant, where a stale filter state would show.
    x.resize(x.size() + (size_t)c.block, 0.7 * c.peak);
    std::vector<double> got(x.size()), expected(x.size());
    bool glided = false;
    for (size_t at = 0, b = 0; at < x.size(); at += (size_t)c.block, ++b)
    {
        if (at >= total / 5 && !glided && c.glide)
        {
            amp.setParameter(DefaultPoweramp::presenceParameter, 0.9f);
            plain.setParameter(DefaultPoweramp::presenceParameter, 0.9f);
            glided = true;
        }
        if (c.tubeChange && b == 3)
        {
            amp.setTube((c.tube + 2) % valveTypeCount);
            plain.setTube((c.tube + 2) % valveTypeCount);
        }
        amp.process(x.data() + at, got.data() + at, c.block);
        plain.processPlain(x.data() + at, expected.data() + at, c.block);
    }
    EXPECT_FALSE(plain.getFilter().isActive()) << "the glide should end within the signal";
    ASSERT_TRUE(PairTestKit::sameBits(got, expected)) << "first differs at " << PairTestKit::firstDifference(got, expected);
    EXPECT_EQ(amp.getSag().getGainState(), plain.getSag().getGainState());
    for (int type = 0; type < valveTypeCount; ++type)
    {
        EXPECT_EQ(amp.getStage().getStages(type).getPreviousDifference(), plain.getStage().getStages(type).getPreviousDifference()) << type;
        EXPECT_EQ(amp.getStage().getStages(type).getPreviousOutput(), plain.getStage().getStages(type).getPreviousOutput()) << type;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DefaultPowerampParts, testing::Combine(testing::ValuesIn(partsCases), testing::Bool()),
                         QuadsTestKit::CaseName());

// Every type keeps its own coupling state: switching continues the newly selected pair where it
// stopped, and reset returns each to its construction state keeping the parameters.
TEST(DefaultPoweramp, EachTypeKeepsItsCouplingState)
{
    std::vector<double> x(2000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 20.0 * std::sin(0.01 * (double)i);

    DefaultPoweramp amp(44100.0f);
    amp.setTube(valveEL34);
    run(amp, x);
    const double el34Difference = amp.getStage().getStages(valveEL34).getPreviousDifference();
    const double el34Output = amp.getStage().getStages(valveEL34).getPreviousOutput();
    amp.setTube(valveKT88);
    run(amp, x);
    EXPECT_EQ(amp.getStage().getStages(valveEL34).getPreviousDifference(), el34Difference);
    EXPECT_EQ(amp.getStage().getStages(valveEL34).getPreviousOutput(), el34Output);
    EXPECT_EQ(amp.getStage().getStages(valve6L6).getPreviousDifference(), getValveQuiescentDifference(valve6L6));

    amp.setParameter(DefaultPoweramp::biasParameter, 1.0f);
    amp.reset();
    for (int type = 0; type < 5; ++type)
    {
        EXPECT_EQ(amp.getStage().getStages(type).getPreviousDifference(), getValveQuiescentDifference(type));
        EXPECT_EQ(amp.getStage().getStages(type).getPreviousOutput(), 0.0);
    }
    EXPECT_EQ(amp.getStage().getBias(), -30.0);
    EXPECT_EQ(amp.getTube(), valveKT88);
}

// After a rate change the coupling coefficient follows the rate. At a bias other than the
// construction one every pair starts off its operating point; the owner's settle step (100 ms, six
// of the coupling's time constants) takes the step that silence then gives down below 0.3 %.
TEST(DefaultPoweramp, RateChangeAndSettle)
{
    DefaultPoweramp amp(44100.0f), unsettled(44100.0f);
    amp.setSampleRate(192000.0f);
    unsettled.setSampleRate(192000.0f);
    const double r = 192000.0 / 62.831853;
    for (int type = 0; type < 5; ++type)
        EXPECT_DOUBLE_EQ(amp.getStage().getStages(type).getCouplingCoefficient(), r / (r + 1.0));
    EXPECT_EQ(amp.getFilter().getFilter().getSampleRate(), 192000.0f);

    amp.setParameter(DefaultPoweramp::biasParameter, 0.2f);
    unsettled.setParameter(DefaultPoweramp::biasParameter, 0.2f);
    amp.setTube(valveEL84);
    settle(amp);
    EXPECT_EQ(amp.getTube(), valveEL84);
    for (int type = 0; type < 5; ++type)
    {
        amp.setTube(type);
        unsettled.setTube(type);
        const double before = maxAbs(run(unsettled, std::vector<double>(16, 0.0)));
        EXPECT_GT(before, 1.0) << type;
        EXPECT_LT(maxAbs(run(amp, std::vector<double>(16, 0.0))), 0.003 * before) << type;
    }
}

// Full sweeps of every control and type over loud, DC and extreme input at the rates the core
// runs at: the output stays finite, and processing allocates nothing.
TEST(DefaultPoweramp, FiniteUnderFullSweeps)
{
    for (float rate : { 192000.0f, 176400.0f, 96000.0f, 44100.0f })
    {
        DefaultPoweramp amp(44100.0f);
        amp.setSampleRate(rate);
        std::vector<double> block(512);
        long allocations = 0;
        int blockIndex = 0;
        for (int type = 0; type < 5; ++type)
        {
            amp.setTube(type);
            for (int step = 0; step <= 10; ++step)
            {
                const float v = (float)step / 10.0f;
                for (int p = 0; p < 5; ++p)
                    amp.setParameter(p, (step + p) % 2 == 0 ? v : 1.0f - v);
                for (int b = 0; b < 4; ++b, ++blockIndex)
                {
                    const double amplitude = blockIndex % 7 == 0 ? 1e6 : (blockIndex % 3 == 0 ? 300.0 : 30.0);
                    for (size_t i = 0; i < block.size(); ++i)
                        block[i] = blockIndex % 5 == 0 ? amplitude : amplitude * std::sin(0.003 * (double)(i + 512 * blockIndex));
                    AllocationCounter::Scope scope;
                    amp.process(block.data(), block.data(), (int)block.size());
                    allocations += scope.count();
                    for (double y : block)
                        ASSERT_TRUE(std::isfinite(y)) << "rate " << rate << " type " << type << " step " << step;
                }
            }
        }
        EXPECT_EQ(allocations, 0);
    }
}

// Parameters and the valve type change on another thread while the audio thread processes: every
// change is a single atomic store, so the two never race and the output stays finite.
TEST(DefaultPowerampConcurrency, ParameterChangesWhileProcessing)
{
    DefaultPoweramp amp(44100.0f);
    amp.setSampleRate(192000.0f);
    std::atomic<bool> done{ false };
    std::thread router([&] {
        for (int i = 0; !done.load(); ++i)
        {
            amp.setParameter(i % 5, (float)(i % 11) / 10.0f);
            amp.setTube(i % 7);
        }
    });
    std::vector<double> block(256);
    bool finite = true;
    for (int b = 0; b < 2000; ++b)
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = 50.0 * std::sin(0.01 * (double)(i + 256 * (size_t)b));
        amp.process(block.data(), block.data(), (int)block.size());
        for (double y : block)
            finite = finite && std::isfinite(y);
    }
    done.store(true);
    router.join();
    EXPECT_TRUE(finite);
}
