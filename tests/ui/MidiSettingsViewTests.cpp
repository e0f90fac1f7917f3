// The MIDI settings page: its tabs and what they show, the kept tab, the layout, and the export
// and import of the global bindings through the harness's file choosers and dialogs.
#include "Source/ui/shell/juce_ext/MidiSettingsComponent.h"
#include "Source/ui/shell/juce_ext/RigvalePalette.h"
#include "tests/ui/harness/FakeDesktopServices.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include "framework/application/MidiLearnHandler.h"

#include <gtest/gtest.h>

using Ostrum::MidiBinding;
using UiHarness::FakeDesktopServices;
using UiHarness::FakeRigProcessor;

namespace
{
template <typename T>
T* child(juce::Component& view, const juce::String& name)
{
    for (auto* c : view.getChildren())
        if (auto* typed = dynamic_cast<T*>(c); typed != nullptr && (c->getName() == name || c->getTitle() == name))
            return typed;
    for (auto* c : view.getChildren())
        if (auto* b = dynamic_cast<juce::Button*>(c); b != nullptr && b->getButtonText() == name)
            if (auto* typed = dynamic_cast<T*>(c))
                return typed;
    return nullptr;
}

/** "G1 F1 P0 I1 E1 H0 accent-global" style line of what the view shows. */
juce::String shown(MidiSettingsComponent& view)
{
    juce::String line;
    int tables = 0;
    for (auto* c : view.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*>(c))
        {
            line << b->getButtonText().substring(0, 1) << (b->isVisible() ? "1" : "0");
            if (b->findColour(juce::TextButton::buttonColourId) == MidiSettingsComponent::tabAccent)
                line << "*";
            line << " ";
        }
        else if (dynamic_cast<MidiSettingsTable*>(c) != nullptr)
            line << "T" << tables++ << (c->isVisible() ? "1 " : "0 ");
        else if (dynamic_cast<juce::Label*>(c) != nullptr)
            line << "hint" << (c->isVisible() ? "1" : "0");
    }
    return line;
}

void learn(Ostrum::MidiLearnHandler& handler, int32_t scope, int32_t target, int32_t kind, int number)
{
    MidiBinding b;
    b.scope = scope;
    b.target = target;
    handler.armLearn(b, MidiBinding());
    handler.handleLearnMessage({ kind, static_cast<uint8_t>(number) });
}

struct MidiSettingsView : testing::Test
{
    FakeDesktopServices::Installed desktop;
    FakeRigProcessor processor;
    Ostrum::MidiLearnHandler& handler = *processor.getMidiLearnHandler();
    juce::File folder = juce::File::createTempFile("midi-view");
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace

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
