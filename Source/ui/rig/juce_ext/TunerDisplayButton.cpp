/*
 * Draws the mini tuner's two faces: the plain film strip while inactive, and a framed note with a
 * bar below it while active. updateNoteDisplay() drives the active face: it reads the note, moves
 * the unit's needle one step and keeps the result in smoothed, from which paintButton() takes the
 * bar's place and colour. barArea(), paintButton() and resized() each work out the same inner box,
 * 0.74 of the button's width and height and centred, so a change to its proportions must be made
 * in all three.
 */
#include "Source/ui/rig/juce_ext/TunerDisplayButton.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/rig/juce_ext/TunerReadout.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include <cmath>

namespace
{
const juce::Colour outOfTune(0xffc78bd5);
juce::Colour inTuneColour(bool dark) { return dark ? juce::Colour(0xff43fe65) : juce::Colour(0xff8216b1); }
juce::Colour plainColour(bool dark) { return dark ? juce::Colour(0xffffffff) : juce::Colour(0xff000000); }
} // namespace

TunerDisplayButton::TunerDisplayButton(Ostrum::GuitarTuner& tunerUnit, bool isActive)
    : FilmStripToggleButton(RigvaleResourceLoader::getImage(RigvaleLookAndFeel::getInstance().isDarkMode() ? "ButtonTunerDarkMode.png"
                                                                                                           : "ButtonTunerLightMode.png"),
                            1, juce::String())
    , tuner(tunerUnit)
    , noteLabel(juce::String(), juce::String())
    , active(isActive)
{
    noteLabel.setJustificationType(juce::Justification::centred);
    noteLabel.setTypefaceAndHeightRatio(getDisplayTypeface(), 0.85f);
    // Clicks reach the button.
    noteLabel.setInterceptsMouseClicks(false, false);
    // addChildComponent() adds the label without showing it, so its visibility can follow the
    // active state.
    addChildComponent(noteLabel);
    noteLabel.setVisible(active);
}

TunerDisplayButton::~TunerDisplayButton() = default;

void TunerDisplayButton::setTunerActive(bool isActive)
{
    active = isActive;
    noteLabel.setVisible(active);
    // While inactive, resized() leaves the label where it was; calling it here catches up with
    // size changes made in the meantime.
    resized();
    repaint();
}

void TunerDisplayButton::updateNoteDisplay()
{
    // Returning here also leaves the unit's needle alone, so an inactive button does not speed up
    // another view's needle.
    if (!active)
        return;
    noteLabel.setText(tunerNoteName(detectedNoteNameIndex(tuner)), juce::dontSendNotification);
    smoothed = advanceTunerNeedle(tuner);
    const bool dark = RigvaleLookAndFeel::getInstance().isDarkMode();
    noteLabel.setColour(juce::Label::textColourId, isNeedleInTune(smoothed) ? inTuneColour(dark) : plainColour(dark));
    repaint();
}

juce::Rectangle<float> TunerDisplayButton::barArea(double position) const
{
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float e = 0.74f * w, c = 0.74f * h, g = (w - e) / 2.0f, f = (h - c) / 2.0f;
    const float t = 0.03f * w, u = 0.33f * e;
    const float top = f + 0.8f * c, height = 0.1f * c;
    // These bounds mirror isNeedleInTune(): 0.46 and 0.54 themselves belong to the middle bar. For
    // a 100 x 100 button the bars run from 16 to 37.42, 37.42 to 61.84 and 61.84 to 83.26, so they
    // meet without overlapping.
    if (position < 0.46)
        return { g + t, top, u - t, height };
    if (position > 0.54)
        return { g + 0.66f * e, top, u - t, height };
    return { g + u, top, u, height };
}

juce::Colour TunerDisplayButton::barColour(double position, bool dark) { return isNeedleInTune(position) ? inTuneColour(dark) : outOfTune; }

void TunerDisplayButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    if (!active)
    {
        FilmStripToggleButton::paintButton(g, highlighted, down);
        return;
    }
    const bool dark = RigvaleLookAndFeel::getInstance().isDarkMode();
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float e = 0.74f * w, c = 0.74f * h;
    g.setColour(barColour(smoothed, dark));
    g.fillRoundedRectangle(barArea(smoothed), 4.0f);
    g.setColour(plainColour(dark));
    g.drawRoundedRectangle((w - e) / 2.0f, (h - c) / 2.0f, e, c, 10.0f, 0.03f * w);
}

void TunerDisplayButton::resized()
{
    if (!active)
        return;
    // The note stands in the inner box above the bar: a label over the whole box, as the face
    // was first drawn, put the bar across the note's lower segments ("A" read as "8").
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float e = 0.74f * w, c = 0.74f * h, g = (w - e) / 2.0f, f = (h - c) / 2.0f, t = 0.03f * w;
    // Rounding inwards keeps the label inside the frame and off the bar: at 100 x 100 the bottom
    // is 70.7, cut to 70, while the bar starts at 72.2.
    const int left = static_cast<int>(std::ceil(g + t)), right = static_cast<int>(std::floor(g + e - t));
    const int top = static_cast<int>(std::ceil(f + t)), bottom = static_cast<int>(std::floor(f + 0.8f * c - 0.5f * t));
    noteLabel.setBounds(left, top, right - left, bottom - top);
}
