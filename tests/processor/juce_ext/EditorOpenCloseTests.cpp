// The product's editor opened and closed 50 times on a running processor: blocks play on an audio
// thread of their own and host parameters change from the message thread while each editor pumps
// its views. The audio thread never allocates, frees or waits on a lock the editor could hold, and
// the process's heap does not grow from the 11th opening to the 50th (the first ones fill the
// process's caches: pictures, typefaces). The message thread's own allocations minus its frees per
// opening are recorded too: some of its objects are freed on other threads (the toolkit's timer
// and message machinery), so that count is not the leak measure; the whole heap is.

#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"

#include "tests/dsp/AllocationCounter.h"
#include "tests/processor/juce_ext/FactoryPack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <thread>

namespace juce
{
// The toolkit's own step of its message loop (juce_events, Linux): one pending message, or false.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** The bytes the C heap holds for the whole process, every thread's. */
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

const bool corePackInstalled = rig_test::installFactoryPack();

/** Plays blocks of a tone on a thread of its own and counts what each block must not do. */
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

    static constexpr int blockSize = 256;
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
                AllocationCounter::Scope scope;
                processor.processBlock(buffer, midi);
                forbiddenCalls += scope.calls();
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
} // namespace

TEST(EditorOpenClose, FiftyOpeningsWhileAudioRunsLeaveTheHeapAsItWasAndTheAudioThreadNeverAllocates)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "the sanitizer builds count nothing";
    const juce::ScopedJuceInitialiser_GUI toolkit;
    ASSERT_TRUE(corePackInstalled);
    RigvaleProfilerAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, AudioThread::blockSize);
    processor.prepareToPlay(48000.0, AudioThread::blockSize);

    long netAfterFirst = 0;
    size_t heapAtTen = 0, heapAtFifty = 0;
    {
        AudioThread audio(processor);
        for (int opening = 0; opening < 50; ++opening)
        {
            AllocationCounter::Scope scope;
            long automation = 0; // what the host's changes keep (the undo history), not the editor's
            {
                std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
                auto* rigEditor = dynamic_cast<RigvaleProfilerAudioProcessorEditor*>(editor.get());
                ASSERT_NE(rigEditor, nullptr) << "the plug-in opens the product's editor";
                rigEditor->stopTimer();
                rigEditor->showingOffScreen = true;
                for (int tick = 0; tick < 6; ++tick)
                {
                    // A host's automation between the ticks: output level, gate, post equaliser.
                    {
                        AllocationCounter::Scope host;
                        for (int index : { 113, 2, 9 })
                            if (auto* parameter = processor.getHostParameter(index))
                                parameter->setValueNotifyingHost(static_cast<float>((opening + tick + index) % 10) / 10.0f);
                        automation += host.count() - host.frees();
                    }
                    rigEditor->setCurrentView((opening + tick) % RigvaleProfilerAudioProcessorEditor::viewCount);
                    rigEditor->timerCallback();
                }
            }
            // The messages the editor posted (repaints, asynchronous updates) run, as the message
            // loop would run them, so that what they hold is freed.
            while (juce::dispatchNextMessageOnSystemQueue(true))
            {
            }
            if (opening > 0)
                netAfterFirst += scope.count() - scope.frees() - automation;
            if (opening == 9)
                heapAtTen = heapInUse();
            if (opening == 49)
                heapAtFifty = heapInUse();
        }
        // Let the audio thread play on past the last closing.
        const long target = audio.blocks + 20;
        while (audio.blocks < target)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GT(audio.blocks.load(), 100);
        EXPECT_EQ(audio.forbiddenCalls.load(), 0) << "allocations, frees or lock waits on the audio thread";
    }
    RecordProperty("net_allocations_per_opening", static_cast<int>(netAfterFirst / 49));
    const long growth = static_cast<long>(heapAtFifty) - static_cast<long>(heapAtTen);
    RecordProperty("heap_growth_bytes_over_40_openings", static_cast<int>(growth));
    std::printf("heap growth over openings 11-50: %ld bytes; message-thread net allocations per opening: %ld\n", growth,
                netAfterFirst / 49);
    // A window leaked would be megabytes (its pictures) and one leaked control hundreds of bytes
    // per opening; the allocator's own bookkeeping stays far below this bound.
    EXPECT_LT(growth, 40L * 256L) << "the heap grew over 40 openings and closings";
    processor.releaseResources();
}
