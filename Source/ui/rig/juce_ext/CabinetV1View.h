#pragma once

// The cabinet half of the amplifier page for the built-in cabinet: a speaker seen from the front
// on which the user drags a microphone pointer, a side view of the microphone that moves with its
// sideways position and its distance, and five knobs (distance, angle, resonance, low cut, high
// cut). It edits the first cabinet's host parameters and keeps no state beyond the gesture in
// progress. The pictures take no clicks: presses reach the view, which hit-tests them.

#include "Source/ui/rig/juce_ext/MicrophoneGeometry.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/KnobListeningValueLabel.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <array>
#include <memory>

class CabinetV1View : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    enum Knob
    {
        micZ,
        micAngle,
        resonance,
        highPass,
        lowPass
    };
    static constexpr int knobCount = 5;

    /** The menu of the pointer's right click: learn the X or the Y position, per preset or
        globally (items 1 to 4). */
    static juce::PopupMenu buildPositionLearnMenu();

    explicit CabinetV1View(Ostrum::juce_ext::AudioApplication& processor);
    ~CabinetV1View() override;

    void refreshView() override;
    void layoutComponents() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    /** Arms MIDI learn for the position menu's result (anything else does nothing). */
    void positionLearnMenuFinished(int result);

    /** Where the microphone is shown: X, and Y held to 0..0.62, both inside the unit circle. */
    juce::Point<float> displayPosition() const;

    FilmStripKnob& getKnob(int i) { return *knobs[static_cast<size_t>(i)]; }
    KnobListeningValueLabel& getValueLabel(int i) { return *labels[static_cast<size_t>(i)]; }
    juce::ImageComponent& getSpeakerImage() noexcept { return speakerImage; }
    FilmStripKnob& getMicrophoneImage() noexcept { return *microphoneImage; }
    FilmStripKnob& getMicrophonePointer() noexcept { return *microphonePointer; }

protected:
    /** Shows the position learn menu at the mouse (asynchronously). */
    virtual void showPositionLearnMenu();

private:
    float value(int index) const;
    /** One complete change gesture on a host parameter. */
    void write(int index, float value);
    void recordPress();
    /** Places the two microphone pictures for the display position and the distance. */
    void placeMicrophone();
    double scale() const;

    std::array<std::unique_ptr<FilmStripKnob>, knobCount> knobs;
    std::array<std::unique_ptr<KnobListeningValueLabel>, knobCount> labels;
    juce::ImageComponent speakerImage;
    std::unique_ptr<FilmStripKnob> microphoneImage;
    std::unique_ptr<FilmStripKnob> microphonePointer;
    bool imageDragActive = false, pointerDragActive = false, angleDragActive = false, angleDragged = false;
    float lastX = -1.0f, lastY = -1.0f, lastZ = -1.0f;
    float pressX = 0.0f, pressY = 0.0f, pressZ = 0.0f, pressAngle = 0.0f;
};
