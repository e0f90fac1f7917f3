#pragma once

// A picture put together from the resource archive as a view puts it together: backgrounds
// stretched over their area, film-strip frames centred on their points at their scale, icons
// recoloured, captions. The screenshot tool's previews of the rig's pages are compositions
// until the views themselves exist.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Screenshots
{

class Composition : public juce::Component
{
public:
    /** A composition of the given design size, shown at that size. */
    Composition(int designWidth, int designHeight, juce::Colour backdrop = juce::Colours::black);

    /** The whole picture stretched over the area (design units). */
    void picture(const juce::String& entry, juce::Rectangle<float> area);

    /** The middle half of a picture (rows h/4 to 3h/4) stretched over the area. */
    void middleHalf(const juce::String& entry, juce::Rectangle<float> area);

    /** The picture fitted (proportions kept) and centred in the area. */
    void fitted(const juce::String& entry, juce::Rectangle<float> area);

    /** Frame i of a strip of n frames, its centre on the point, shown at its size times scale. */
    void frame(const juce::String& entry, int frames, int index, juce::Point<float> centre, float scale);

    /** A knob of n frames at the value v (0..1): the frame a film-strip knob shows for it. */
    void knob(const juce::String& entry, int frames, float value, juce::Point<float> centre, float scale, bool reversed = false);

    /** The drawing with its black replaced by a colour, fitted into the area. */
    void icon(const juce::String& entry, juce::Colour colour, juce::Rectangle<float> area);

    /** A caption in the product's bold typeface, centred in the area. */
    void caption(const juce::String& text, juce::Rectangle<float> area, juce::Colour colour, float height);

    /** Everything of another composition, placed with its top-left corner at the point and cut
        to its area (as a view in a viewport). */
    void include(const Composition& other, juce::Point<float> topLeft);

    juce::Point<float> designSize() const { return { width, height }; }

    void paint(juce::Graphics& g) override;

private:
    struct Item
    {
        enum class Kind
        {
            picture,
            frame,
            icon,
            caption
        };
        Kind kind = Kind::picture;
        juce::String entry;
        juce::Rectangle<float> area; // where it goes, design units
        juce::Rectangle<int> source; // the part of the picture (frames); empty: all of it
        bool keepProportions = false;
        bool middleHalf = false;
        juce::Colour colour;
        float textHeight = 0.0f;
        juce::Rectangle<float> clip; // empty: not cut
    };

    Item& add(Item::Kind kind, const juce::String& entry, juce::Rectangle<float> area);

    float width, height;
    juce::Colour backdrop;
    std::vector<Item> items;
};

} // namespace Screenshots
