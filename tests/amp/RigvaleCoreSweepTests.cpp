#include "Source/amp/RigvaleCore.h"
#include "framework/dsp/PolyphaseIIROversamplerWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrum;

// Two channels at 48 kHz through four times oversampling, with a loud input, while every
// parameter of both cores runs through its range, every preamplifier, tonestack and valve type is
// chosen in turn and the stomps switch: no sample of either output is ever non-finite.
TEST(RigvaleCoreSweep, StereoThroughTheOversamplerStaysFiniteUnderFullSweeps)
{
    PolyphaseIIROversamplerWrapper<double, 1> wrapper(makeDefaultPolyphasePrototypes(), 44100.0f);
    RigvaleCore* cores[2] = { new RigvaleCore(44100.0f, RigvaleCore::standardModels()),
                              new RigvaleCore(44100.0f, RigvaleCore::standardModels()) };
    for (RigvaleCore* core : cores)
        wrapper.addProcessor(core);
    wrapper.setSampleRate(48000.0f);
    wrapper.setOversamplingFactor(4);
    constexpr int block = 128;
    wrapper.setBlockSize(block);

    std::vector<double> left(block), right(block);
    long nonFinite = 0;
    int step = 0;
    auto run = [&](int blocks) {
        for (int b = 0; b < blocks; ++b, ++step)
        {
            for (int i = 0; i < block; ++i)
            {
                const double t = (double)(step * block + i) / 48000.0;
                left[(size_t)i] = 0.9 * std::sin(2.0 * 3.141592653589793 * 82.4 * t) + 0.1 * std::sin(2.0 * 3.141592653589793 * 3100.0 * t);
                right[(size_t)i] = ((step * block + i) % 97 < 2) ? 1.0 : 0.0; // a click train
            }
            wrapper.processStereo(left.data(), right.data(), left.data(), right.data(), block);
            for (int i = 0; i < block; ++i)
                nonFinite += !std::isfinite(left[(size_t)i]) + !std::isfinite(right[(size_t)i]);
        }
    };

    // Every parameter to 0, then to 1, then back to its middle, two blocks each, on both cores
    // (the others at whatever the sweep left them).
    for (int index = 1; index < RigvaleCore::parameterCount; ++index)
        for (float value : { 0.0f, 1.0f, 0.5f })
        {
            for (RigvaleCore* core : cores)
                core->setParameter(index, value);
            run(2);
        }
    // Every stomp and every knob at its top, then every model and valve type.
    for (RigvaleCore* core : cores)
        for (int index = 1; index < RigvaleCore::parameterCount; ++index)
            core->setParameter(index, 1.0f);
    for (int preamp = 0; preamp < RigvaleCore::preampCount; ++preamp)
        for (int type = 0; type < RigvaleCore::tonestackTypeCount; ++type)
        {
            for (RigvaleCore* core : cores)
            {
                core->setPreampIndex(preamp);
                core->setTonestackType(type);
                core->getPowerAmp(0).setTube((preamp + type) % 5);
            }
            run(3);
        }
    EXPECT_EQ(nonFinite, 0);
}
