// The plug-in in every bus layout it accepts, asked for as a workstation asks for it: the layout
// set before the plug-in is prepared (a mono track gives an insert one input and two outputs),
// then seconds of guitar through it. In every format each output channel must carry the guitar
// in every second, not only at first. One instance per format is laid out again for each layout,
// as a workstation does when a track's channels change.
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "host/PluginLoading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int seconds = 10;

struct Layout
{
    int inputs;
    int outputs;
};

juce::AudioChannelSet channelSet(int channels) { return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); }

juce::AudioProcessor::BusesLayout busesOf(Layout layout)
{
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(channelSet(layout.inputs));
    buses.outputBuses.add(channelSet(layout.outputs));
    return buses;
}

/** A guitar-like pluck every half second: two decaying partials. */
float guitar(long i)
{
    const double t = static_cast<double>(i) / rate;
    const double envelope = 0.25 * std::exp(-4.0 * std::fmod(t, 0.5));
    return static_cast<float>(envelope * (std::sin(2.0 * M_PI * 196.0 * t) + 0.4 * std::sin(2.0 * M_PI * 392.0 * t)));
}

/** The RMS level of each output channel in each second of guitar through the processor. */
std::vector<std::vector<double>> levelsPerSecond(juce::AudioProcessor& processor, int inputs, int outputs)
{
    juce::AudioBuffer<float> buffer(std::max(inputs, outputs), blockSize);
    juce::MidiBuffer midi;
    std::vector<std::vector<double>> levels(static_cast<size_t>(outputs), std::vector<double>(seconds, 0.0));
    const long length = static_cast<long>(rate) * seconds;
    for (long done = 0; done < length; done += blockSize)
    {
        buffer.clear();
        for (int c = 0; c < inputs; ++c)
            for (int s = 0; s < blockSize; ++s)
                buffer.setSample(c, s, guitar(done + s));
        processor.processBlock(buffer, midi);
        for (int c = 0; c < outputs; ++c)
            for (int s = 0; s < blockSize && done + s < length; ++s)
            {
                const double y = buffer.getSample(c, s);
                levels[static_cast<size_t>(c)][static_cast<size_t>((done + s) / static_cast<long>(rate))] += y * y;
            }
    }
    for (auto& channel : levels)
        for (double& level : channel)
            level = std::sqrt(level / rate);
    return levels;
}
} // namespace

TEST(PluginBusLayouts, EveryAcceptedLayoutPassesAudioInEveryFormat)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    // A mono track again after a stereo one: a workstation may start an insert with the
    // plug-in's default buses and lay it out for the track afterwards.
    const Layout layouts[] = { { 1, 2 }, { 2, 2 }, { 1, 2 }, { 1, 1 }, { 2, 1 } };
    // A guitar through the default program is far above this; silence and a lone click are not.
    constexpr double audible = 1.0e-3;

    for (const std::string format : { "in-process", "VST3", "LV2" })
    {
        SCOPED_TRACE(format);
        int accepted = 0;
        std::unique_ptr<juce::AudioProcessor> processor;
        if (format == "in-process")
            processor = std::make_unique<RigvaleProfilerAudioProcessor>();
        else if (format == "VST3")
            processor = rigvale_host::loadVst3(juce::File(RIGVALE_RIG_VST3), {}, rate, blockSize).processor;
        else
            processor = rigvale_host::loadLv2(juce::File(RIGVALE_RIG_LV2), {}, rate, blockSize).processor;
        ASSERT_NE(processor, nullptr);
        for (const Layout layout : layouts)
        {
            SCOPED_TRACE(testing::Message() << layout.inputs << " in, " << layout.outputs << " out");
            processor->releaseResources();
            if (!processor->setBusesLayout(busesOf(layout)))
                continue;
            ++accepted;
            // Played live, as a workstation plays a track.
            processor->setNonRealtime(false);
            processor->setRateAndBufferSizeDetails(rate, blockSize);
            processor->prepareToPlay(rate, blockSize);
            ASSERT_EQ(processor->getTotalNumInputChannels(), layout.inputs);
            ASSERT_EQ(processor->getTotalNumOutputChannels(), layout.outputs);

            const auto levels = levelsPerSecond(*processor, layout.inputs, layout.outputs);
            for (int c = 0; c < layout.outputs; ++c)
                for (int second = 0; second < seconds; ++second)
                    EXPECT_GT(levels[static_cast<size_t>(c)][static_cast<size_t>(second)], audible)
                        << "output " << c << " is silent in second " << second;
        }
        // The processor takes every layout of one or two channels each way; the VST3 keeps its
        // stereo buses (hosts pass their declared width whatever they asked for) and an LV2 bundle
        // declares its ports once (two in, two out): a host feeds them from a mono track.
        EXPECT_EQ(accepted, format == "in-process" ? 5 : 1);
    }
}

// A mono track's insert in every routing a program may bring: the guitar reaches both outputs in
// every second, a stereo routing included (its right input is the track's one channel too).
TEST(PluginBusLayouts, MonoTrackPlaysOnBothOutputsInEveryRouting)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    constexpr double audible = 1.0e-3;
    const auto& keys = RigvaleProcessorKeys::get();
    for (const Ostrum::String* routing : { &keys.mono, &keys.monoToStereo, &keys.stereo })
    {
        SCOPED_TRACE(routing->toUTF8());
        RigvaleProfilerAudioProcessor processor;
        ASSERT_TRUE(processor.setBusesLayout(busesOf({ 1, 2 })));
        processor.setRateAndBufferSizeDetails(rate, blockSize);
        processor.prepareToPlay(rate, blockSize);
        processor.setProgramMetadata(keys.routing, Ostrum::Variant::fromString(*routing));
        const auto levels = levelsPerSecond(processor, 1, 2);
        for (int c = 0; c < 2; ++c)
            for (int second = 0; second < seconds; ++second)
                EXPECT_GT(levels[static_cast<size_t>(c)][static_cast<size_t>(second)], audible)
                    << "output " << c << " is silent in second " << second;
    }
}
