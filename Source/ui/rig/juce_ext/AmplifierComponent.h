#pragma once

// The amplifier page of the main area ("AmpView"): the amplifier panel's ten knobs over a
// full-page picture. With the built-in circuit amplifier it shows all ten; when the program's
// amplifier is a neural capture (a trace) it shows the capture face: no Bias and Sag, an amp
// status button and a button with the trace's name at the top, and Bass and Mids enabled by the
// trace's tonestack. The page reads everything from the processor on each refresh and keeps no
// copy of the program. Beneath the panel lies the cabinet: the microphone-on-speaker view for the
// built-in cabinet and for captures that hold a cabinet of their own, the dual cabinet view for
// captures that hold none.

#include "Source/ui/rig/juce_ext/AmpPageServices.h"
#include "Source/ui/rig/juce_ext/CabinetV1View.h"
#include "Source/ui/rig/juce_ext/CabinetV2View.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/KnobListeningValueLabel.h"
#include "Source/ui/shell/juce_ext/MidiAwareButtons.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <array>
#include <memory>

class AmplifierComponent : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int knobCount = 10;
    /** The knobs in member order. */
    enum Knob
    {
        gain,
        bass,
        mids,
        treble,
        master,
        resonance,
        presence,
        level,
        bias,
        sag
    };

    /** Which page picture a state shows. */
    enum class Face
    {
        circuit,    // the built-in amplifier
        capture,    // a trace that holds a cabinet
        cabinetless // a trace without one
    };

    AmplifierComponent(Ostrum::juce_ext::AudioApplication& processor, AmpPageServices& services);
    ~AmplifierComponent() override;

    /** The status icon and both buttons recoloured for the current theme. */
    void applyTheme();

    void paint(juce::Graphics& g) override;
    void refreshView() override;
    void layoutComponents() override;
    void buttonClicked(juce::Button* button) override;

    /** The face the program's metadata and the trace slots give now. */
    Face currentFace();

    /** The page picture's entry name for a face in a theme. */
    static juce::String backgroundEntry(Face face, bool dark);

    FilmStripKnob& getKnob(int i) { return *knobs[static_cast<size_t>(i)]; }
    KnobListeningValueLabel& getValueLabel(int i) { return *labels[static_cast<size_t>(i)]; }
    DrawableButtonMidiAware& getStatusButton() noexcept { return *statusButton; }
    juce::TextButton& getTraceNameButton() noexcept { return *traceNameButton; }
    CabinetV1View& getCabinetV1() noexcept { return *cabinetV1; }
    CabinetV2View& getCabinetV2() noexcept { return *cabinetV2; }

private:
    bool isCaptureAmp();

    AmpPageServices& services;
    std::array<std::unique_ptr<FilmStripKnob>, knobCount> knobs;
    std::array<std::unique_ptr<KnobListeningValueLabel>, knobCount> labels;
    std::unique_ptr<DrawableButtonMidiAware> statusButton;
    std::unique_ptr<juce::TextButton> traceNameButton;
    std::unique_ptr<CabinetV1View> cabinetV1;
    std::unique_ptr<CabinetV2View> cabinetV2;
    Face shownFace = Face::circuit;
};
