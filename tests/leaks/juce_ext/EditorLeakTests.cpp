// The product's editor opened and closed 50 times on a running processor, in an executable linked
// with the leak checker: blocks play on an audio thread of their own and host parameters change
// from the message thread while each editor pumps its views. Whatever an opening leaves behind that
// nothing points to any more is reported when the process ends, and its exit status fails the test
// (ctest runs it with LSAN_OPTIONS=exitcode=...). The audio thread's allocations are the business
// of EditorOpenCloseTests, whose counter replaces the same heap functions as the leak checker.

#include "tests/processor/juce_ext/EditorSession.h"
#include "tests/processor/juce_ext/FactoryPack.h"

#include <gtest/gtest.h>

namespace
{
const bool corePackInstalled = rig_test::installFactoryPack();
} // namespace

TEST(EditorLeaks, FiftyOpeningsWhileAudioRunsLeaveNothingUnreachable)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    ASSERT_TRUE(corePackInstalled);
    RigvaleProfilerAudioProcessor processor;
    editor_session::prepare(processor);
    {
        editor_session::AudioThread<editor_session::Unwatched> audio(processor);
        const auto unwatched = [](auto&& apply) { apply(); };
        for (int opening = 0; opening < 50; ++opening)
            ASSERT_TRUE(editor_session::openTickAndClose(processor, opening, unwatched)) << "the plug-in opens the product's editor";
        audio.playOn(20);
        EXPECT_GT(audio.blocks.load(), 100);
    }
    processor.releaseResources();
}
