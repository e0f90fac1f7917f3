// The product's editor opened and closed 50 times on a running processor: blocks play on an audio
// thread of their own and host parameters change from the message thread while each editor pumps
// its views. The audio thread never allocates, frees or waits on a lock the editor could hold, and
// the process's heap does not grow from the 11th opening to the 50th (the first ones fill the
// process's caches: pictures, typefaces). The message thread's own allocations minus its frees per
// opening are recorded too: some of its objects are freed on other threads (the toolkit's timer
// and message machinery), so that count is not the leak measure; the whole heap is.

#include "tests/dsp/AllocationCounter.h"
#include "tests/processor/juce_ext/EditorSession.h"
#include "tests/processor/juce_ext/FactoryPack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
/** The bytes the C heap holds for the whole process, every thread's. */
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/** True when glibc's per-thread cache of freed blocks is off (its tunable). Blocks in that cache
    count as in use, and it fills over the first hundreds of openings as blocks of new sizes are
    freed, so the heap's growth means something only without it: ctest runs this test a second
    time with the cache off, and that run checks the bound. */
bool threadCacheOff()
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr && std::strstr(tunables, "glibc.malloc.tcache_count=0") != nullptr;
}

const bool corePackInstalled = rig_test::installFactoryPack();

using AudioThread = editor_session::AudioThread<AllocationCounter::Scope>;
} // namespace

TEST(EditorOpenClose, FiftyOpeningsWhileAudioRunsLeaveTheHeapAsItWasAndTheAudioThreadNeverAllocates)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "the sanitizer builds count nothing";
    const juce::ScopedJuceInitialiser_GUI toolkit;
    ASSERT_TRUE(corePackInstalled);
    RigvaleProfilerAudioProcessor processor;
    editor_session::prepare(processor);

    long netAfterFirst = 0;
    size_t heapAtTen = 0, heapAtFifty = 0;
    {
        AudioThread audio(processor);
        for (int opening = 0; opening < 50; ++opening)
        {
            AllocationCounter::Scope scope;
            long automation = 0; // what the host's changes keep (the undo history), not the editor's
            const auto countHost = [&](auto&& apply) {
                AllocationCounter::Scope host;
                apply();
                automation += host.count() - host.frees();
            };
            ASSERT_TRUE(editor_session::openTickAndClose(processor, opening, countHost)) << "the plug-in opens the product's editor";
            if (opening > 0)
                netAfterFirst += scope.count() - scope.frees() - automation;
            if (opening == 9)
                heapAtTen = heapInUse();
            if (opening == 49)
                heapAtFifty = heapInUse();
        }
        // Let the audio thread play on past the last closing.
        audio.playOn(20);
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
    if (threadCacheOff())
        EXPECT_LT(growth, 40L * 256L) << "the heap grew over 40 openings and closings";
    processor.releaseResources();
}
