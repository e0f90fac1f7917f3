// The MIDI settings page: its tabs and what they show, the kept tab, the layout, and the export
// and import of the global bindings through the harness's file choosers and dialogs.
#include "Source/ui/shell/juce_ext/MidiSettingsComponent.h"
#include "Source/ui/shell/juce_ext/RigvalePalette.h"
#include "tests/ui/MidiSettingsKit.h"
#include "tests/ui/harness/FakeDesktopServices.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include "framework/application/MidiLearnHandler.h"

#include <gtest/gtest.h>

using Ostrum::MidiBinding;
using UiHarness::FakeDesktopServices;
using UiHarness::FakeRigProcessor;

using namespace MidiSettingsKit;

struct MidiSettingsView : MidiSettingsFixture
{
};

TEST_F(MidiSettingsView, TabsShowTheirChildrenAndTheSlotKeepsTheTab)
{
    // Children in order: Global, Preset, Import, Export, global table, feature table, preset table, hint.
    struct Case
    {
        int slot;
        const char* shows;
    };
    const Case cases[] = {
        { 0, "G1* P1 I1 E1 T01 T11 T20 hint0" },
        { 1, "G1 P1* I0 E0 T00 T10 T21 hint1" },
        { 2, "G1 P1 I1 E1 T01 T11 T20 hint0" }, // another value: the global children, no accent
    };
    for (const Case& c : cases)
    {
        juce::var slot(c.slot);
        {
            MidiSettingsComponent view(processor, slot);
            EXPECT_EQ(shown(view), c.shows) << c.slot;
            EXPECT_EQ(view.getSelectedTab(), c.slot);
            slot = 7;
        }
        EXPECT_EQ(static_cast<int>(slot), c.slot); // written back when the view closes
    }

    juce::var slot(0);
    MidiSettingsComponent view(processor, slot);
    child<juce::TextButton>(view, "Preset Bindings")->onClick();
    EXPECT_EQ(shown(view), "G1 P1* I0 E0 T00 T10 T21 hint1");
    child<juce::TextButton>(view, "Global Bindings")->onClick();
    EXPECT_EQ(shown(view), "G1* P1 I1 E1 T01 T11 T20 hint0");
}

TEST_F(MidiSettingsView, LayoutAtTheDesignSize)
{
    juce::var slot(0);
    MidiSettingsComponent view(processor, slot);
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 980, 637));
    juce::StringArray bounds;
    for (auto* c : view.getChildren())
        bounds.add(c->getBounds().toString());
    EXPECT_EQ(bounds.joinIntoString(" | "),
              "29 24 460 40 | 490 24 460 40 | 730 569 100 40 | 850 569 100 40 | 29 327 921 220 | 29 89 921 220 | "
              "29 89 921 520 | 29 612 800 36");
}
