// The MIDI-learn menu of a bindable control: its items and their states, what opens it, and the
// request its items send to the processor's real MIDI learn (the harness's processor).
#include "Source/ui/shell/juce_ext/FilmStripToggleButton.h"
#include "Source/ui/shell/juce_ext/MidiConfigurableControl.h"
#include "Source/ui/shell/juce_ext/SliderMidiAware.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include "framework/application/MidiLearnHandler.h"

#include <gtest/gtest.h>

#include <memory>

using UiHarness::FakeRigProcessor;

namespace
{
/** The menu as lines: "---" for a separator, the text with "(off)" when disabled and "(ticked)". */
juce::StringArray menuLines(ConfigurableControl& control)
{
    // The refresh has to come first: item states are taken from the control's provider at this
    // call, so without it the lines would show whatever an earlier refresh left behind.
    control.updateMenuItemStates();
    juce::StringArray lines;
    // The iterator stands on no item until next() has run, which the loop condition sees to. Items
    // inside submenus are not visited, because the recursive flag is not passed.
    for (juce::PopupMenu::MenuItemIterator items(control.getMenu()); items.next();)
    {
        const auto& item = items.getItem();
        if (item.isSeparator)
            lines.add("---");
        else
            lines.add(item.text + (item.isEnabled ? "" : " (off)") + (item.isTicked ? " (ticked)" : ""));
    }
    return lines;
}

/** Runs the action of the item with that text, as choosing it in the open menu does. */
bool choose(const ConfigurableControl& control, const juce::String& text)
{
    // The enabled state is not looked at, so the action of a disabled item would run too. The
    // result is false when no item has the text or when the matching item carries no action.
    for (juce::PopupMenu::MenuItemIterator items(control.getMenu()); items.next();)
        if (items.getItem().text == text && items.getItem().action)
        {
            items.getItem().action();
            return true;
        }
    return false;
}

// Fields that are not set here, such as data, keep their defaults; a test that needs one sets it
// on the returned target.
MidiLearnTarget targetOf(int index, float min = 0.0f, float max = 1.0f, bool tap = false)
{
    MidiLearnTarget t;
    t.index = index;
    t.min = min;
    t.max = max;
    t.tap = tap;
    return t;
}

/** A listener that keeps the requests it hears. */
struct RequestLog : MidiLearnListener
{
    // The request is copied, so a test can still read it after the control that sent it has been
    // destroyed.
    void midiLearnRequested(const MidiLearnRequest& request) override { requests.push_back(request); }
    std::vector<MidiLearnRequest> requests;
};
} // namespace

TEST(MidiLearnMenu, LearnItemsAreAddedOnceAroundWhatTheMenuHeld)
{
    RequestLog log;
    SliderMidiAware empty(juce::Slider::RotaryVerticalDrag, "knob");
    EXPECT_TRUE(menuLines(empty).isEmpty());
    empty.setMidiLearnTarget(&log, targetOf(30));
    // No separator leads an empty menu.
    EXPECT_EQ(menuLines(empty).joinIntoString("|"), "MIDI Learn - Preset|MIDI Learn - Global|---");
    // Later calls replace the target and the listener but find the learn items already there, so
    // the menu stays at two items and one separator: three lines.
    empty.setMidiLearnTarget(&log, targetOf(31));
    empty.setMidiLearnTarget(nullptr, targetOf(32));
    EXPECT_EQ(menuLines(empty).size(), 3);
    EXPECT_EQ(empty.getMidiLearnTarget().index, 32);
    EXPECT_EQ(empty.getMidiLearnListener(), nullptr);

    FilmStripToggleButton button(juce::Image(), 0, "switch");
    button.addMenuItem("Reset", [] {});
    // The items are added even with a null listener. Since "Reset" is already in the menu, a
    // separator goes between it and the learn items.
    button.setMidiLearnTarget(nullptr, targetOf(11));
    EXPECT_EQ(menuLines(button).joinIntoString("|"), "Reset|---|MIDI Learn - Preset|MIDI Learn - Global|---");
}

TEST(MidiLearnMenu, TheTriggerIsTheRightButtonAloneOnAMenuWithItems)
{
    SliderMidiAware knob(juce::Slider::RotaryVerticalDrag, "knob");
    EXPECT_EQ(knob.getMenuTrigger(), 0x20);
    knob.addSeparator();
    EXPECT_FALSE(knob.isMenuTrigger(juce::ModifierKeys(0x20))) << "a menu of separators only never opens";
    knob.setMidiLearnTarget(nullptr, targetOf(30));

    struct Case
    {
        int flags;
        bool opens;
    };
    // The flags have to equal the trigger as a whole. 0x30 and 0x21 both contain the 0x20 bit, yet
    // neither opens the menu, so testing for that bit alone would fail these cases.
    for (const Case& c : { Case{ 0x20, true }, Case{ 0x21, false }, Case{ 0x22, false }, Case{ 0x24, false }, Case{ 0x28, false },
                           Case{ 0x10, false }, Case{ 0x30, false }, Case{ 0x00, false } })
        EXPECT_EQ(knob.isMenuTrigger(juce::ModifierKeys(c.flags)), c.opens) << std::hex << c.flags;

    int32_t ctrlRight = 0x22;
    // The new trigger replaces the old one instead of joining it: afterwards 0x22 opens the menu
    // and plain 0x20 no longer does.
    knob.setMenuTrigger(ctrlRight);
    EXPECT_TRUE(knob.isMenuTrigger(juce::ModifierKeys(0x22)));
    EXPECT_FALSE(knob.isMenuTrigger(juce::ModifierKeys(0x20)));
}

TEST(MidiLearnMenu, ItemStatesComeFromTheProviderWhenTheMenuOpens)
{
    SliderMidiAware tuner(juce::Slider::RotaryVerticalDrag, "tuner");
    // The provider is set while the menu still has no learn items. Its answer reaches them all the
    // same, because menuLines refreshes the states before reading them.
    tuner.setMenuStateProvider(getGlobalOnlyMidiLearnMenuState());
    tuner.setMidiLearnTarget(nullptr, targetOf(Ostrum::TunerShowHide));
    EXPECT_EQ(menuLines(tuner).joinIntoString("|"), "MIDI Learn - Preset (off)|MIDI Learn - Global|---");
    // Two calls have to return the same pointer, so controls can share this provider without
    // owning it.
    EXPECT_EQ(getGlobalOnlyMidiLearnMenuState(), getGlobalOnlyMidiLearnMenuState());

    // The first function is left empty, which counts as enabled: the Preset item loses the "(off)"
    // that the provider before it had caused. The second function decides the tick from the item's
    // text.
    MenuStateProvider ticks{ {}, [](int, const juce::String& text) { return text.endsWith("Global"); } };
    tuner.setMenuStateProvider(&ticks);
    EXPECT_EQ(menuLines(tuner).joinIntoString("|"), "MIDI Learn - Preset|MIDI Learn - Global (ticked)|---");

    // Without a provider the states stay as the last provider left them.
    tuner.setMenuStateProvider(nullptr);
    EXPECT_EQ(menuLines(tuner).joinIntoString("|"), "MIDI Learn - Preset|MIDI Learn - Global (ticked)|---");
}

TEST(MidiLearnMenu, ChoosingAnItemArmsTheProcessorsLearnWithTheControlsTarget)
{
    struct Case
    {
        const char* item;
        MidiLearnTarget target;
        int scope;
        bool tap; // as learned
    };
    const Case cases[] = {
        { "MIDI Learn - Preset", targetOf(FakeRigProcessor::indexOf("Preamp Gain"), 0.25f, 0.75f), 0, false },
        { "MIDI Learn - Global", targetOf(FakeRigProcessor::indexOf("Comp Status")), 1, false },
        { "MIDI Learn - Global", targetOf(Ostrum::TapTempo, 200.0f, 2000.0f), 1, true }, // the handler forces the tap
        { "MIDI Learn - Preset", targetOf(Ostrum::PresetNext, 0.0f, 1.0f, true), 0, true },
    };
    for (const Case& c : cases)
    {
        // Each case gets its own processor, so a learn armed by one case cannot still be pending
        // in the next.
        FakeRigProcessor processor;
        Ostrum::MidiLearnHandler* handler = processor.getMidiLearnHandler();
        ASSERT_NE(handler, nullptr);
        SliderMidiAware knob(juce::Slider::RotaryVerticalDrag, "knob");
        knob.setMidiLearnTarget(&processor, c.target);
        ASSERT_TRUE(choose(knob, c.item));
        EXPECT_TRUE(handler->isLearning()) << c.item;

        // One message completes the learn: the handler returns the finished binding and stops
        // learning, as the last check in the loop confirms. The optional has to be asserted before
        // its fields are read.
        const auto learned = handler->handleLearnMessage({ Ostrum::MidiBinding::KindCC, 7 });
        ASSERT_TRUE(learned.has_value()) << c.item;
        EXPECT_EQ(learned->scope, c.scope);
        EXPECT_EQ(learned->target, c.target.index);
        EXPECT_EQ(learned->number, 7);
        EXPECT_EQ(learned->min, c.target.min);
        EXPECT_EQ(learned->max, c.target.max);
        // This compares with the case's own tap and not with the target's: the TapTempo target
        // goes in with tap false and comes back with it true.
        EXPECT_EQ(learned->tap, c.tap);
        EXPECT_FALSE(handler->isLearning());
    }
}

TEST(MidiLearnMenu, ItemsWithoutAListenerATargetOrAControlAskNothing)
{
    FakeRigProcessor processor;
    RequestLog log;
    {
        SliderMidiAware knob(juce::Slider::RotaryVerticalDrag, "no listener");
        knob.setMidiLearnTarget(nullptr, targetOf(30));
        // True means that the item was found and its action ran, so the action itself has to cope
        // with the null listener.
        EXPECT_TRUE(choose(knob, "MIDI Learn - Preset"));
    }
    {
        // A control the view gave no target would bind a controller to no parameter.
        SliderMidiAware knob(juce::Slider::RotaryVerticalDrag, "no target");
        knob.setMidiLearnTarget(&processor, MidiLearnTarget());
        // The log takes over from the processor as listener, so a request sent by the choice below
        // would show up in log.requests.
        knob.setMidiLearnTarget(&log, MidiLearnTarget());
        EXPECT_TRUE(choose(knob, "MIDI Learn - Global"));
    }
    EXPECT_TRUE(log.requests.empty());
    EXPECT_FALSE(processor.getMidiLearnHandler()->isLearning());

    // The open menu keeps its items after the control is gone: choosing one then does nothing.
    auto knob = std::make_unique<SliderMidiAware>(juce::Slider::RotaryVerticalDrag, "gone");
    MidiLearnTarget target = targetOf(30);
    target.data = Ostrum::Variant::fromString(Ostrum::String::fromUTF8("bank 2"));
    knob->setMidiLearnTarget(&log, target);
    // This is a copy of the menu, and the copied items carry their own actions. They can therefore
    // still be called after the control has been destroyed.
    const juce::PopupMenu shown = knob->getMenu();
    // Choosing once while the control is alive proves that the action works, so the silence after
    // the reset can only come from the control being gone.
    ASSERT_TRUE(choose(*knob, "MIDI Learn - Preset"));
    ASSERT_EQ(log.requests.size(), 1u);
    EXPECT_EQ(log.requests[0].scope, 0);
    EXPECT_EQ(log.requests[0].target, 30);
    EXPECT_TRUE(log.requests[0].data.isString());
    knob.reset();
    // Separators carry no action, and calling an empty std::function throws, hence the check
    // before the call.
    for (juce::PopupMenu::MenuItemIterator items(shown); items.next();)
        if (items.getItem().action)
            items.getItem().action();
    EXPECT_EQ(log.requests.size(), 1u);
}
