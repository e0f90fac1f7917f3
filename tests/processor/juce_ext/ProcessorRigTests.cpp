// The amplifier rig inside the processor: its place in the path of every routing, what the
// default program makes of a guitar note, the host parameters that reach its slots, and the
// latency the host is told.
#include "Source/processor/HostParameterTable.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/chain/ChainParameters.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "tests/application/TemporaryRoots.h"
#include "tests/processor/juce_ext/FactoryPack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <set>
#include <string>
#include <vector>

using namespace Ostrum;
namespace hp = RigvaleHostParameters;

namespace
{
// The default program's own values come from its factory pack preset.
const bool factoryPackInstalled = rig_test::installFactoryPack();

class ProcessorRigTest : public ::testing::Test
{
protected:
    const juce::ScopedJuceInitialiser_GUI toolkit;
};

/** Plucks on the left channel and a different note on the right, so that a stereo path shows. */
void fillPlucks(juce::AudioBuffer<float>& buffer, double rate, int offset)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = (offset + i) / rate;
        const double envelope = 0.2 * std::exp(-5.0 * std::fmod(t, 0.25));
        buffer.setSample(0, i, static_cast<float>(envelope * std::sin(2.0 * M_PI * 110.0 * t)));
        buffer.setSample(1, i, static_cast<float>(envelope * std::sin(2.0 * M_PI * 164.8 * t)));
    }
}

/** The output's peak over blocks of fresh plucks, and whether the two channels ever differ. */
struct Heard
{
    float peak = 0.0f;
    bool channelsDiffer = false;
};

Heard play(RigvaleProfilerAudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    Heard heard;
    for (int block = 0; block < blocks; ++block)
    {
        fillPlucks(buffer, 48000.0, block * 256);
        processor.processBlock(buffer, midi);
        heard.peak = std::max({ heard.peak, buffer.getMagnitude(0, 0, 256), buffer.getMagnitude(1, 0, 256) });
        for (int i = 0; i < 256; ++i)
            heard.channelsDiffer = heard.channelsDiffer || buffer.getSample(0, i) != buffer.getSample(1, i);
    }
    return heard;
}
} // namespace

TEST_F(ProcessorRigTest, TheRigIsInThePathOfEveryRouting)
{
    struct Case
    {
        const char* routing;
        ChannelMode rigMode;
        bool stereo; // the right input reaches the right output through the rig
    };
    const Case cases[] = { { "Mono", ChannelMode::Mono, false },
                           { "Mono/Stereo", ChannelMode::MonoToStereo, false },
                           { "Stereo", ChannelMode::Stereo, true } };
    RigvaleProfilerAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.routing);
        ASSERT_TRUE(processor.setProgramMetadata(RigvaleProcessorKeys::get().routing, Variant::fromUTF8(c.routing)).ok);
        processor.getRig().setStatus(UnitStatus::On);

        const Heard on = play(processor, 8);
        EXPECT_GT(on.peak, 0.01f);
        EXPECT_EQ(on.channelsDiffer, c.stereo);
        EXPECT_EQ(processor.getRig().getChannelMode(), c.rigMode);

        // A silent rig silences the whole path (the effects after it hold nothing either).
        processor.getRig().setStatus(UnitStatus::Silent);
        EXPECT_EQ(play(processor, 8).peak, 0.0f);
    }
}

TEST_F(ProcessorRigTest, TheDefaultProgramDrivesAndShapesAGuitarNoteNearItsLevel)
{
    // A sustained low note at -12 dBFS, as a guitar's direct signal, through the default program.
    constexpr double rate = 48000.0;
    constexpr double note = 187.5; // a whole number of cycles in the analysed stretch
    constexpr int block = 480;
    RigvaleProfilerAudioProcessor processor;
    processor.setPlayConfigDetails(1, 2, rate, block);
    processor.prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    std::vector<float> output;
    double inputEnergy = 0.0;
    for (int b = 0; b < 100; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const float x = static_cast<float>(0.25 * std::sin(2.0 * M_PI * note * (b * block + i) / rate));
            buffer.setSample(0, i, x);
            buffer.setSample(1, i, 0.0f);
            if (b >= 50)
                inputEnergy += static_cast<double>(x) * x;
        }
        processor.processBlock(buffer, midi);
        if (b >= 50) // past the amplifier's settling
            output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
    }

    // The levels of the note's harmonics in the output (the stretch holds whole cycles of each).
    auto harmonic = [&output](int k) {
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < output.size(); ++i)
            sum += static_cast<double>(output[i]) * std::polar(1.0, -2.0 * M_PI * k * note * static_cast<double>(i) / rate);
        return std::norm(sum) / static_cast<double>(output.size());
    };
    double outputEnergy = 0.0, peak = 0.0;
    for (float y : output)
    {
        outputEnergy += static_cast<double>(y) * y;
        peak = std::max(peak, static_cast<double>(std::abs(y)));
    }
    double overtones = 0.0, highest = 0.0;
    for (int k = 2; k <= 12; ++k)
        overtones += harmonic(k);
    for (int k = 48; k <= 60; ++k) // 9 to 11.25 kHz
        highest += harmonic(k);

    EXPECT_LT(peak, 1.0) << "clipped";
    // The factory presets give out about the loudness a typical guitar comes in with (-20 LUFS in,
    // -20 LUFS out), and a driven one hardly follows its input: this loud sustained note leaves
    // within a few decibels of the level it came in at.
    EXPECT_GT(outputEnergy, inputEnergy / 4.0) << "the note lost its level";
    EXPECT_LT(outputEnergy, inputEnergy * 4.0) << "the note was blown up";
    EXPECT_GT(overtones, 0.03 * harmonic(1)) << "the amplifier does not drive the note"; // a clean stage: below 0.0001
    EXPECT_LT(highest, 0.01 * overtones) << "the cabinet does not roll the top off";
}

TEST_F(ProcessorRigTest, EveryRigSlotTheHostReachesTakesTheHostValue)
{
    RigvaleProfilerAudioProcessor processor;
    RigvaleMimeon& rig = processor.getRig();
    const ParameterBinder& binder = processor.getBindings().rig;

    // Section switches the router handles itself, and pedals this product keeps off.
    const std::set<int> untouched = { hp::unused,         hp::preEqStatus, hp::preampStatus, hp::tonestackStatus,
                                      hp::powerampStatus, hp::cabStatus,   hp::effectsStatus };
    const std::set<int> keptOff = { hp::od1Status,   hp::boost1Status,      hp::boost2Status, hp::od4Status,
                                    hp::dist1Status, hp::volumePedalStatus, hp::wahStatus,    hp::octaverStatus };
    int reached = 0;
    for (int index = 0; index < hp::count; ++index)
    {
        const int slot = index == hp::noiseGateThreshold ? Ostrum::ChainParameters::noiseGateThreshold : binder.targetOf(index, -1);
        if (slot < 0)
            continue;
        SCOPED_TRACE(index);
        ASSERT_LT(slot, rig.getParameterCount());
        const float before = rig.getParameterValue(slot);
        // Away from the slot's current value, and off the grid of the host's switches.
        const float wanted = before < 0.5f ? 0.75f : 0.25f;
        processor.getParameters()[index]->setValueNotifyingHost(wanted);
        const float host = processor.getHostParameterValue(index);
        if (untouched.count(index) != 0)
            EXPECT_EQ(rig.getParameterValue(slot), before);
        else if (keptOff.count(index) != 0)
            EXPECT_EQ(rig.getParameterValue(slot), 0.0f);
        else
        {
            EXPECT_EQ(rig.getParameterValue(slot), host);
            ++reached;
        }
    }
    // Every host parameter of the rig's sections that the router does not handle itself.
    EXPECT_EQ(reached, 106);
}

TEST_F(ProcessorRigTest, TheHostIsToldTheRigsLatencyAtEveryRate)
{
    RigvaleProfilerAudioProcessor processor;
    for (const double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE(rate);
        processor.setPlayConfigDetails(2, 2, rate, 512);
        processor.prepareToPlay(rate, 512);
        EXPECT_EQ(processor.getLatencySamples(), static_cast<int>(std::lround(processor.getRig().getLatency())));
    }
}

TEST_F(ProcessorRigTest, AStateRestoredAfterPreparingPlaysAsOneRestoredBefore)
{
    // Hosts restore a state before preparing (a DAW's session) or after it (an LV2 host makes and
    // prepares the instance first): either way the first block plays the state, with no glide
    // from the defaults. A pack preset's state moves many knobs away from their defaults.
    juce::MemoryBlock state;
    {
        RigvaleProfilerAudioProcessor source;
        ASSERT_TRUE(source.getPackPresets()
                        .findPresetInPack(String::fromUTF8("Rigvale Sola Core"), String::fromUTF8("Chug Machine"), false, true)
                        .ok);
        source.getStateInformation(state);
    }
    auto render = [&state](bool restoreFirst) {
        RigvaleProfilerAudioProcessor processor;
        processor.setPlayConfigDetails(2, 2, 48000.0, 256);
        if (restoreFirst)
            processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        processor.prepareToPlay(48000.0, 256);
        if (!restoreFirst)
            processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 24; ++block)
        {
            fillPlucks(buffer, 48000.0, block * 256);
            processor.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 256);
        }
        return out;
    };
    const std::vector<float> before = render(true);
    const std::vector<float> after = render(false);
    ASSERT_EQ(before.size(), after.size());
    // The glide from the defaults parts the two by about 1e-3 over the first 46 ms; the models'
    // settling on silence from other starting points leaves differences far below hearing.
    float largest = 0.0f;
    for (size_t i = 0; i < before.size(); ++i)
        largest = std::max(largest, std::fabs(before[i] - after[i]));
    EXPECT_LT(largest, 1.0e-6f);
}
