#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

/** The tuner's deviation display: a centre mark and a marker at the pitch position (0.5 in tune,
    left flat, right sharp) that turns to the in-tune colour while it overlaps the centre mark
    (touching edges do not count). With the glow the marker is two halves fading out to both
    sides. */
class VectorSimpleTunerMeter : public juce::Component
{
public:
    VectorSimpleTunerMeter(juce::Colour marker, juce::Colour inTune, juce::Colour centre, juce::Colour border, juce::Colour background);
    ~VectorSimpleTunerMeter() override;

    /** The owner's smoothed position: snapped to steps of 0.0025, it becomes the drawn position,
        repainting only when the snapped position changes. */
    void setTargetPosition(float target);

    /** The centre mark and the marker (both halves with the glow), in the meter's size now. */
    juce::Rectangle<float> getCentreMark() const;
    juce::Rectangle<float> getMarkerArea() const;

    /** The marker overlaps the centre mark: it is drawn in the in-tune colour. */
    bool isMarkerInTune() const;

    void paint(juce::Graphics& g) override;

    /** The drawn position, 0..1. */
    float position = 0.5f;

    /** Draw the marker as two fading halves. */
    bool glowMarker = false;

private:
    /** The marker's halves with the glow (left, right), or the marker twice without it. */
    std::pair<juce::Rectangle<float>, juce::Rectangle<float>> markerHalves() const;

    float targetPosition = 0.5f;
    juce::Colour markerColour, inTuneColour, centreColour, borderColour, backgroundColour;
    juce::NormalisableRange<float> positionRange{ 0.0f, 1.0f, 0.0025f };
};
