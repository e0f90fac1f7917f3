#pragma once

// The pop-up that sets the plug-in's input level from the guitar itself: while it shows, every new
// largest input peak rewrites the session's "InputLevel" so that the loudest peak lands at the
// target of the chosen pickup type, 6 dB under it. It shows an input meter, the level as a knob
// that only follows and as text, the pickup selector and the steps to follow. The footer owns it
// and pumps it; its own timer never runs.

#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/RigEditorHost.h"
#include "Source/ui/shell/juce_ext/VectorVerticalMeter.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <memory>

class InputLevelListenerComponent : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int designWidth = 798, designHeight = 360;
    static constexpr int lowOutput = 1, mediumOutput = 2, highOutput = 3;

    explicit InputLevelListenerComponent(RigEditorHost& host);
    ~InputLevelListenerComponent() override;

    /** The input level (0..1 on -24..+24 dB) that brings a held peak to 6 dB under the pickup's
        target (0.5 low, 2 high, 1 for medium and any other id); clamped to 0..1. */
    static float inputLevelForPeak(float peak, int pickupType);

    /** Meter, knob and text from the processor; a new largest peak while visible sets the level. */
    void refreshView() override;
    void layoutComponents() override;
    void comboBoxChanged(juce::ComboBox* comboBox) override;

    /** Moved into a dialog: a new measurement starts. */
    void parentHierarchyChanged() override;

    int getPickupType() const noexcept { return pickupType; }
    float getMaxPeak() const noexcept { return maxPeak; }
    juce::ComboBox& getPickupSelector() noexcept { return pickupSelector; }
    juce::Label& getLevelLabel() noexcept { return levelLabel; }
    FilmStripKnob& getLevelKnob() noexcept { return *levelKnob; }
    VectorVerticalMeter& getLevelMeter() noexcept { return levelMeter; }

private:
    void restartMeasurement();

    RigEditorHost& host;
    VectorVerticalMeter levelMeter;
    std::unique_ptr<FilmStripKnob> levelKnob;
    juce::ComboBox pickupSelector;
    juce::Label levelLabel;
    juce::Label instructionsLabel;
    juce::Label pickupCaption;
    int pickupType = mediumOutput;
    float maxPeak = 0.0f;
    float lastShownDb = -200.0f;
};

/** A session value read as a number: an integer or a double, anything else 0. */
double sessionNumber(Ostrum::juce_ext::AudioApplication& application, const char* key);

/** The level meters' shaping of a level v, clamped to 0..1 first: 9v / (8v + 1). */
float shapeMeterLevel(float v);
