#pragma once

// The strip along the bottom of the editor: ten columns (input level, gate, mini tuner, the five
// view selectors, routing, output level), each with its caption, small lock buttons over four of
// them and the level meters at both ends. It polls the processor on every refresh from the main
// editor's pump (its own timer never runs), writes session and program metadata, toggles the
// sections' host parameters inside change gestures and asks the main editor to switch views.

#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"
#include "Source/ui/shell/juce_ext/EditorPages.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/FilmStripMultiStateButton.h"
#include "Source/ui/shell/juce_ext/FilmStripToggleButton.h"
#include "Source/ui/shell/juce_ext/InputLevelListenerComponent.h"
#include "Source/ui/shell/juce_ext/KnobListeningValueLabel.h"
#include "Source/ui/shell/juce_ext/RigEditorHost.h"
#include "Source/ui/shell/juce_ext/VectorVerticalMeter.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <array>
#include <memory>

class FooterComponent : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int designWidth = 987, designHeight = 104;

    // The host parameters the footer shows or toggles.
    static constexpr int gateThreshold = 2, stompsStatus = 3, postEqStatus = 9, effectsStatus = 10, outputLevel = 113;

    /** The view number without an open editor. */
    static constexpr int noEditorView = 6;

    /** The mini tuner comes from the factory (the rig's display, or a plain button). */
    FooterComponent(RigEditorHost& host, std::unique_ptr<MiniTunerButton> miniTuner, const juce::String& name);
    ~FooterComponent() override;

    /** Column c's centre in design units: trunc(89 c + 88), in single precision. */
    static int columnX(float c);

    void refreshView() override;
    void layoutComponents() override;
    void sliderValueChanged(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;

    /** The theme's strips, icons and caption colours, then the layout. */
    void applyTheme();

    /** The view buttons and the mini tuner show view v as selected. */
    void updateViewButtons(int v);

    /** Asks the open editor for view v and closes the trace browser over the main area. */
    void showView(int v);

    /** The open editor's current view, or 6 without one. */
    int getCurrentView() const;

    /** Written by the main editor on every tick: the capture wizard or the sharing view covers
        the main area (the view buttons then only switch views). */
    bool overlayShown = false;

    // The controls, for the editor's tests and the screenshots.
    enum ViewButton
    {
        stompsButton,
        ampCabButton,
        eqButton,
        effectsButton,
        midiButton,
        viewButtonCount
    };
    FilmStripToggleButton& getViewButton(int which) { return *viewButtons[static_cast<size_t>(which)]; }
    MiniTunerButton& getMiniTuner() { return *miniTuner; }
    FilmStripMultiStateButton& getRoutingSwitch() { return *routingSwitch; }
    FilmStripKnob& getInputKnob() { return *inputKnob; }
    FilmStripKnob& getOutputKnob() { return *outputKnob; }
    FilmStripKnob& getGateKnob() { return *gateKnob; }
    VectorVerticalMeter& getMeter(int index) { return *meters[static_cast<size_t>(index)]; } // in L, in R, out L, out R
    KnobListeningValueLabel& getGateValueLabel() { return gateValueLabel; }
    juce::DrawableButton& getInputLevelListenerButton() { return inputLevelListenerButton; }
    InputLevelListenerComponent& getInputLevelListener() { return inputLevelListener; }
    juce::DialogWindow* getInputLevelDialog() const { return inputLevelDialog.getComponent(); }
    juce::DrawableButton& getLockStompsButton() { return lockStompsButton; }
    juce::DrawableButton& getLockEqButton() { return lockEqButton; }
    juce::DrawableButton& getLockEffectsButton() { return lockEffectsButton; }
    juce::DrawableButton& getLockRoutingButton() { return lockRoutingButton; }
    juce::DrawableButton& getMiniTunerEnableButton() { return miniTunerEnableButton; }
    AutoResizableLabel& getSectionLabel(int column) { return *sectionLabels[column]; }
    AutoResizableLabel& getRoutingLabel(int index) { return *routingLabels[index]; }

private:
    /** A view button's click: on its own view (no overlay) it toggles its section's host
        parameter as one gesture; otherwise it shows its view. */
    void sectionButtonClicked(int view, int parameter);
    void miniTunerClicked();
    void openInputLevelDialog();
    void refreshRouting();
    void refreshTuner();

    RigEditorHost& host;
    std::array<std::unique_ptr<FilmStripToggleButton>, viewButtonCount> viewButtons;
    juce::DrawableButton inputLevelListenerButton;
    std::unique_ptr<MiniTunerButton> miniTuner;
    std::unique_ptr<FilmStripMultiStateButton> routingSwitch;
    std::unique_ptr<FilmStripKnob> inputKnob, outputKnob, gateKnob;
    std::array<std::unique_ptr<VectorVerticalMeter>, 4> meters;
    KnobListeningValueLabel inputValueLabel, outputValueLabel, gateValueLabel;
    InputLevelListenerComponent inputLevelListener;
    // The open dialog deletes itself when dismissed, which clears the pointer.
    juce::Component::SafePointer<juce::DialogWindow> inputLevelDialog;
    juce::OwnedArray<AutoResizableLabel> sectionLabels;
    juce::OwnedArray<AutoResizableLabel> routingLabels;
    juce::DrawableButton lockStompsButton, lockEqButton, lockEffectsButton, lockRoutingButton, miniTunerEnableButton;
    int lastView = -1;
};
