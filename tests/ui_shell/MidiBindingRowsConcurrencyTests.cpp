// The settings view's reloads read the published bindings while another thread learns new ones.
#include "Source/ui/shell/MidiBindingRows.h"

#include "tests/application/MidiLearnTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Ostrum;
using namespace midi_test;

// Learns, completes and now and then removes bindings on a second thread while the test thread
// keeps building the three row lists from a fresh reader. Both threads work on one handler, and an
// atomic flag tells the reading loop when the learner is done. Which bindings a pass sees depends
// on timing, so the checks inside the loop cover only what must hold at any moment.
TEST(MidiBindingRowsConcurrency, ReloadsWhileBindingsAreLearnedAndRemoved)
{
    MidiLearnHandler handler(parameterProgram(), str(freshPath("rows-stress")), str("MIDI Bindings"));
    std::atomic<bool> stop{ false };

    // Learns and removals on another thread, as the audio thread's captured learns are finished.
    std::thread learner([&] {
        for (int i = 0; i < 400; ++i)
        {
            MidiBinding learn;
            learn.scope = i % 3 == 0 ? MidiBinding::ScopeProgram : MidiBinding::ScopeGlobal;
            // For example, i = 3 gives program scope with PresetUserSelected, while i = 4 gives
            // global scope with target 1 and is removed again, as 4 % 5 is 4.
            learn.target = i % 4 == 3 ? PresetUserSelected : i % 3;
            learn.min = 0.1f;
            handler.armLearn(learn, MidiBinding());
            MidiBindingMessage message;
            message.kind = i % 2;
            message.number = static_cast<uint8_t>(i % 128);
            handler.handleLearnMessage(message);
            if (i % 5 == 4)
                handler.removeBinding(learn.target, message);
        }
        stop = true;
    });

    int reloads = 0;
    size_t seen = 0;
    // At least ten passes run even if the learner finishes first.
    while (!stop || reloads < 10)
    {
        const MidiLearnHandler::BindingsReader reader(handler);
        const auto global =
            MidiBindingRows::parameterRows(reader, handler.getParameterNames(), true, MidiBindingRows::compareMessages, true);
        const auto preset =
            MidiBindingRows::parameterRows(reader, handler.getParameterNames(), false, MidiBindingRows::compareNames, false);
        const auto features = MidiBindingRows::featureRows(reader, MidiBindingRows::compareNames, true);
        for (const auto& row : global)
            ASSERT_LT(row.messageNumber, 128);
        // The two preset step rows stand with nothing learned, so a pass must not see fewer.
        ASSERT_GE(features.size(), 2u);
        seen += global.size() + preset.size() + features.size();
        ++reloads;
    }
    learner.join();

    const MidiLearnHandler::BindingsReader reader(handler);
    EXPECT_FALSE(MidiBindingRows::parameterRows(reader, handler.getParameterNames(), true, MidiBindingRows::compareNames, true).empty());
    EXPECT_GT(seen, 0u);
}
