/*
 * Builds the footer's controls once in the constructor and from then on moves data along two
 * separate paths. refreshView pulls host parameters, metadata and levels into the controls without
 * notifying, so a poll is not mistaken for a user's edit; buttonClicked and sliderValueChanged
 * carry the user's edits back out. Two controls, output and gate, are bound to host parameters and
 * need no code in those handlers. View selection is shown by updateViewButtons and carried to the
 * editor by showView. applyTheme swaps the images and then lays everything out again, since new
 * strips change control sizes.
 */
#include "Source/ui/shell/juce_ext/FooterComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/shell/juce_ext/DesignPlacement.h"
#include "Source/ui/shell/juce_ext/MidiConfigurableControl.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"

#include "framework/application/GenericParameter.h"
#include "framework/application/MidiBinding.h"
#include "framework/core/juce_ext/JuceString.h"

namespace
{
constexpr int knobFrames = 111;
// Views 0 to 4 belong to the five view buttons, so the tuner page is the first number without one;
// noEditorView (6) matches neither.
constexpr int tunerView = 5;
// Stored in the session's LockedRouting entry while no lock is set. Other text there is taken as
// the name of the locked routing.
const char* const lockedRoutingNone = "LockedRoutingNone";
// These texts are stored in the metadata and compared with it, so they must stay untranslated;
// routingCaptions holds the translated labels in the same order.
const char* const routingNames[] = { "Mono", "Mono/Stereo", "Stereo" };
const char* const sectionCaptions[] = { "INPUT", "GATE", "TUNER", "STOMPS", "AMP & CAB", "EQ", "EFFECTS", "MIDI", "ROUTING", "OUTPUT" };
const char* const routingCaptions[] = { "MONO", "M->S", "STEREO" };
// Indexed by ViewButton, as is viewButtonScales, so the order must follow that enum.
const char* const viewStrips[] = { "ButtonStompsViewSelector", "ButtonAmpCabViewSelector", "ButtonEqViewSelector", "ButtonFxViewSelector",
                                   "ButtonMidi" };
const float viewButtonScales[] = { 0.35f, 0.35f, 0.4f, 0.4f, 0.4f };

Ostrum::String key(const char* text) { return Ostrum::String::fromUTF8(text); }

juce::Image themed(const char* base)
{
    return RigvaleResourceLoader::getImage(RigvaleLookAndFeel::getInstance().themedEntryName(base, ".png"));
}

juce::String sessionText(Ostrum::juce_ext::AudioApplication& application, const char* name)
{
    return Ostrum::juce_ext::toJuceString(application.getSessionMetadata(key(name)).getString());
}

bool sessionFlag(Ostrum::juce_ext::AudioApplication& application, const char* name)
{
    const Ostrum::Variant& value = application.getSessionMetadata(key(name));
    // An integer entry counts as set when it is not zero; a value that is neither a bool nor an
    // integer reads as false.
    return value.isBool() ? value.getBool() : value.isInt() && value.getInt() != 0;
}

/** The icon with black replaced by the colour, or null when the archive lacks it. */
std::unique_ptr<juce::Drawable> recoloured(const char* entry, juce::Colour colour)
{
    std::unique_ptr<juce::Drawable> drawable = RigvaleResourceLoader::getDrawable(entry);
    if (drawable != nullptr)
        drawable->replaceColour(juce::Colours::black, colour);
    return drawable;
}

/** The MIDI-learn target of a footer control: the index over the whole range. */
MidiLearnTarget learnTarget(int index) { return { index, 0.0f, 1.0f, {}, false }; }

// The gate label reads OFF from 0 up to 1e-9 and a level between -92.0 and 0.0 dB above that. Both
// slices use the same boundary, so no value falls between them.
std::unique_ptr<Ostrum::GenericParameter<float>> gateMapper()
{
    Ostrum::Array<Ostrum::ParameterRangeSlice<float>*> slices;
    slices.add(new Ostrum::LabeledParameterRangeSlice<float>(0.0f, 1e-9f, key("OFF")));
    slices.add(new Ostrum::NumericParameterRangeSlice<float>(1e-9f, 1.0f, Ostrum::ParameterRange(-92.0f, 0.0f), key("dB"), key("%.1f")));
    return std::make_unique<Ostrum::GenericParameter<float>>(key("ParameterTextToValueMapper"), 0.5f, slices);
}
} // namespace

// The mini tuner must not be null: the body dereferences it unchecked. After the move the
// parameter is empty, so the code below has to use the member.
FooterComponent::FooterComponent(RigEditorHost& editorHost, std::unique_ptr<MiniTunerButton> tuner, const juce::String& name)
    : AudioApplicationEditor(editorHost.getApplication(), name)
    , host(editorHost)
    , inputLevelListenerButton("buttonViewInputLevelListener", juce::DrawableButton::ImageFitted)
    , miniTuner(std::move(tuner))
    , inputLevelListener(editorHost)
    , lockStompsButton("buttonLockStomps", juce::DrawableButton::ImageFitted)
    , lockEqButton("buttonLockEq", juce::DrawableButton::ImageFitted)
    , lockEffectsButton("buttonLockEffects", juce::DrawableButton::ImageFitted)
    , lockRoutingButton("buttonLockRouting", juce::DrawableButton::ImageFitted)
    , miniTunerEnableButton("buttonEnableMiniTuner", juce::DrawableButton::ImageFitted)
{
    // Mode 1 here agrees with setFilmStrip, which applyTheme calls later: the strip's upper frame
    // means "on" both before and after a theme change.
    for (int b = 0; b < viewButtonCount; ++b)
        viewButtons[static_cast<size_t>(b)] = std::make_unique<FilmStripToggleButton>(themed(viewStrips[b]), 1, juce::String());
    routingSwitch = std::make_unique<FilmStripMultiStateButton>(themed("ButtonThreeWayToggle"), 3, juce::String());
    inputKnob = std::make_unique<FilmStripKnob>(themed("KnobFooter"), knobFrames, false, juce::String());
    outputKnob = std::make_unique<FilmStripKnob>(themed("KnobFooter"), knobFrames, false, juce::String());
    gateKnob = std::make_unique<FilmStripKnob>(themed("KnobFooter"), knobFrames, false, juce::String());
    for (auto& meter : meters)
        meter = std::make_unique<VectorVerticalMeter>(juce::Colour(0xffffffff), juce::Colours::black.withAlpha(0.07f), juce::String());

    for (auto& button : viewButtons)
        addButton(button.get(), -1);
    addButton(miniTuner.get(), -1);
    // These two have no host parameter behind them, so sliderValueChanged writes their values to
    // the metadata. The output and gate knobs below are attached to parameters instead.
    addKnob(routingSwitch.get(), -1);
    addKnob(inputKnob.get(), -1);
    attachKnobToParameter(outputKnob.get(), outputLevel, -1);
    attachKnobToParameter(gateKnob.get(), gateThreshold, -1);

    const Ostrum::ParameterTextToValueMapper levelMapper(-24.0f, 24.0f, 0, 1, key("dB"));
    addButton(&inputLevelListenerButton, -1);
    inputLevelListenerButton.setEdgeIndent(0);
    inputLevelListenerButton.setClickingTogglesState(true);
    inputLevelListenerButton.setTooltip(juce::translate("Configure input level with input signal"));
    inputLevelListenerButton.setSize(13, 13);
    gateKnob->attachValueLabel(&gateValueLabel, *gateMapper());
    inputKnob->attachValueLabel(&inputValueLabel, levelMapper);
    outputKnob->attachValueLabel(&outputValueLabel, levelMapper);

    // addChildComponent leaves the labels hidden, unlike addAndMakeVisible for the meters below.
    addChildComponent(outputValueLabel);
    addChildComponent(gateValueLabel);
    for (auto& meter : meters)
    {
        // The meter is opaque only where both its colours are; its background here is see-through.
        meter->setEnabled(false);
        addAndMakeVisible(*meter);
    }

    for (const char* caption : sectionCaptions)
    {
        auto* label = sectionLabels.add(std::make_unique<AutoResizableLabel>(juce::String(), juce::String()));
        label->setTypefaceAndHeightRatio(RigvaleLookAndFeel::getBoldTypeface(), 0.52f);
        // A minimum scale of 1 forbids squeezing the glyphs sideways to make a long translation
        // fit.
        label->setMinimumHorizontalScale(1.0f);
        label->setJustificationType(juce::Justification::centred);
        addAndMakeVisible(*label);
        label->setText(juce::translate(caption), juce::dontSendNotification);
    }
    for (const char* caption : routingCaptions)
    {
        auto* label = routingLabels.add(std::make_unique<AutoResizableLabel>(juce::String(), juce::String()));
        label->setTypefaceAndHeightRatio(RigvaleLookAndFeel::getBoldTypeface(), 0.4f);
        label->setMinimumHorizontalScale(1.0f);
        label->setJustificationType(juce::Justification::centred);
        // The routing labels' boxes reach over the routing switch: each is 89 wide around x = 810,
        // so it starts near 766, while the switch is centred on 784. Without this the labels would
        // swallow clicks meant for the switch.
        label->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*label);
        label->setText(juce::translate(caption), juce::dontSendNotification);
    }

    const std::pair<juce::DrawableButton*, const char*> smallButtons[] = {
        { &lockStompsButton, "Lock all Stomps parameters when loading pack presets" },
        { &lockEqButton, "Lock all EQ parameters when loading pack presets" },
        { &lockEffectsButton, "Lock all Effects parameters when loading pack presets" },
        { &lockRoutingButton, "Lock Routing value when loading user presets" },
        { &miniTunerEnableButton, "Enable mini tuner display" },
    };
    for (const auto& [button, tooltip] : smallButtons)
    {
        addButton(button, -1);
        button->setEdgeIndent(0);
        // The button flips before its click is delivered, so buttonClicked reads the state the
        // user has just chosen.
        button->setClickingTogglesState(true);
        button->setTooltip(juce::translate(tooltip));
        button->setSize(13, 13);
    }

    Ostrum::juce_ext::AudioApplication& app = application;
    // Just the views with a section parameter get a target here. The amp and MIDI selectors only
    // switch views and have nothing to learn.
    getViewButton(stompsButton).setMidiLearnTarget(&app, learnTarget(stompsStatus));
    getViewButton(effectsButton).setMidiLearnTarget(&app, learnTarget(effectsStatus));
    getViewButton(eqButton).setMidiLearnTarget(&app, learnTarget(postEqStatus));
    gateKnob->setMidiLearnTarget(&app, learnTarget(gateThreshold));
    outputKnob->setMidiLearnTarget(&app, learnTarget(outputLevel));
    miniTuner->setMenuStateProvider(getGlobalOnlyMidiLearnMenuState());
    miniTuner->setMidiLearnTarget(&app, learnTarget(Ostrum::TunerShowHide));

    // The listener starts as a hidden child of the footer and gets a new parent when
    // openInputLevelDialog hands it to the dialog.
    addChildComponent(inputValueLabel);
    addChildComponent(inputLevelListener);

    // Shows the view kept in the editor state before the first refresh. A number outside 0 to 5
    // leaves every selector unlit.
    updateViewButtons(static_cast<int>(host.getEditorStateValues().slots[EditorStateValues::currentView]));
    setDesignSize(designWidth, designHeight);
    // Has to come last, because it dereferences the controls and labels created above.
    applyTheme();
}

FooterComponent::~FooterComponent()
{
    // The dialog lends its content from this footer: it goes before the content does.
    delete inputLevelDialog.getComponent();
}

// Fractions place items between columns. Columns 0 and 9 lie at 88 and 889; columnX(0.36f) is
// 32.04 + 88, cut to 120, which is 32 units right of the input knob's centre.
int FooterComponent::columnX(float c) { return static_cast<int>(89.0f * c + 44.0f + 44.0f); }

int FooterComponent::getCurrentView() const
{
    const RigvaleProfilerAudioProcessorEditor* editor = host.getOpenEditor();
    return editor != nullptr ? editor->getCurrentView() : noEditorView;
}

// Works as a radio group: all selectors are cleared, then at most one is lit, and none for
// noEditorView. The states are set without notification because a notifying change would arrive in
// buttonClicked as a click.
void FooterComponent::updateViewButtons(int v)
{
    for (auto& button : viewButtons)
        button->setToggleState(false, juce::dontSendNotification);
    miniTuner->setToggleState(false, juce::dontSendNotification);
    // Brings the mini tuner's display back from the stored flag when the tuner page is left; the
    // tuner branch below overrides it.
    miniTuner->setTunerActive(sessionFlag(application, "MiniTunerStatus"));
    if (v >= 0 && v < viewButtonCount)
        viewButtons[static_cast<size_t>(v)]->setToggleState(true, juce::dontSendNotification);
    else if (v == tunerView)
    {
        // While the tuner page shows, the mini tuner is its selected button, not a display.
        miniTuner->setToggleState(true, juce::dontSendNotification);
        miniTuner->setTunerActive(false);
    }
}

// Callers light the selector with updateViewButtons first. This half reaches the editor and does
// nothing when none is open.
void FooterComponent::showView(int v)
{
    RigvaleProfilerAudioProcessorEditor* editor = host.getOpenEditor();
    if (editor == nullptr)
        return;
    editor->setCurrentView(v);
    // The new view would otherwise stay covered. The browser is hidden before the main area is
    // laid out, so the layout runs with it already gone; the capture wizard is hidden along with
    // it, but not when the browser was closed anyway.
    if (editor->getTraceBrowser().isVisible())
    {
        editor->getTraceBrowser().setVisible(false);
        editor->layoutMainArea();
        editor->getCaptureWizard().setVisible(false);
    }
}

void FooterComponent::sectionButtonClicked(int view, int parameter)
{
    // An overlay hides the section the button stands for, so a click then brings the view forward
    // instead of toggling something the user cannot see.
    if (host.getOpenEditor() != nullptr && getCurrentView() == view && !overlayShown)
    {
        if (juce::AudioProcessorParameter* section = application.getHostParameter(parameter))
        {
            const float value = section->getValue();
            // The begin and end calls bracket the change so that a host can record it as one edit.
            // The value snaps to an end of the range: 0.3 becomes 1, while 0.5 and above become 0.
            section->beginChangeGesture();
            section->setValueNotifyingHost(value < 0.5f ? 1.0f : 0.0f);
            section->endChangeGesture();
        }
        // A toggle button flips itself when clicked, so the selector of the view that stays open
        // would go dark without this.
        updateViewButtons(view);
        return;
    }
    updateViewButtons(view);
    showView(view);
}

void FooterComponent::miniTunerClicked()
{
    // The button goes to the tuner page and back. From another page, or under an overlay, the
    // target is the tuner; on the tuner page itself it is the page index held by the host.
    int target = tunerView;
    if (!overlayShown)
    {
        // Must run before getEditorPageIndex below, which supplies the page to return to.
        host.syncEditorPageIndex();
        if (getCurrentView() == tunerView)
            target = host.getEditorPageIndex();
    }
    updateViewButtons(target);
    showView(target);
}

// Finds the control by address. The view numbers passed on equal the ViewButton values, 0 for
// stomps to 4 for MIDI, and updateViewButtons depends on that when it uses a view as an index.
void FooterComponent::buttonClicked(juce::Button* button)
{
    if (button == viewButtons[stompsButton].get())
        sectionButtonClicked(0, stompsStatus);
    else if (button == viewButtons[ampCabButton].get())
    {
        // No section parameter belongs to this view, so a second click merely selects it again.
        updateViewButtons(1);
        showView(1);
    }
    else if (button == viewButtons[eqButton].get())
        sectionButtonClicked(2, postEqStatus);
    else if (button == viewButtons[effectsButton].get())
        sectionButtonClicked(3, effectsStatus);
    else if (button == viewButtons[midiButton].get())
    {
        updateViewButtons(4);
        showView(4);
    }
    else if (button == miniTuner.get())
        miniTunerClicked();
    else if (button == &inputLevelListenerButton)
        openInputLevelDialog();
    else if (button == &lockStompsButton || button == &lockEqButton || button == &lockEffectsButton)
    {
        // The three section locks differ only in the session entry that receives the button's new
        // state.
        const char* name = button == &lockStompsButton ? "SectionLockStomps"
                           : button == &lockEqButton   ? "SectionLockEq"
                                                       : "SectionLockEffects";
        application.setSessionMetadata(key(name), Ostrum::Variant::fromBool(button->getToggleState()));
    }
    else if (button == &lockRoutingButton)
    {
        // Locking copies the program's present routing into the session, where refreshRouting
        // prefers it to the program's own value.
        if (button->getToggleState())
            application.setSessionMetadata(key("LockedRouting"), application.getProgramMetadata(key("Routing")));
        else
        {
            // Unlocking keeps what the user has been seeing: with "Stereo" locked and a program
            // that says "Mono", the program becomes "Stereo". The locked value must be read before
            // the entry is reset below. Only the program's change goes through the undoable call.
            const Ostrum::Variant locked = application.getSessionMetadata(key("LockedRouting"));
            application.setProgramMetadataUndoable(key("Routing"), locked);
            application.setSessionMetadata(key("LockedRouting"), Ostrum::Variant::fromString(key(lockedRoutingNone)));
        }
    }
    else if (button == &miniTunerEnableButton)
    {
        // The new state comes from the stored flag, not from the button; refreshTuner later sets
        // the button from the same flag.
        const bool enabled = !sessionFlag(application, "MiniTunerStatus");
        application.setSessionMetadata(key("MiniTunerStatus"), Ostrum::Variant::fromBool(enabled));
        // On the tuner page the mini tuner acts as the selected button, so the display stays off
        // there and the flag takes effect when another view is selected.
        if (getCurrentView() != tunerView)
            miniTuner->setTunerActive(enabled);
    }
}

void FooterComponent::openInputLevelDialog()
{
    juce::Component* top = getTopLevelComponent();
    // The listener can sit in one dialog at a time, so a dialog still open goes first. When none
    // is open the pointer is null and the delete does nothing.
    delete inputLevelDialog.getComponent();
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Input Level Listener";
    // The content is a member of this footer, so the dialog must not own it, or closing the dialog
    // would delete the member.
    options.content.setNonOwned(&inputLevelListener);
    options.dialogBackgroundColour = juce::Colour(0xff000000);
    options.componentToCentreAround = top;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    inputLevelDialog = options.launchAsync();
    // Fills the listener at once instead of leaving it stale until the next refresh.
    if (inputLevelListener.isVisible())
        inputLevelListener.refreshView();
}

void FooterComponent::sliderValueChanged(juce::Slider* slider)
{
    if (slider == inputKnob.get())
        application.setSessionMetadata(key("InputLevel"), Ostrum::Variant::fromDouble(inputKnob->getValue()));
    else if (slider == routingSwitch.get())
    {
        // Below 0.5 is mono, exactly 0.5 mono/stereo, above it stereo. The exact comparison works
        // because 0.5 has an exact binary form and refreshRouting sets the switch to 0, 0.5 or 1.
        const double v = routingSwitch->getValue();
        const char* routing = v < 0.5 ? routingNames[0] : v == 0.5 ? routingNames[1] : routingNames[2];
        application.setProgramMetadataUndoable(key("Routing"), Ostrum::Variant::fromString(key(routing)));
    }
}

void FooterComponent::refreshView()
{
    // Catches view changes made outside the footer. lastView starts at -1, which no valid view
    // equals, so the first refresh with an open editor updates the selectors; without an editor
    // the present selection stays.
    if (host.getOpenEditor() != nullptr && getCurrentView() != lastView)
    {
        lastView = getCurrentView();
        updateViewButtons(lastView);
    }

    // A section that is switched off is drawn at 0.2 opacity but stays clickable, since its button
    // also opens the view.
    const std::pair<int, int> sections[] = { { stompsButton, stompsStatus }, { eqButton, postEqStatus }, { effectsButton, effectsStatus } };
    for (const auto& [button, parameter] : sections)
        viewButtons[static_cast<size_t>(button)]->setAlpha(application.getHostParameterValue(parameter) >= 0.5f ? 1.0f : 0.2f);

    // With notification, this would come back through sliderValueChanged and write the session on
    // every refresh.
    inputKnob->setValue(sessionNumber(application, "InputLevel"), juce::dontSendNotification);
    outputKnob->setValue(application.getHostParameterValue(outputLevel), juce::dontSendNotification);
    gateKnob->setValue(application.getHostParameterValue(gateThreshold), juce::dontSendNotification);

    // In the order of the meters: input left and right, output left and right. Inputs are halved
    // before shaping, so an input level of 1.0 enters shapeMeterLevel as 0.5.
    const float levels[] = { host.getInputLevel(0) * 0.5f, host.getInputLevel(1) * 0.5f, host.getOutputLevel(0), host.getOutputLevel(1) };
    for (size_t m = 0; m < meters.size(); ++m)
        meters[m]->setLevel(shapeMeterLevel(levels[m]));

    // The button follows the listener's visibility, not its own clicks, so it goes out when the
    // user dismisses the dialog. The listener is ticked from here only while it shows.
    const bool listening = inputLevelListener.isShowingForTicks();
    inputLevelListenerButton.setToggleState(listening, juce::dontSendNotification);
    if (listening)
        inputLevelListener.tickNow();

    lockStompsButton.setToggleState(sessionFlag(application, "SectionLockStomps"), juce::dontSendNotification);
    lockEqButton.setToggleState(sessionFlag(application, "SectionLockEq"), juce::dontSendNotification);
    lockEffectsButton.setToggleState(sessionFlag(application, "SectionLockEffects"), juce::dontSendNotification);

    refreshRouting();
    refreshTuner();
}

// Picks the routing to show, in order of priority: mono when there are fewer than two outputs,
// then the locked value, then the program's. It changes the controls alone; a program set to
// "Stereo" keeps that value while a mono output makes the switch show mono.
void FooterComponent::refreshRouting()
{
    const juce::String locked = sessionText(application, "LockedRouting");
    juce::String shown = Ostrum::juce_ext::toJuceString(application.getProgramMetadata(key("Routing")).getString());
    bool switchEnabled = true;
    if (application.getTotalNumOutputChannels() < 2)
    {
        switchEnabled = false;
        lockRoutingButton.setEnabled(false);
        shown = routingNames[0];
    }
    else
    {
        // A lock disables the switch, so the routing can't be edited while the locked value is in
        // force.
        switchEnabled = locked == lockedRoutingNone;
        lockRoutingButton.setEnabled(true);
        if (!switchEnabled)
            shown = locked;
    }
    routingSwitch->setEnabled(switchEnabled);
    const float alpha = switchEnabled ? 1.0f : 0.2f;
    routingSwitch->setAlpha(alpha);
    for (auto* label : routingLabels)
        label->setAlpha(alpha);
    // The reverse of the mapping in sliderValueChanged. Text that matches neither of the first two
    // names puts the switch at the stereo end.
    routingSwitch->setValue(shown == routingNames[0] ? 0.0 : shown == routingNames[1] ? 0.5 : 1.0, juce::dontSendNotification);
    lockRoutingButton.setToggleState(locked != lockedRoutingNone, juce::dontSendNotification);
}

void FooterComponent::refreshTuner()
{
    const int view = getCurrentView();
    // The tuner has to run for its page or for an active mini tuner. The status is written only
    // when it disagrees with that need, not on every refresh: at status 1, with the page left and
    // the mini tuner off, it is set to 0 once.
    const bool needed = view == tunerView || miniTuner->isTunerActive();
    const float status = host.getTunerParameter(RigEditorHost::tunerStatus);
    if (status >= 0.5f && !needed)
        host.setTunerParameter(RigEditorHost::tunerStatus, 0.0f);
    else if (status < 0.5f && needed)
        host.setTunerParameter(RigEditorHost::tunerStatus, 1.0f);
    // With the flag set, muting follows the tuner page alone, so a mini tuner running beside
    // another view does not silence the output. With the flag clear the mute parameter is left as
    // it is.
    if (sessionFlag(application, "TunerMute"))
        host.setTunerParameter(RigEditorHost::tunerMute, view == tunerView ? 1.0f : 0.0f);
    miniTuner->updateNoteDisplay();
    miniTunerEnableButton.setToggleState(sessionFlag(application, "MiniTunerStatus"), juce::dontSendNotification);
}

void FooterComponent::layoutComponents()
{
    // Placement needs the helper that turns design units into the present size, so there is
    // nothing to do until it exists.
    if (resizeHelper == nullptr)
        return;
    using DesignPlacement::centreMoved;
    using DesignPlacement::centreScaled;
    using DesignPlacement::centreSized;
    auto& helper = *resizeHelper;
    // The pairs mirror each other in the 987 wide design: 19 and 25 from the left, 968 and 962 for
    // the same distances from the right. At 78 high around 52, the meters span 13 to 91.
    const std::pair<int, int> meterCentres[] = { { 19, 52 }, { 25, 52 }, { 962, 52 }, { 968, 52 } };
    for (size_t m = 0; m < meters.size(); ++m)
        centreSized(helper, *meters[m], { meterCentres[m].first, meterCentres[m].second }, 4, 78);

    centreScaled(helper, *inputKnob, { columnX(0), 48 }, 0.33f);
    centreMoved(helper, inputValueLabel, { columnX(0), 13 });
    centreSized(helper, inputLevelListenerButton, { columnX(0.36f), 24 }, 13, 13);
    centreScaled(helper, *gateKnob, { columnX(1), 48 }, 0.26f);
    centreMoved(helper, gateValueLabel, { columnX(1), 13 });
    centreScaled(helper, *miniTuner, { columnX(2), 48 }, 0.4f);
    // The five selectors fill columns 3 to 7, so their centres run from 355 to 711.
    for (int b = 0; b < viewButtonCount; ++b)
        centreScaled(helper, *viewButtons[static_cast<size_t>(b)], { columnX(static_cast<float>(3 + b)), 48 }, viewButtonScales[b]);
    centreScaled(helper, *routingSwitch, { columnX(7.83f), 48 }, 0.35f);
    // The captions sit at 35, 48 and 61, the middle one level with the switch's centre. At 26 high
    // and 13 apart, their boxes overlap by half.
    for (int k = 0; k < routingLabels.size(); ++k)
        centreSized(helper, *routingLabels[k], { columnX(8.12f), 35 + 13 * k }, 89, 26);
    centreScaled(helper, *outputKnob, { columnX(9), 48 }, 0.33f);
    centreMoved(helper, outputValueLabel, { columnX(9), 13 });
    // The width of 89 equals the column pitch, so neighbouring captions meet without overlapping.
    for (int c = 0; c < sectionLabels.size(); ++c)
        centreSized(helper, *sectionLabels[c], { columnX(static_cast<float>(c)), 84 }, 89, 26);
    centreSized(helper, inputLevelListener, { designWidth / 2, designHeight / 2 }, InputLevelListenerComponent::designWidth,
                InputLevelListenerComponent::designHeight);
    // The fraction shifts each small button to the right of its column's main control: 3.23 gives
    // 375, 20 units beyond the stomps selector at 355.
    const std::pair<juce::DrawableButton*, float> small[] = { { &lockStompsButton, 3.23f },
                                                              { &lockEqButton, 5.34f },
                                                              { &lockEffectsButton, 6.34f },
                                                              { &lockRoutingButton, 8.38f },
                                                              { &miniTunerEnableButton, 2.34f } };
    for (const auto& [button, column] : small)
        centreSized(helper, *button, { columnX(column), 24 }, 13, 13);
}

void FooterComponent::applyTheme()
{
    const RigvaleLookAndFeel& look = RigvaleLookAndFeel::getInstance();
    const bool dark = look.isDarkMode();
    for (int b = 0; b < viewButtonCount; ++b)
        viewButtons[static_cast<size_t>(b)]->setFilmStrip(themed(viewStrips[b]));
    miniTuner->setFilmStrip(themed("ButtonTuner"));
    routingSwitch->setFilmStrip(themed("ButtonThreeWayToggle"), 3);
    for (FilmStripKnob* knob : { inputKnob.get(), outputKnob.get(), gateKnob.get() })
        knob->setFilmStrip(themed("KnobFooter"), knobFrames);
    // Must follow the strip changes: setFilmStrip resizes a view button to one frame, which undoes
    // its scaled bounds.
    layoutComponents();

    const juce::Colour text = look.getTextColour();
    for (auto* label : sectionLabels)
        label->setColour(juce::Label::textColourId, text);
    for (auto* label : routingLabels)
        label->setColour(juce::Label::textColourId, text);

    const juce::Colour accent = look.getAccentColour(false);
    if (auto normal = recoloured("IconInputLevelListener.svg", text))
    {
        auto on = recoloured("IconInputLevelListener.svg", juce::Colour(dark ? 0xff43fe65 : 0xff8216b1));
        // DrawableButton keeps copies of the images, so these drawables may go at the end of the
        // block. If the icon can't be loaded, the button keeps the images it had.
        inputLevelListenerButton.setImages(normal.get(), nullptr, nullptr, nullptr, on.get());
    }
    inputLevelListenerButton.setColour(juce::DrawableButton::backgroundOnColourId, accent);

    // The four locks share these three images. The dim ones serve the disabled states, which the
    // routing lock enters when refreshRouting finds fewer than two outputs: open for unlocked,
    // closedDim for locked.
    auto open = recoloured("IconLock2Open.svg", text.withAlpha(0.2f));
    auto closed = recoloured("IconLock2Closed.svg", text);
    auto closedDim = recoloured("IconLock2Closed.svg", text.withAlpha(0.2f));
    for (juce::DrawableButton* lock : { &lockStompsButton, &lockEqButton, &lockEffectsButton, &lockRoutingButton })
    {
        if (open != nullptr && closed != nullptr)
            lock->setImages(open.get(), nullptr, nullptr, open.get(), closed.get(), nullptr, nullptr, closedDim.get());
        lock->setColour(juce::DrawableButton::backgroundOnColourId, accent);
    }

    // One icon serves both states; off is the text colour at 0.2 opacity.
    if (auto off = recoloured("IconPowerButton.svg", text.withAlpha(0.2f)))
    {
        auto on = recoloured("IconPowerButton.svg", text);
        miniTunerEnableButton.setImages(off.get(), nullptr, nullptr, nullptr, on.get());
    }
    miniTunerEnableButton.setColour(juce::DrawableButton::backgroundOnColourId, accent);
}
