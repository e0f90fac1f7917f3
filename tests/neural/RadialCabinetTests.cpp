// The radial cabinets' geometry, rate conversion, rendering values and grid hand-over.

#include "Source/neural/RadialIR3DCabinetProcessor.h"
#include "Source/neural/RadialIR4DCabinetProcessor.h"

#include "framework/dsp/Resampling.h"

#include "../dsp/AllocationCounter.h"
#include "../dsp/SignalKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using Ostrum::RadialIR3DCabinetProcessor;
using Ostrum::RadialIR4DCabinetProcessor;

namespace
{

/** A 3-D grid whose entry e holds a response that starts with e + 1. */
struct Grid3D
{
    std::vector<std::vector<float>> samples;
    RadialIR3DCabinetProcessor::IRHandler set;

    Grid3D(int rings, int angles, int zLayers, int length, float rate) : set(rings, angles, zLayers, length, rate)
    {
        for (std::size_t e = 0; e < set.responses.size(); ++e)
        {
            samples.push_back(SignalKit::randomSignal(static_cast<std::size_t>(length), 100 + static_cast<unsigned>(e)));
            samples.back()[0] = static_cast<float>(e + 1);
            set.responses[e] = samples.back().data();
        }
    }
};

/** A 4-D grid of unit impulses (the transparent shape) with settable rendering values. */
struct Grid4D
{
    std::vector<float> unit = std::vector<float>(64, 0.0f);
    RadialIR4DCabinetProcessor::IRHandler set;

    explicit Grid4D(int length = 64) : set(2, 2, 2, 2, length, 44100.0f)
    {
        unit.resize(static_cast<std::size_t>(length), 0.0f);
        unit[0] = 1.0f;
        for (auto& r : set.responses)
            r = unit.data();
    }
};

std::vector<float> run(Ostrum::AudioProcessor& unit, const std::vector<float>& x)
{
    std::vector<float> y(x.size());
    unit.processMono(x.data(), y.data(), static_cast<int>(x.size()));
    return y;
}

} // namespace

TEST(RadialIRCabinetProcessor, PositionsGiveTheirCellsWeightsAndTurn)
{
    Grid3D grid(4, 8, 2, 64, 44100.0f);
    RadialIR3DCabinetProcessor p(grid.set, 44100.0f, 400.0f, 0.0f, 0.0f);
    const struct
    {
        float x, y, z;
        float radius, turn;
        int ringLow;
        float ringFraction;
        int angleLow, angleHigh;
        float angleFraction;
        int zLow;
        float zFraction;
    } cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0, 1, 0.0f, 0, 0.0f },           // the centre: ring 0 only
        { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 2, 1.0f, 0, 1, 0.0f, 0, 0.0f },           // right edge: outer ring, angle 0
        { 0.0f, 1.0f, 0.0f, 1.0f, 0.25f, 2, 1.0f, 2, 3, 0.0f, 0, 0.0f },          // the top of the area
        { 0.0f, -1.0f, 0.0f, 1.0f, 0.75f, 2, 1.0f, 6, 7, 0.0f, 0, 0.0f },         // the bottom
        { 1.0f, 1.0f, 0.0f, 1.0f, 0.125f, 2, 1.0f, 1, 2, 0.0f, 0, 0.0f },         // outside the circle: held at 1
        { 0.5f, 0.0f, 1.0f, 0.5f, 0.0f, 1, 0.5f, 0, 1, 0.0f, 0, 1.0f },           // half way, far layer
        { 1.0f, -1e-4f, 0.0f, 1.0f, 0.99998f, 2, 1.0f, 7, 0, 0.99987f, 0, 0.0f }, // just below a full turn
        { 0.0f, 0.0f, 1.5f, 0.0f, 0.0f, 0, 0.0f, 0, 1, 0.0f, 0, 1.5f },           // 3-D fractions are not clamped
    };
    for (const auto& c : cases)
    {
        p.setZValue(c.z);
        p.setMicPosition(c.x, c.y);
        const auto& cell = p.getCell();
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " z " << c.z);
        EXPECT_NEAR(p.getMicX(), (c.x + 1.0f) * 200.0f, 1e-3f);
        EXPECT_NEAR(p.getMicY(), (1.0f - c.y) * 200.0f, 1e-3f) << "Y grows downwards in the area";
        EXPECT_NEAR(cell.radius, c.radius, 1e-5f);
        EXPECT_NEAR(cell.turn, c.turn, 2e-5f);
        EXPECT_EQ(cell.ring.low, c.ringLow);
        EXPECT_EQ(cell.ring.high, c.ringLow + 1);
        EXPECT_NEAR(cell.ring.fraction, c.ringFraction, 1e-5f);
        EXPECT_EQ(cell.angle.low, c.angleLow);
        EXPECT_EQ(cell.angle.high, c.angleHigh);
        EXPECT_NEAR(cell.angle.fraction, c.angleFraction, 2e-4f);
        EXPECT_EQ(cell.z.low, c.zLow);
        EXPECT_NEAR(cell.z.fraction, c.zFraction, 1e-6f);
        float sum = 0.0f;
        for (int k = 0; k < p.getCornerCount(); ++k)
            sum += p.getWeight(k);
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
    // Half way out at angle 0: the two rings share the weight; the response is their blend.
    p.setZValue(0.0f);
    p.setMicPosition(0.5f, 0.0f);
    EXPECT_EQ(p.getCornerCount(), 8);
    EXPECT_NEAR(p.getWeight(0), 0.5f, 1e-6f);
    EXPECT_NEAR(p.getWeight(1), 0.5f, 1e-6f);
    const float expected = 0.5f * grid.set.response(1, 0, 0)[0] + 0.5f * grid.set.response(2, 0, 0)[0];
    EXPECT_NEAR(p.getHandedResponse()[0], expected, 1e-5f);
    EXPECT_EQ(p.getHandedLength(), 64);
}

TEST(RadialIRCabinetProcessor, FourAxisFractionsAreClamped)
{
    Grid4D grid;
    RadialIR4DCabinetProcessor p(grid.set, 44100.0f, 400.0f, 0.0f, 0.0f);
    p.setZValue(1.5f);
    p.setWValue(-0.5f);
    p.updateGridPosition();
    EXPECT_EQ(p.getCornerCount(), 16);
    EXPECT_EQ(p.getCell().z.fraction, 1.0f);
    EXPECT_EQ(p.getCell().w.fraction, 0.0f);
}

TEST(RadialIRCabinetProcessor, ResponsesAreConvertedToTheUnitRateAndScaled)
{
    Grid3D grid(2, 1, 2, 2048, 44100.0f);
    const struct
    {
        float rate;
        int count;
        float scale;
    } cases[] = { { 44100.0f, 2048, 1.0f }, { 48000.0f, 2230, 0.91875f }, { 96000.0f, 4459, 0.459375f } };
    for (const auto& c : cases)
    {
        RadialIR3DCabinetProcessor p(grid.set, 44100.0f, 400.0f, 0.0f, 0.0f);
        p.setSampleRate(c.rate);
        p.setMicPosition(0.0f, 0.0f);
        ASSERT_EQ(p.getHandedLength(), c.count) << c.rate;
        const float* centre = grid.set.response(0, 0, 0);
        std::vector<float> expected(static_cast<std::size_t>(c.count));
        if (c.rate == 44100.0f)
            expected.assign(centre, centre + 2048);
        else
            Ostrum::resampleBuffer(centre, 2048, expected.data(), c.count, 44100.0, c.rate);
        for (int i = 0; i < c.count; ++i)
            ASSERT_NEAR(p.getHandedResponse()[i], expected[static_cast<std::size_t>(i)] * c.scale, 2e-5f) << c.rate << " sample " << i;
    }
}

TEST(RadialIRCabinetProcessor, DistanceDelayAndLevelFollowTheRenderingValues)
{
    Grid4D grid;
    grid.set.distanceDelay = true;
    grid.set.zMin = 0.1f;
    grid.set.zMax = 1.0f;
    grid.set.gainOffset = -3.0f;
    grid.set.radiusGainSlope = 6.0f;
    RadialIR4DCabinetProcessor p(grid.set, 44100.0f, 400.0f, 0.0f, 0.0f);
    p.setBlockSize(256);
    auto& cabinet = p.getCabinet();
    cabinet.setHighPassMix(0.0f);
    cabinet.setLowPassMix(0.0f);

    p.setZValue(0.5f);
    p.setMicPosition(0.5f, 0.0f); // radius 0.5
    EXPECT_NEAR(cabinet.getInputGain(), 0.50119f, 1e-4f);
    cabinet.setPhaseInverted(true);
    p.updateGridPosition();
    EXPECT_NEAR(cabinet.getInputGain(), -0.50119f, 1e-4f) << "the level carries the polarity";
    cabinet.setPhaseInverted(false);
    p.updateGridPosition();

    // 0.55 m at 343.1 m/s: 1.603 ms, 70.69 samples (the delay stage holds its time to whole samples).
    std::vector<float> silence(2048, 0.0f);
    run(p, silence); // the delay fades in over its first milliseconds
    std::vector<float> x(256, 0.0f);
    x[0] = 1.0f;
    const auto y = run(p, x);
    double sum = 0.0, moment = 0.0;
    for (int i = 0; i < 256; ++i)
    {
        sum += y[static_cast<std::size_t>(i)];
        moment += i * y[static_cast<std::size_t>(i)];
    }
    EXPECT_NEAR(moment / sum, 0.55 / 343.1 * 44100.0, 0.5);
    EXPECT_NEAR(sum, 0.50119, 1e-3);

    // Without the distance delay every update switches the delay off, whatever was set before.
    grid.set.distanceDelay = false;
    Grid4D other;
    p.offerIRHandler(other.set);
    run(p, silence);
    cabinet.setDelayTime(5.0f);
    p.setMicPosition(0.0f, 0.0f);
    run(p, silence);
    const auto z = run(p, x);
    EXPECT_NEAR(z[0], 1.0f, 1e-5f);
}

TEST(RadialIRCabinetProcessor, OfferedGridsAreAdoptedAtTheNextBlockAndTheNewestWins)
{
    Grid4D first, second, third(300);
    second.unit[0] = 0.5f;
    third.unit[0] = 0.25f;
    RadialIR4DCabinetProcessor p(first.set, 48000.0f, 400.0f, 0.0f, 0.0f);
    p.setBlockSize(128);
    std::vector<float> x(128, 0.0f);
    x[0] = 1.0f;
    run(p, x);

    EXPECT_TRUE(p.offerIRHandler(first.set));
    run(p, x);
    EXPECT_EQ(&p.getIRHandler(), &first.set) << "offering the grid in use changes nothing";

    EXPECT_TRUE(p.offerIRHandler(second.set));
    EXPECT_TRUE(p.offerIRHandler(third.set));
    EXPECT_EQ(&p.getIRHandler(), &first.set) << "nothing changes before the audio thread's next block";
    long allocations = 0;
    std::vector<float> y(128);
    {
        AllocationCounter::Scope scope;
        p.processMono(x.data(), y.data(), 128);
        p.setMicPosition(0.3f, -0.2f);
        p.processMono(x.data(), y.data(), 128);
        allocations = scope.count();
    }
    EXPECT_EQ(&p.getIRHandler(), &third.set);
    if (AllocationCounter::available())
    {
        EXPECT_EQ(allocations, 0) << "adopting a grid and moving the microphone on the audio thread";
    }

    // Unusable grids are refused.
    RadialIR4DCabinetProcessor::IRHandler flat(1, 2, 2, 2, 64, 44100.0f);
    EXPECT_FALSE(p.offerIRHandler(flat));
    Grid4D empty;
    empty.set.responses[3] = nullptr;
    EXPECT_FALSE(p.offerIRHandler(empty.set));
    RadialIR4DCabinetProcessor::IRHandler tooLong(2, 2, 2, 2, 20000, 44100.0f);
    EXPECT_FALSE(tooLong.isUsable());
}
