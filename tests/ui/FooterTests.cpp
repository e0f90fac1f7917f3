// The footer: what each control is bound to and learns, the section toggles as host gestures, the
// routing display with and without a mono output, the tuner unit's status and mute rules, the
// meters' shaping and the mini tuner's way back from the tuner view.

#include "tests/ui/EditorKit.h"

#include "Source/ui/shell/juce_ext/MidiConfigurableControl.h"

#include "framework/application/MidiBinding.h"
#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

using EditorKit::str;

namespace
{
using Editor = RigvaleProfilerAudioProcessorEditor;

// Opens the full editor over a fake processor and host and drives the footer inside it. User
// actions are imitated by setting values or calling buttonClicked() directly, and their results
// are read from host parameters, program and session metadata or the editor's current view. In the
// other direction, tests change the stored state or the host's levels and call refreshView(),
// which brings the controls up to date. Most tests build a new editor for each case, so no state
// passes from one case to the next.
juce::String text(const Ostrum::Variant& v) { return Ostrum::juce_ext::toJuceString(v.getString()); }

// Refreshes the menu's item states first, then finds the preset learn entry by its text. It also
// gives false when there is no such entry, so a false result alone does not tell a disabled item
// from an absent one.
bool presetLearnEnabled(MidiConfigurableControl& control)
{
    control.updateMenuItemStates();
    for (juce::PopupMenu::MenuItemIterator it(control.getMenu()); it.next();)
        if (it.getItem().text == MidiConfigurableControl::learnPresetText)
            return it.getItem().isEnabled;
    return false;
}
} // namespace

TEST(Footer, ControlsAreBoundAndLearnTheirTargets)
{
    EditorKit::Editor e;
    FooterComponent& footer = e.open().getFooter();
    struct Case
    {
        MidiConfigurableControl* control;
        int target;
    };
    // A target of -1 means the control learns nothing. The buttons for the stomps, EQ and effects
    // learn their section's status parameter, while those for the amp and MIDI views only switch
    // views.
    const Case cases[] = {
        { &footer.getViewButton(FooterComponent::stompsButton), FooterComponent::stompsStatus },
        { &footer.getViewButton(FooterComponent::eqButton), FooterComponent::postEqStatus },
        { &footer.getViewButton(FooterComponent::effectsButton), FooterComponent::effectsStatus },
        { &footer.getViewButton(FooterComponent::ampCabButton), -1 },
        { &footer.getViewButton(FooterComponent::midiButton), -1 },
        { &footer.getGateKnob(), FooterComponent::gateThreshold },
        { &footer.getOutputKnob(), FooterComponent::outputLevel },
        { &footer.getInputKnob(), -1 },
        { &footer.getRoutingSwitch(), -1 },
        { &footer.getMiniTuner(), Ostrum::TunerShowHide },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.control->getMidiLearnTarget().index, c.target);
        // The listener is checked only for controls that have a target; nothing is required of the
        // others.
        if (c.target >= 0)
        {
            // The cast gives the address of the processor's listener base, the same type the
            // control returns, so the two pointers can be compared.
            EXPECT_EQ(c.control->getMidiLearnListener(), static_cast<MidiLearnListener*>(&e.processor));
        }
    }
    EXPECT_FALSE(presetLearnEnabled(footer.getMiniTuner())) << "the mini tuner learns globally only";
    // The positive counterpart to the check above: it shows that the entry is found by its text
    // and can be enabled.
    EXPECT_TRUE(presetLearnEnabled(footer.getGateKnob()));

    // The two attached knobs write their host parameters; the input knob writes the session.
    footer.getGateKnob().setValue(0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(e.processor.getHostParameterValue(FooterComponent::gateThreshold), 0.25f);
    footer.getOutputKnob().setValue(0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(e.processor.getHostParameterValue(FooterComponent::outputLevel), 0.75f);
    footer.getInputKnob().setValue(0.625, juce::sendNotificationSync);
    // 0.625 is exact in binary, so it can be compared without a tolerance.
    EXPECT_EQ(e.processor.getSessionMetadata(str("InputLevel")).getDouble(), 0.625);

    // The bottom of the range reads as a word and not as a level, and the top drops its decimals.
    const auto& gate = footer.getGateValueLabel().getMapper();
    EXPECT_EQ(Ostrum::juce_ext::toJuceString(gate.textWithUnitOf(0.0f)), "OFF");
    EXPECT_EQ(Ostrum::juce_ext::toJuceString(gate.textWithUnitOf(0.5f)), "-46.0 dB");
    EXPECT_EQ(Ostrum::juce_ext::toJuceString(gate.textWithUnitOf(1.0f)), "0 dB") << "exactly 0 is written without decimals";

    // In the order of the section index, since getSectionLabel(c) is compared with captions[c].
    const char* captions[] = { "INPUT", "GATE", "TUNER", "STOMPS", "AMP & CAB", "EQ", "EFFECTS", "MIDI", "ROUTING", "OUTPUT" };
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(footer.getSectionLabel(c).getText(), captions[c]);
    EXPECT_EQ(FooterComponent::columnX(7.83f), 784);
    EXPECT_EQ(FooterComponent::columnX(8.38f), 833);
}

// Clicks a section button with different views showing and checks the parameter, the view and the
// logged gesture. The section toggles only if its own view is showing with no overlay above it;
// otherwise the click leads to that view and leaves the parameter alone.
TEST(Footer, ASectionButtonOnItsOwnViewTogglesTheSectionAsOneGestureOtherwiseItSwitchesViews)
{
    struct Case
    {
        int button, view, parameter;
        int shownView;
        bool overlay;
        float before, after;
        int viewAfter;
    };
    // A value of 0.5 or more counts as on: 0.4 goes to 1.0, while 0.5 goes to 0.0. Where before
    // and after are equal, the click only switches the view or lands on the view under the
    // overlay.
    const Case cases[] = {
        { FooterComponent::stompsButton, 0, 3, 0, false, 0.4f, 1.0f, 0 },
        { FooterComponent::stompsButton, 0, 3, 0, false, 0.5f, 0.0f, 0 },
        { FooterComponent::stompsButton, 0, 3, 1, false, 0.5f, 0.5f, 0 },
        { FooterComponent::stompsButton, 0, 3, 0, true, 0.5f, 0.5f, 0 },
        { FooterComponent::eqButton, 2, 9, 2, false, 1.0f, 0.0f, 2 },
        { FooterComponent::eqButton, 2, 9, 3, false, 1.0f, 1.0f, 2 },
        { FooterComponent::effectsButton, 3, 10, 3, false, 0.0f, 1.0f, 3 },
        { FooterComponent::effectsButton, 3, 10, 4, true, 0.0f, 0.0f, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.parameter) + " from view " + juce::String(c.shownView) + (c.overlay ? " under an overlay" : ""));
        EditorKit::Editor e;
        Editor& editor = e.open();
        FooterComponent& footer = editor.getFooter();
        editor.setCurrentView(c.shownView);
        // Sets the starting value the way a host parameter change arrives. The log is cleared
        // afterwards, so only the click's own gesture is compared.
        e.processor.getHostParameter(c.parameter)->setValueNotifyingHost(c.before);
        footer.overlayShown = c.overlay;
        e.processor.clearEvents();
        // Calls the handler directly, without the button's own click handling, so what follows is
        // the footer's doing alone.
        footer.buttonClicked(&footer.getViewButton(c.button));
        EXPECT_FLOAT_EQ(e.processor.getHostParameterValue(c.parameter), c.after);
        EXPECT_EQ(editor.getCurrentView(), c.viewAfter);
        // The toggle state marks the view being shown, not whether the section is on. It is set
        // even after a click that turned the section off.
        EXPECT_TRUE(footer.getViewButton(c.button).getToggleState());
        if (c.after != c.before)
        {
            // The log writes values with four decimals, so the expected text is formatted the same
            // way.
            const juce::String p(c.parameter);
            const juce::StringArray expected{ "begin " + p, "set " + p + " " + juce::String(c.after, 4), "end " + p };
            EXPECT_EQ(e.processor.eventLines(), expected);
        }
        footer.refreshView();
        // The section's on or off state shows as opacity, with the same threshold of 0.5 as the
        // toggle.
        EXPECT_FLOAT_EQ(footer.getViewButton(c.button).getAlpha(), c.after >= 0.5f ? 1.0f : 0.2f) << "the section's shading";
    }
}

// Stores a program routing and a locked routing, opens the editor on a processor with one or two
// outputs, and checks what the switch and the lock show.
TEST(Footer, TheRoutingSwitchShowsTheProgramOrTheLockedRoutingAndMonoOnAMonoOutput)
{
    struct Case
    {
        int outputs;
        const char* program;
        const char* locked;
        double shown;
        bool switchEnabled, lockEnabled, lockOn;
    };
    // A locked routing wins over the program's and disables the switch: Stereo locked to
    // Mono/Stereo shows 0.5. An empty program routing shows as Stereo. With one output the switch
    // stays at 0.0 and both controls are disabled, but the lock button still tells whether a
    // routing is locked.
    const Case cases[] = {
        { 2, "Mono", "LockedRoutingNone", 0.0, true, true, false },   { 2, "Mono/Stereo", "LockedRoutingNone", 0.5, true, true, false },
        { 2, "Stereo", "LockedRoutingNone", 1.0, true, true, false }, { 2, "", "LockedRoutingNone", 1.0, true, true, false },
        { 2, "Stereo", "Mono/Stereo", 0.5, false, true, true },       { 1, "Stereo", "LockedRoutingNone", 0.0, false, false, false },
        { 1, "Mono/Stereo", "Stereo", 0.0, false, false, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.outputs) + " outputs, " + c.program + ", " + c.locked);
        EditorKit::Editor e;
        // The output count is set before the editor opens, so the footer meets it from the start.
        e.processor.setPlayConfigDetails(2, c.outputs, 44100.0, 256);
        e.processor.setProgramMetadata(str("Routing"), Ostrum::Variant::fromString(str(c.program)));
        e.processor.putSessionMetadata(str("LockedRouting"), Ostrum::Variant::fromString(str(c.locked)));
        FooterComponent& footer = e.open().getFooter();
        footer.refreshView();
        EXPECT_EQ(footer.getRoutingSwitch().getValue(), c.shown);
        EXPECT_EQ(footer.getRoutingSwitch().isEnabled(), c.switchEnabled);
        // The label is dimmed together with the switch, so a disabled switch also looks disabled.
        EXPECT_FLOAT_EQ(footer.getRoutingLabel(1).getAlpha(), c.switchEnabled ? 1.0f : 0.2f);
        EXPECT_EQ(footer.getLockRoutingButton().isEnabled(), c.lockEnabled);
        EXPECT_EQ(footer.getLockRoutingButton().getToggleState(), c.lockOn);
    }
}

TEST(Footer, TheRoutingSwitchAndItsLockWriteTheProgramAndTheSession)
{
    EditorKit::Editor e;
    FooterComponent& footer = e.open().getFooter();
    // The switch has three positions, and these values are the middles of the thirds of its range:
    // 1/6, 1/2 and 5/6.
    const std::pair<double, const char*> clicks[] = { { 1.0 / 6.0, "Mono" }, { 0.5, "Mono/Stereo" }, { 5.0 / 6.0, "Stereo" } };
    for (const auto& [value, routing] : clicks)
    {
        footer.getRoutingSwitch().setValue(value, juce::sendNotificationSync);
        EXPECT_EQ(text(e.processor.getProgramMetadata(str("Routing"))), routing);
    }

    // Calling buttonClicked() directly does not flip the button as a mouse click would, so the
    // state is set first, without a notification that could run the handler a second time.
    footer.getLockRoutingButton().setToggleState(true, juce::dontSendNotification);
    footer.buttonClicked(&footer.getLockRoutingButton());
    // Locking stores the routing shown at that moment, the Stereo left by the last click of the
    // loop.
    EXPECT_EQ(text(e.processor.getSessionMetadata(str("LockedRouting"))), "Stereo");
    // Changes the program's routing under the lock, so that the program and the locked value
    // differ for the checks below.
    e.processor.setProgramMetadata(str("Routing"), Ostrum::Variant::fromString(str("Mono")));
    footer.refreshView();
    EXPECT_EQ(footer.getRoutingSwitch().getValue(), 1.0) << "the locked routing shows";
    footer.getLockRoutingButton().setToggleState(false, juce::dontSendNotification);
    footer.buttonClicked(&footer.getLockRoutingButton());
    // Unlocking copies the locked routing into the program, so Stereo replaces the Mono stored
    // above and the sound does not jump back.
    EXPECT_EQ(text(e.processor.getProgramMetadata(str("Routing"))), "Stereo");
    EXPECT_EQ(text(e.processor.getSessionMetadata(str("LockedRouting"))), "LockedRoutingNone");

    footer.getLockEqButton().setToggleState(true, juce::dontSendNotification);
    footer.buttonClicked(&footer.getLockEqButton());
    // The EQ lock is stored as a plain flag, unlike the routing lock, which stores the name of the
    // locked routing.
    EXPECT_TRUE(e.processor.getSessionMetadata(str("SectionLockEq")).getBool());
}

// Gives the host's tuner unit a starting status and mute, refreshes the footer once, and checks
// what it wrote back.
TEST(Footer, TheTunerRunsWhileItsViewOrTheMiniTunerNeedsItAndMutesOnlyOnItsView)
{
    struct Case
    {
        int view;
        bool miniTuner, tunerMute;
        float statusBefore, statusAfter, muteBefore, muteAfter;
    };
    // View 5 is the tuner view. The status becomes 1 on that view or with the mini tuner on, and
    // otherwise 0. The mute becomes 1 only on the tuner view with the mute setting on, so the
    // fifth case clears it. In the last case the unit is stopped and stays stopped, and its mute
    // keeps the old value of 1.
    const Case cases[] = {
        { 1, false, false, 1.0f, 0.0f, 0.0f, 0.0f }, { 5, false, false, 0.0f, 1.0f, 0.0f, 0.0f },
        { 1, true, false, 0.0f, 1.0f, 0.0f, 0.0f },  { 5, false, true, 1.0f, 1.0f, 0.0f, 1.0f },
        { 2, true, true, 1.0f, 1.0f, 1.0f, 0.0f },   { 2, false, false, 0.0f, 0.0f, 1.0f, 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.view) + (c.miniTuner ? " mini tuner" : "") + (c.tunerMute ? " mute" : ""));
        EditorKit::Editor e;
        e.processor.putSessionMetadata(str("MiniTunerStatus"), Ostrum::Variant::fromBool(c.miniTuner));
        e.processor.putSessionMetadata(str("TunerMute"), Ostrum::Variant::fromBool(c.tunerMute));
        Editor& editor = e.open();
        editor.setCurrentView(c.view);
        FooterComponent& footer = editor.getFooter();
        // Set after the editor is open and its view chosen, so that nothing done on the way there
        // can disturb the case's starting values.
        e.host.tuner = { c.statusBefore, c.muteBefore };
        footer.refreshView();
        EXPECT_EQ(e.host.tuner[RigEditorHost::tunerStatus], c.statusAfter);
        EXPECT_EQ(e.host.tuner[RigEditorHost::tunerMute], c.muteAfter);
        EXPECT_EQ(footer.getMiniTuner().isTunerActive(), c.miniTuner && c.view != 5) << "the tuner view's button is no display";
        // The enable button follows the stored setting on every view, even on the tuner view,
        // where the mini tuner itself is not active.
        EXPECT_EQ(footer.getMiniTunerEnableButton().getToggleState(), c.miniTuner);
    }
}

// Uses one editor for three situations in turn: going to the tuner and back, clicking under an
// overlay, and working with no editor registered at the host.
TEST(Footer, TheMiniTunerGoesToTheTunerViewAndBackToTheViewBefore)
{
    EditorKit::Editor e;
    Editor& editor = e.open();
    FooterComponent& footer = editor.getFooter();
    // The view to come back to. The second click has to restore this one, not a fixed default.
    editor.setCurrentView(Editor::postEqView);
    footer.buttonClicked(&footer.getMiniTuner());
    EXPECT_EQ(editor.getCurrentView(), Editor::tunerView);
    EXPECT_TRUE(footer.getMiniTuner().getToggleState());
    footer.buttonClicked(&footer.getMiniTuner());
    EXPECT_EQ(editor.getCurrentView(), Editor::postEqView);
    EXPECT_TRUE(footer.getViewButton(FooterComponent::eqButton).getToggleState());

    // Under an overlay it always goes to the tuner.
    editor.setCurrentView(Editor::tunerView);
    // The editor is already on the tuner view, where a click would normally go back. The overlay
    // flag makes the same click stay there.
    footer.overlayShown = true;
    footer.buttonClicked(&footer.getMiniTuner());
    EXPECT_EQ(editor.getCurrentView(), Editor::tunerView);

    // Without an editor only the footer's own buttons follow.
    EXPECT_EQ(footer.getCurrentView(), Editor::tunerView);
    // The footer finds the editor through the host, so clearing it there is enough to make
    // getCurrentView() report noEditorView, although the editor object still exists.
    e.host.setOpenEditor(nullptr);
    EXPECT_EQ(footer.getCurrentView(), FooterComponent::noEditorView);
    footer.buttonClicked(&footer.getViewButton(FooterComponent::midiButton));
    EXPECT_TRUE(footer.getViewButton(FooterComponent::midiButton).getToggleState());
    // Puts the editor back, so that the host is as open() left it when the kit is torn down.
    e.host.setOpenEditor(&editor);
}

TEST(Footer, MetersShapeTheLevels)
{
    // Levels at or below 0 give 0 and levels at or above 1 give 1. In between, the curve lifts
    // quiet signals: 0.125 already fills more than half of the meter.
    for (const auto& [v, shaped] : { std::pair{ -1.0f, 0.0f }, std::pair{ 0.0f, 0.0f }, std::pair{ 0.125f, 0.5625f },
                                     std::pair{ 0.5f, 0.9f }, std::pair{ 1.0f, 1.0f }, std::pair{ 3.0f, 1.0f } })
        EXPECT_FLOAT_EQ(shapeMeterLevel(v), shaped) << v;

    EditorKit::Editor e;
    FooterComponent& footer = e.open().getFooter();
    // The inputs are halved first (they are after the input gain of up to 2).
    e.host.inputLevels = { 0.25f, 2.0f };
    e.host.outputLevels = { 0.125f, 0.0f };
    footer.refreshView();
    // Meters 0 and 1 are the inputs, 2 and 3 the outputs. The input of 0.25 is halved to 0.125 and
    // so matches the output of 0.125, which is not halved; the input of 2.0 becomes 1.0, the top
    // of the meter.
    const float expected[] = { shapeMeterLevel(0.125f), 1.0f, shapeMeterLevel(0.125f), 0.0f };
    // The meter shows its level in a fixed number of steps, so the displayed value may differ from
    // the shaped one by up to one step.
    for (int m = 0; m < 4; ++m)
        EXPECT_NEAR(footer.getMeter(m).getDisplayedLevel(), expected[m], 1.0 / VectorVerticalMeter::steps) << m;
}
