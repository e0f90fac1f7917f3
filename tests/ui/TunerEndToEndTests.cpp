// The tuner page on the real processor: a tone played through the rig reaches the page as its
// note and an in-tune needle.
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/rig/juce_ext/TunerComponent.h"
#include "Source/ui/rig/juce_ext/TunerReadout.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TunerEndToEnd, A110HzToneShowsAInTune)
{
    RigvaleProfilerAudioProcessor processor;
    // The block loop runs far faster than real time, so the processor's analysing thread would
    // drop hops and leave no whole window to detect. The tuner detects inline here instead; the
    // tuner's own tests show that deferred detection gives the same results.
    processor.getTuner().setAnalysisDeferred(false);
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    processor.setPlayConfigDetails(2, 2, rate, block);
    processor.prepareToPlay(rate, block);
    processor.getParameters()[1]->setValueNotifyingHost(1.0f); // "Tuner Status"
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    // Half a second of the tone: several detections after the first whole window.
    for (int b = 0; b < static_cast<int>(rate / 2) / block; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto s = static_cast<float>(0.5 * std::sin(phase));
            phase += 2.0 * juce::MathConstants<double>::pi * 110.0 / rate;
            buffer.setSample(0, i, s);
            buffer.setSample(1, i, s);
        }
        processor.processBlock(buffer, midi);
    }
    ASSERT_NEAR(processor.getTuner().getDetectedFrequency(), 110.0, 1.0);

    TunerComponent page(processor, processor.getTuner());
    // The needle settles over a few refreshes (one smoothing step each).
    for (int tick = 0; tick < 60; ++tick)
        page.refreshView();
    EXPECT_EQ(page.getNoteLabel().getText(), "A");
    EXPECT_TRUE(isNeedleInTune(processor.getTuner().getNeedle())) << processor.getTuner().getNeedle();
    EXPECT_TRUE(page.getMeter().isMarkerInTune());
    processor.releaseResources();
}
