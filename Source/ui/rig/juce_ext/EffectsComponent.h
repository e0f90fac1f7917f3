#pragma once

// The effects rack: the main area's "Effects" page with the eight post-effect pedal faces on a
// black canvas of 980 x 927 design units, a small options button whose menu switches the effects'
// tail spill-over, and, only in the standalone application, a tempo caption, an editable tempo
// field and a tap button that set the tempo the delays follow when synchronised. Inside a host
// the tempo comes from the host's play head, and those three controls are never set up.
//
// The rack keeps no state of its own: the spill-over switch is a host parameter, the tempo is
// the current program's "TempoBpm" (undoable, kept with presets), and the tap history is shared
// by the process (TempoEntry::TapHistory).

#include "Source/ui/rig/juce_ext/EffectPedalViews.h"
#include "Source/ui/rig/juce_ext/PedalDelayComponent.h"
#include "Source/ui/rig/juce_ext/PedalReverbComponent.h"
#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"
#include "Source/ui/shell/juce_ext/MidiAwareButtons.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class EffectsComponent : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int designWidth = 980;
    static constexpr int designHeight = 927;
    static constexpr int spilloverItem = 1;

    /** The rack on the processor. The tempo controls are set up only when standalone is true:
        when the system runs as a standalone application (tests choose). */
    EffectsComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name,
                     bool standalone = juce::JUCEApplicationBase::isStandaloneApp());
    ~EffectsComponent() override;

    /** Opaque black in both themes. */
    void paint(juce::Graphics& g) override;

    /** Each face's tick in turn; then, in the standalone application and while the tempo field
        is not being edited, the field shows the program's tempo with one decimal. */
    void refreshView() override;
    void layoutComponents() override;

    /** The spill-over menu at the mouse, its items trunc(22 x width / 980) pixels high. */
    void showOptionsMenu();

    /** The menu's one item "FX Tail Spillover", ticked while the switch is on. */
    juce::PopupMenu buildOptionsMenu() const;
    int optionsMenuItemHeight() const;

    /** What choosing result in a menu opened while the switch was wasOn does: the spill-over item
        turns the switch the other way in one gesture; anything else does nothing. */
    void optionsMenuFinished(int result, bool wasOn);

    /** Stores the tempo as the program's "TempoBpm" (TempoEntry::storableTempo), as an undoable
        change, when it differs from the stored one. */
    void setTempoBpm(double bpm);

    /** A tap at ms: the shared tap history's tempo, when its last three taps make one, stored
        with setTempoBpm. */
    void processTap(int64_t ms);

    bool isStandalone() const noexcept { return standalone; }

    PedalDelayComponent& getDelay() noexcept { return *delay; }
    PedalReverbComponent& getReverb() noexcept { return *reverb; }
    PedalChorusComponent& getChorus() noexcept { return *chorus; }
    PedalFlangerComponent& getFlanger() noexcept { return *flanger; }
    PedalPhaserComponent& getPhaser() noexcept { return *phaser; }
    PedalTremoloComponent& getTremolo() noexcept { return *tremolo; }
    PedalZuzederuvComponent& getZuzederuv() noexcept { return *zuzederuv; }
    PedalDoublerComponent& getDoubler() noexcept { return *doubler; }
    /** The eight faces in member order (delay, reverb, chorus, flanger, phaser, tremolo,
        zuzederuv, doubler). */
    std::array<PedalView*, 8> getFaces() const;

    juce::DrawableButton& getOptionsButton() noexcept { return *optionsButton; }
    AutoResizableLabel& getTempoCaption() noexcept { return *tempoCaption; }
    AutoResizableLabel& getTempoField() noexcept { return *tempoField; }
    TextButtonMidiAware& getTapButton() noexcept { return *tapButton; }

    /** Wall-clock milliseconds of a tap-button click; tests give their own times. */
    std::function<int64_t()> clock;

private:
    void setUpTempoControls();
    double storedTempo() const;

    std::unique_ptr<PedalDelayComponent> delay;
    std::unique_ptr<PedalReverbComponent> reverb;
    std::unique_ptr<PedalChorusComponent> chorus;
    std::unique_ptr<PedalFlangerComponent> flanger;
    std::unique_ptr<PedalPhaserComponent> phaser;
    std::unique_ptr<PedalTremoloComponent> tremolo;
    std::unique_ptr<PedalZuzederuvComponent> zuzederuv;
    std::unique_ptr<PedalDoublerComponent> doubler;
    std::unique_ptr<juce::DrawableButton> optionsButton;
    std::unique_ptr<AutoResizableLabel> tempoCaption;
    std::unique_ptr<AutoResizableLabel> tempoField;
    std::unique_ptr<TextButtonMidiAware> tapButton;
    const bool standalone;
};
