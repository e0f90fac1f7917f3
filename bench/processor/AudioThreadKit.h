#pragma once

// What the audio-thread benchmark and its profiling driver (tools/audiothread) both play and
// measure: a plucked string played through a processor with a host's automation, and the calling
// thread's own processor time.

#include "framework/core/PagePrefaulter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <ctime>

namespace AudioThreadKit
{

/** A plucked 110 Hz string on both channels, from the sample at offset on. */
inline void fillPluck(juce::AudioBuffer<float>& buffer, int n, double rate, long offset)
{
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(offset + i) / rate;
        const float x = static_cast<float>(0.25 * std::exp(-3.0 * std::fmod(t, 1.0)) * std::sin(2.0 * M_PI * 110.0 * t));
        buffer.setSample(0, i, x);
        buffer.setSample(1, i, x);
    }
}

/** The calling thread's processor time in milliseconds. */
inline double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1000.0 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

/** A processor playing the pluck in stereo blocks of one size, as a host's audio thread does. */
template <typename Processor>
struct Player
{
    Player(double rateToUse, int blockToUse) : rate(rateToUse), block(blockToUse), buffer(2, blockToUse) {}
    virtual ~Player() = default;

    void prepare()
    {
        processor.setPlayConfigDetails(2, 2, rate, block);
        processor.prepareToPlay(rate, block);
    }

    void play()
    {
        fillPluck(buffer, block, rate, played);
        processor.processBlock(buffer, midi);
        played += block;
        heard();
    }

    /** Past the settling of the default program and past the bringing in of the long lines'
        pages (PagePrefaulter), which a session does within its first second: the half second here
        plays in a few dozen milliseconds, and a change in the blocks after it would otherwise meet
        a page fault of a whole huge page (10 ms and more in one block). */
    void settle()
    {
        while (played < static_cast<long>(rate / 2))
            play();
        Ostrum::PagePrefaulter::waitUntilIdle();
    }

    /** A host's automation as it arrives on the audio thread: the value, then the processor as
        the parameter's listener. */
    void automate(int index, float value)
    {
        processor.getParameters()[index]->setValue(value);
        static_cast<juce::AudioProcessorParameter::Listener&>(processor).parameterValueChanged(index, value);
    }

    /** After each block, with its output in the buffer. */
    virtual void heard() {}

    const juce::ScopedJuceInitialiser_GUI toolkit;
    Processor processor;
    double rate;
    int block;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    long played = 0;
};

} // namespace AudioThreadKit
