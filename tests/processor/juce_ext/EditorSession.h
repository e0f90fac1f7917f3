#pragma once

// What the tests of opening and closing the product's editor share: a prepared plug-in processor
// playing a tone on an audio thread of its own, and one opening of the editor that changes host
// parameters between its ticks and, once closed, runs the messages it posted. How the blocks and
// the host's changes are watched is each test's own: the allocation counter of one and the leak
// checker of the other both replace the heap functions, so they live in executables of their own.

#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace juce
{
// The toolkit's own step of its message loop (juce_events, Linux): one pending message, or false.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace editor_session
{

constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;

/** A watch of the audio thread's blocks that counts nothing. */
struct Unwatched
{
    long calls() const noexcept { return 0; }
};

/** Plays blocks of a tone on a thread of its own. A Watch made around each block (a scope with
    calls()) counts what the block must not do. */
template <typename Watch>
class AudioThread
{
public:
    explicit AudioThread(juce::AudioProcessor& p) : processor(p), buffer(2, blockSize)
    {
        thread = std::thread([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    /** Waits until the thread has played this many more blocks. */
    void playOn(long more)
    {
        const long target = blocks + more;
        while (blocks < target)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::atomic<long> blocks{ 0 }, forbiddenCalls{ 0 };

private:
    void run()
    {
        juce::MidiBuffer midi;
        double phase = 0.0;
        while (running)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(c, i, static_cast<float>(0.3 * std::sin(phase + 0.05 * i)));
            phase += 0.05 * blockSize;
            {
                Watch watch;
                processor.processBlock(buffer, midi);
                forbiddenCalls += watch.calls();
            }
            ++blocks;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    juce::AudioProcessor& processor;
    juce::AudioBuffer<float> buffer;
    std::atomic<bool> running{ true };
    std::thread thread;
};

inline void prepare(RigvaleProfilerAudioProcessor& processor)
{
    processor.setPlayConfigDetails(2, 2, sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
}

/** Opens the plug-in's editor, ticks it six times on changing views with a host's automation
    before each tick (output level, gate, post equaliser), closes it and runs the messages it
    posted (repaints, asynchronous updates) as the message loop would, so that what they hold is
    freed. hostChanges(apply) must call apply(), inside whatever scope the test watches the host's
    changes with. False when the plug-in's editor is not the product's. */
template <typename HostChanges>
bool openTickAndClose(RigvaleProfilerAudioProcessor& processor, int opening, HostChanges&& hostChanges)
{
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        auto* rigEditor = dynamic_cast<RigvaleProfilerAudioProcessorEditor*>(editor.get());
        if (rigEditor == nullptr)
            return false;
        rigEditor->stopTimer();
        rigEditor->showingOffScreen = true;
        for (int tick = 0; tick < 6; ++tick)
        {
            hostChanges([&] {
                for (int index : { 113, 2, 9 })
                    if (auto* parameter = processor.getHostParameter(index))
                        parameter->setValueNotifyingHost(static_cast<float>((opening + tick + index) % 10) / 10.0f);
            });
            rigEditor->setCurrentView((opening + tick) % RigvaleProfilerAudioProcessorEditor::viewCount);
            rigEditor->timerCallback();
        }
    }
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
    return true;
}

} // namespace editor_session
