#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A row of icons that shows and sets a small integer (0 to 5): icons at or below the value are
    tinted with filledIconColourId, those above with emptyIconColourId; a transparent tint leaves
    the icon as it is. Clicking on icon i sets i, left of the first icon 0. */
class IconStripSlider : public juce::Slider
{
public:
    enum ColourIds
    {
        filledIconColourId = 1010,
        emptyIconColourId = 1011,
    };

    /** Places the slider's track so that icon i sits on the value i. */
    class SliderLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        juce::Slider::SliderLayout getSliderLayout(juce::Slider& slider) override;

        int iconCount = 5;
    };

    /** icon: drawn in iconColour (copied; may be null, then nothing is drawn). */
    IconStripSlider(const juce::Drawable* icon, juce::Colour iconColour, const juce::String& name);
    ~IconStripSlider() override;

    /** The square icon i (1 to the icon count) is drawn in. */
    juce::Rectangle<float> getIconArea(int i) const;

    /** The colour the icon is drawn in now. */
    juce::Colour getIconColour() const noexcept { return iconColour; }

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    std::unique_ptr<juce::Drawable> icon;
    int iconCount = 5;
    juce::Colour iconColour;
    SliderLookAndFeel lookAndFeel;
};
