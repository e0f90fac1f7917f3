// MIDI learn on a real desktop: a right click with the display's mouse on a knob opens its
// learn menu, and choosing "MIDI Learn - Preset" arms the processor's learn; a click outside the
// learn prompt while it waits closes it with the result 1, as its "Cancel" does.
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/MidiLearnAlertWindow.h"
#include "tests/ui/desktop/XTestMouse.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/Snapshots.h"

#include "framework/application/MidiLearnHandler.h"

#include <gtest/gtest.h>

using UiHarness::FakeRigProcessor;
using UiHarness::XTestMouse;

namespace
{
/** A window of the editor's colour at a fixed place on the screen. */
class TestWindow : public juce::Component
{
public:
    TestWindow()
    {
        setBounds(100, 100, 400, 300);
        addToDesktop(0);
        setVisible(true);
        toFront(true);
    }
    ~TestWindow() override { removeFromDesktop(); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff0b0b0c)); }
};

juce::Image greyStrip(int frames, int size)
{
    juce::Image strip(juce::Image::ARGB, size, size * frames, true);
    juce::Graphics(strip).fillAll(juce::Colours::grey);
    return strip;
}

/** The desktop window that is not the test's own: the open menu. */
juce::Component* otherWindow(const juce::Component& own)
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent(i); c != &own && c->isShowing())
            return c;
    return nullptr;
}

/** The child of a menu window that shows the item with that text. */
juce::Component* menuItem(juce::Component& menu, const juce::String& text)
{
    for (auto* child : menu.getChildren())
    {
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
            return child;
        if (auto* inner = menuItem(*child, text))
            return inner;
    }
    return nullptr;
}

void click(XTestMouse& mouse, unsigned int button)
{
    mouse.button(true, button);
    UiHarness::dispatchPendingMessages();
    mouse.button(false, button);
}
} // namespace

TEST(DesktopMidiLearn, ARightClickOnAKnobOpensItsLearnMenu)
{
    XTestMouse mouse;
    ASSERT_TRUE(mouse.isOpen()) << "no display: run through run-with-xvfb.sh";
    FakeRigProcessor processor;
    TestWindow window;
    FilmStripKnob knob(greyStrip(111, 60), 111, false, "Gain");
    knob.setTopLeftPosition(40, 40);
    window.addAndMakeVisible(knob);
    MidiLearnTarget target;
    target.index = FakeRigProcessor::indexOf("Preamp Gain");
    knob.setMidiLearnTarget(&processor, target);
    knob.setValue(0.4, juce::dontSendNotification);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return window.isShowing() && window.getPeer() != nullptr; }));

    const juce::Point<int> centre = knob.localPointToGlobal(juce::Point<int>(30, 30));
    ASSERT_TRUE(UiHarness::pumpUntil(
        [&] {
            mouse.moveTo(centre);
            return knob.isMouseOver();
        },
        std::chrono::milliseconds(5000)));
    click(mouse, XTestMouse::rightButton);
    juce::Component* menu = nullptr;
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return (menu = otherWindow(window)) != nullptr; })) << "the menu did not open";
    EXPECT_EQ(knob.getValue(), 0.4) << "the right click did not move the knob";
    UiHarness::writePng(UiHarness::snapshot(*menu), UiHarness::snapshotFolder().getChildFile("midi-learn-menu.png"));

    juce::Component* preset = menuItem(*menu, "MIDI Learn - Preset");
    ASSERT_NE(preset, nullptr);
    ASSERT_NE(menuItem(*menu, "MIDI Learn - Global"), nullptr);
    EXPECT_GE(menu->getWidth(), 128);
    EXPECT_LE(menu->getScreenBounds().getTopLeft().getDistanceFrom(centre), 4) << "the menu opens at the mouse";

    // The menu takes a click once it has been open for a quarter of a second.
    mouse.moveTo(preset->getScreenBounds().getCentre());
    UiHarness::pumpFor(std::chrono::milliseconds(300));
    click(mouse, XTestMouse::leftButton);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return processor.getMidiLearnHandler()->isLearning(); })) << "learn was not armed";
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return otherWindow(window) == nullptr; }));

    const auto learned = processor.getMidiLearnHandler()->handleLearnMessage({ Ostrum::MidiBinding::KindCC, 21 });
    ASSERT_TRUE(learned.has_value());
    EXPECT_EQ(learned->scope, 0);
    EXPECT_EQ(learned->target, target.index);
}

TEST(DesktopMidiLearn, AClickOutsideThePromptEndsItWithResultOne)
{
    XTestMouse mouse;
    ASSERT_TRUE(mouse.isOpen()) << "no display: run through run-with-xvfb.sh";
    TestWindow editor;
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return editor.isShowing() && editor.getPeer() != nullptr; }));

    // Built as the editor builds it.
    MidiLearnAlertWindow prompt("MIDI Learn", "Press or move the MIDI control to bind to this feature", juce::MessageBoxIconType::NoIcon);
    prompt.addButton("Cancel", 1, juce::KeyPress(juce::KeyPress::escapeKey));
    prompt.setEscapeKeyCancels(true);
    prompt.setAlwaysOnTop(true);
    int result = -1;
    prompt.enterModalState(true, juce::ModalCallbackFunction::create([&](int r) { result = r; }), false);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return prompt.isShowing() && prompt.getPeer() != nullptr; }));
    UiHarness::writePng(UiHarness::snapshot(prompt), UiHarness::snapshotFolder().getChildFile("midi-learn-prompt.png"));

    const juce::Point<int> outside = editor.localPointToGlobal(juce::Point<int>(20, 20));
    ASSERT_FALSE(prompt.getScreenBounds().contains(outside));
    ASSERT_TRUE(UiHarness::pumpUntil(
        [&] {
            mouse.moveTo(outside);
            return juce::Desktop::getMousePosition() == outside;
        },
        std::chrono::milliseconds(5000)));
    click(mouse, XTestMouse::leftButton);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return result != -1; }));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(prompt.isCurrentlyModal());
}
