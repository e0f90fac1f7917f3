/*
 * Puts capture stomp faces on a fake processor and browser host and gives tests the means to drive
 * them. A loaded trace has two parts that have to agree: the program in the host's slotTraces and
 * a metadata entry on the processor, both under the slot's traceKey. Tests load a trace, call
 * refreshView or mouseUp on a face, then read its widgets or the host's list of calls.
 */
#pragma once

// A capture stomp face on the stand-in processor and browser host, with the trace loading and
// the mouse releases its tests need.

#include "Source/ui/rig/juce_ext/PedalNeuralMimeonComponent.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/FakeDesktopServices.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include <gtest/gtest.h>

namespace CaptureStompFixture
{
inline Ostrum::String text(const juce::String& s) { return Ostrum::String::fromJuceString(s); }

struct CaptureStompTest : testing::Test
{
    // Stays above host, which is constructed from it: members are built in this order and
    // destroyed in reverse.
    UiHarness::TraceLibrary traces;
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeBrowserHost host{ traces };
    UiHarness::FakeDesktopServices::Installed desktop;

    std::unique_ptr<PedalNeuralMimeonComponent> make(int slot, RigvaleBrowsers::BrowserHost* withHost)
    {
        auto face = std::make_unique<PedalNeuralMimeonComponent>(processor, withHost, slot, "pedalNeuralMimeonView");
        face->setVisible(true);
        return face;
    }

    /** Loads a trace of that name and id into the slot as the processor would. */
    void loadTrace(int slot, const juce::String& name, const juce::String& uuid)
    {
        const juce::String key = PedalNeuralMimeonComponent::slotOf(slot).traceKey;
        Ostrum::Program trace = traces.templateProgram;
        trace.setName(text(name));
        trace.setMetadataValue(text("TraceUuid"), Ostrum::Variant::fromString(text(uuid)));
        // Loading into a slot a second time replaces its trace, where a plain insert would keep
        // the first.
        host.slotTraces.insert_or_assign(key, trace);
        processor.setProgramMetadata(text(key), Ostrum::Variant::fromString(text("{model}")));
    }

    juce::String slotValue(int slot)
    {
        return processor.getProgramMetadata(text(PedalNeuralMimeonComponent::slotOf(slot).traceKey)).toString().toJuceString();
    }

    static juce::MouseEvent releaseAt(PedalNeuralMimeonComponent& face, juce::Point<float> at, juce::ModifierKeys mods)
    {
        // The press position equals the release and the drag flag is false, so the event reads as
        // a single click.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &face, &face,
                                juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    }

    static juce::Point<float> onName(PedalNeuralMimeonComponent& face)
    {
        // The centre is in the coordinates of the button's parent, so it suits releaseAt only
        // while the button is a direct child of the face.
        return face.getTraceNameButton().getBoundsInParent().getCentre().toFloat();
    }

    static bool removeEnabled(const juce::PopupMenu& menu)
    {
        // A menu without the item gives the same false as one where the item is disabled.
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().itemID == PedalNeuralMimeonComponent::removeTraceItem)
                return it.getItem().isEnabled;
        return false;
    }
};
} // namespace CaptureStompFixture
