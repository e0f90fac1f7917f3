/*
 * Turns the loudest input peak into an input level and shows the result. Each refreshView() first
 * shows the level stored in the session, then compares the host's held peak with the largest one
 * used so far and writes a new level if it is exceeded. The session value is the only link between
 * measuring and showing, so a new level appears with the next refresh. Choosing a pickup or
 * gaining a parent starts the measurement over.
 */
#include "Source/ui/shell/juce_ext/InputLevelListenerComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/shell/juce_ext/DesignPlacement.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include "framework/core/Variant.h"

#include <cmath>

namespace
{
const char* const inputLevelKey = "InputLevel";
const char* const instructions = "1. Select your pickup type\n\n2. Set your guitar volume potentiometer to max\n\n3. Adjust your soundcard "
                                 "input level to peak around -6dB\n\n4. Play a few chords (5-10 seconds), the software will automatically "
                                 "adjust the Input Level for best performances";
constexpr int knobFrames = 111;
} // namespace

double sessionNumber(Ostrum::juce_ext::AudioApplication& application, const char* key)
{
    const Ostrum::Variant& value = application.getSessionMetadata(Ostrum::String::fromUTF8(key));
    return value.isInt() ? static_cast<double>(value.getInt()) : value.isDouble() ? value.getDouble() : 0.0;
}

float shapeMeterLevel(float v)
{
    const float x = juce::jlimit(0.0f, 1.0f, v);
    // Lifts low levels and keeps the ends: 0 stays 0, 1 stays 1, and 0.1 becomes 0.9 / 1.8 = 0.5.
    return 9.0f * x / (8.0f * x + 1.0f);
}

InputLevelListenerComponent::InputLevelListenerComponent(RigEditorHost& editorHost)
    : AudioApplicationEditor(editorHost.getApplication(), "InputLevelListenerView")
    , host(editorHost)
    , levelMeter(juce::Colour(0xffffffff), juce::Colours::black.withAlpha(0.07f), juce::String())
    // The dark face in both themes: the pop-up's window is black.
    , levelKnob(
          std::make_unique<FilmStripKnob>(RigvaleResourceLoader::getImage("KnobFooterDarkMode.png"), knobFrames, false, juce::String()))
{
    // The item ids are the pickup constants themselves, so a selected id can be used as the type
    // directly. They start at 1 because a combo box uses 0 for no selection.
    pickupSelector.addItem("Low Output", lowOutput);
    pickupSelector.addItem("Medium Output", mediumOutput);
    pickupSelector.addItem("High Output", highOutput);
    pickupSelector.setSelectedId(pickupType, juce::dontSendNotification);

    levelKnob->setEnabled(false);
    levelLabel.setJustificationType(juce::Justification::centred);
    instructionsLabel.setJustificationType(juce::Justification::topLeft);
    instructionsLabel.setFont(juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(14.0f));
    instructionsLabel.setText(instructions, juce::dontSendNotification);
    pickupCaption.setJustificationType(juce::Justification::centred);
    pickupCaption.setFont(juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(12.0f));
    pickupCaption.setText("PICKUP TYPE", juce::dontSendNotification);
    // Not opaque: the meter's background is see-through (it is opaque only when both colours are).
    levelMeter.setEnabled(false);

    addAndMakeVisible(levelMeter);
    addComboBox(&pickupSelector, -1);
    addAndMakeVisible(*levelKnob);
    addAndMakeVisible(levelLabel);
    addAndMakeVisible(instructionsLabel);
    addAndMakeVisible(pickupCaption);

    levelKnob->setValue(sessionNumber(application, inputLevelKey), juce::dontSendNotification);
    setDesignSize(designWidth, designHeight);
}

InputLevelListenerComponent::~InputLevelListenerComponent() = default;

float InputLevelListenerComponent::inputLevelForPeak(float peak, int type)
{
    // For a medium pickup and a peak of 0.5, 20 * log10(2) - 6 is about 0 dB, which maps to 24 /
    // 48 = 0.5. A high output pickup gets about 6 dB more, roughly 0.63. The peak must be above
    // zero; refreshView() ensures this by passing only peaks larger than maxPeak, which starts at
    // 0.
    const float target = type == lowOutput ? 0.5f : type == highOutput ? 2.0f : 1.0f;
    const float db = 20.0f * std::log10(target / peak) - 6.0f;
    return juce::jlimit(0.0f, 1.0f, (db + 24.0f) / 48.0f);
}

void InputLevelListenerComponent::refreshView()
{
    const double level = sessionNumber(application, inputLevelKey);
    // The reverse of the scaling in inputLevelForPeak(): 0 is -24 dB, 0.5 is 0 dB and 1 is +24 dB.
    const auto db = static_cast<float>(level * 48.0 - 24.0);
    // An input level of 3 fills the meter; 0.3 becomes 0.1 and is shown at half height after
    // shaping.
    levelMeter.setLevel(shapeMeterLevel(host.getInputLevel(0) / 3.0f));
    levelKnob->setValue(level, juce::dontSendNotification);
    // The text is rebuilt only on a change. lastShownDb starts at -200, outside the level's range,
    // so the first refresh sets it.
    if (db != lastShownDb)
    {
        levelLabel.setText(juce::String(db, 1) + " dB", juce::dontSendNotification);
        lastShownDb = db;
    }

    const float peak = host.getInputPeakHold();
    // Within one measurement a louder peak can only lower the level or leave it; only the first
    // peak after a restart can raise it.
    if (peak > maxPeak && isVisible())
    {
        maxPeak = peak;
        application.setSessionMetadata(Ostrum::String::fromUTF8(inputLevelKey),
                                       Ostrum::Variant::fromDouble(static_cast<double>(inputLevelForPeak(peak, pickupType))));
    }
    // Puts the last type back if the selection was lost, silently, so that comboBoxChanged() does
    // not restart the measurement.
    if (pickupSelector.getSelectedId() == 0)
        pickupSelector.setSelectedId(pickupType, juce::dontSendNotification);
}

void InputLevelListenerComponent::layoutComponents()
{
    if (resizeHelper == nullptr)
        return;
    using DesignPlacement::centreScaled;
    using DesignPlacement::centreSized;
    centreSized(*resizeHelper, levelMeter, { 36, 182 }, 24, 280);
    centreScaled(*resizeHelper, *levelKnob, { 160, 158 }, 0.75f);
    centreSized(*resizeHelper, levelLabel, { 160, 74 }, 128, 36);
    centreSized(*resizeHelper, pickupSelector, { 160, 302 }, 200, 36);
    centreSized(*resizeHelper, pickupCaption, { 160, 266 }, 200, 16);
    centreSized(*resizeHelper, instructionsLabel, { 532, 168 }, 512, 280);
}

void InputLevelListenerComponent::comboBoxChanged(juce::ComboBox* comboBox)
{
    if (comboBox != &pickupSelector)
        return;
    // A new type means a new target, but the level is only computed for a new largest peak, so the
    // old maximum has to go.
    pickupType = pickupSelector.getSelectedId();
    restartMeasurement();
}

void InputLevelListenerComponent::parentHierarchyChanged()
{
    // This is also called on removal from a parent, when there is nothing to measure for.
    if (getParentComponent() != nullptr)
        restartMeasurement();
}

void InputLevelListenerComponent::restartMeasurement()
{
    // Both must be cleared together. An old held peak would count as new against a maxPeak of 0,
    // and an old maxPeak would hide every quieter peak that follows.
    host.clearInputPeakHold();
    maxPeak = 0.0f;
}
