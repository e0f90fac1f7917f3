#pragma once

// The cabinet half of the amplifier page for a capture that holds no cabinet of its own: two
// cabinet slots side by side, each with a speaker and a draggable microphone pointer, distance,
// angle, resonance, low-cut and high-cut knobs, a level fader and a phase button, and a balance
// between them. A slot runs an internal cabinet chosen by name or an external impulse response
// (a .wav file); its two status buttons switch it on in one of the two modes, or off. Values live
// in host parameters and the program's metadata; the view keeps only the gesture in progress.

#include "Source/ui/rig/juce_ext/AmpPageServices.h"
#include "Source/ui/rig/juce_ext/CabinetChoosers.h"
#include "Source/ui/rig/juce_ext/ComboBoxCycleButtons.h"
#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/KnobListeningValueLabel.h"
#include "Source/ui/shell/juce_ext/MidiAwareButtons.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <array>
#include <memory>

class CabinetV2View : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int knobsPerSlot = 5;
    enum Knob
    {
        distance,
        angle,
        resonance,
        highPass,
        lowPass
    };

    /** One cabinet slot's controls and gesture. */
    struct Slot
    {
        int firstParameter; // X; then Y, Z, angle, resonance, high-pass, low-pass, level, phase, status
        std::array<std::unique_ptr<FilmStripKnob>, knobsPerSlot> knobs;
        std::array<std::unique_ptr<AutoResizableLabel>, knobsPerSlot> captions;
        std::array<std::unique_ptr<KnobListeningValueLabel>, knobsPerSlot> labels;
        std::unique_ptr<SliderMidiAware> levelSlider;
        std::unique_ptr<AutoResizableLabel> levelText;
        std::unique_ptr<DrawableButtonMidiAware> phaseButton;
        juce::ImageComponent speaker;
        std::unique_ptr<FilmStripKnob> pointer;
        std::unique_ptr<DrawableButtonMidiAware> internalStatus, externalStatus;
        juce::ComboBox internalBox, externalBox;
        std::unique_ptr<ComboBoxCycleButtons> internalArrows, externalArrows;
        std::unique_ptr<ExternalIRChooser> externalChooser;
        bool pointerDragActive = false, angleDragActive = false, angleDragged = false;
        float lastX = -1.0f, lastY = -1.0f, lastZ = -1.0f;
        float pressAngle = 0.0f;

        int parameter(int offset) const { return firstParameter + offset; }
    };

    CabinetV2View(Ostrum::juce_ext::AudioApplication& processor, AmpPageServices& services);
    ~CabinetV2View() override;

    /** The colours and pictures of the current theme. */
    void applyTheme();

    void refreshView() override;
    void layoutComponents() override;
    /** When the view has become visible: fills the choosers and the pointers' microphones. */
    void visibilityUpdated() override;
    void buttonClicked(juce::Button* button) override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    /** The internal chooser's change action: its text stored for the slot (undoably, every
        time), then the pointer's microphone. */
    void selectInternalCabinet(int slot);

    /** The slot's pointer takes the strip of the microphone its internal cabinet names. */
    void updateMicrophonePointer(int slot);

    /** Arms MIDI learn for a slot's position menu result. */
    void positionLearnMenuFinished(int slot, int result);

    Slot& getSlot(int slot) { return *slots[static_cast<size_t>(slot - 1)]; }
    SliderMidiAware& getBalanceSlider() noexcept { return *balanceSlider; }
    AutoResizableLabel& getBalanceText(int slot) { return *balanceTexts[static_cast<size_t>(slot - 1)]; }

protected:
    /** Shows a slot's position learn menu at the mouse (asynchronously). */
    virtual void showPositionLearnMenu(int slot);

private:
    void buildSlot(Slot& slot, int index);
    bool slotOn(const Slot& slot) const;
    bool slotInternal(int slot);
    void write(int index, float value);
    void placePointer(Slot& slot, int index);
    int slotOfPointerAt(juce::Point<int> at) const;

    AmpPageServices& services;
    std::array<std::unique_ptr<Slot>, 2> slots;
    std::unique_ptr<SliderMidiAware> balanceSlider;
    std::array<std::unique_ptr<AutoResizableLabel>, 2> balanceTexts;
};
