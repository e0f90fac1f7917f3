/*
 * Collects pictures, strip frames, icons and captions in a list and draws them in one pass. The
 * placing methods only append items, so the order of the calls is the order of drawing and later
 * items cover earlier ones. Positions are kept in design units, and paint scales them to the
 * component's current width. Images are looked up by entry name when painting, and frame also
 * looks its strip up early to work out which part to show.
 */
#include "tools/screenshots/Composition.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/fonts/EmbeddedFonts.h"

namespace Screenshots
{
namespace
{
// The typeface is made from the embedded data once, on the first call, and shared; only the height
// differs between calls.
juce::Font boldFont(float height)
{
    static const juce::Typeface::Ptr bold =
        juce::Typeface::createSystemTypefaceFor(RigvaleFonts::interBold().data, RigvaleFonts::interBold().size);
    return juce::Font(bold).withHeight(height);
}
} // namespace

Composition::Composition(int designWidth, int designHeight, juce::Colour backdropColour)
    : width(static_cast<float>(designWidth)), height(static_cast<float>(designHeight)), backdrop(backdropColour)
{
    setSize(designWidth, designHeight);
    setOpaque(!backdrop.isTransparent());
}

// The reference points into the vector and is good only until the next item is added, so callers
// set their extra fields at once.
Composition::Item& Composition::add(Item::Kind kind, const juce::String& entry, juce::Rectangle<float> area)
{
    Item item;
    item.kind = kind;
    item.entry = entry;
    item.area = area;
    items.push_back(item);
    return items.back();
}

void Composition::picture(const juce::String& entry, juce::Rectangle<float> area) { add(Item::Kind::picture, entry, area); }

void Composition::middleHalf(const juce::String& entry, juce::Rectangle<float> area)
{
    add(Item::Kind::picture, entry, area).middleHalf = true;
}

void Composition::fitted(const juce::String& entry, juce::Rectangle<float> area)
{
    add(Item::Kind::picture, entry, area).keepProportions = true;
}

// Frames are stacked from top to bottom. In a 100 x 6400 strip of 64 frames, index 10 takes rows
// 1000 to 1099, and scale 0.5 shows them as 50 x 50. An index out of range is clamped; a missing
// strip adds nothing.
void Composition::frame(const juce::String& entry, int frames, int index, juce::Point<float> centre, float scale)
{
    const juce::Image strip = RigvaleResourceLoader::getImage(entry);
    if (strip.isNull() || frames < 1)
        return;
    const int frameHeight = strip.getHeight() / frames;
    const juce::Rectangle<int> source(0, juce::jlimit(0, frames - 1, index) * frameHeight, strip.getWidth(), frameHeight);
    const juce::Rectangle<float> area =
        juce::Rectangle<float>(static_cast<float>(strip.getWidth()) * scale, static_cast<float>(frameHeight) * scale).withCentre(centre);
    add(Item::Kind::frame, entry, area).source = source;
}

// With 64 frames, 0.5 gives frame 32, or 31 when reversed; 1.0 would give 64 and is held at 63.
// Values below 0 are left to the clamp in frame.
void Composition::knob(const juce::String& entry, int frames, float value, juce::Point<float> centre, float scale, bool reversed)
{
    int index = juce::jmin(frames - 1, static_cast<int>(value * static_cast<float>(frames)));
    if (reversed)
        index = frames - 1 - index;
    frame(entry, frames, index, centre, scale);
}

void Composition::icon(const juce::String& entry, juce::Colour colour, juce::Rectangle<float> area)
{
    add(Item::Kind::icon, entry, area).colour = colour;
}

void Composition::caption(const juce::String& text, juce::Rectangle<float> area, juce::Colour colour, float textHeight)
{
    Item& item = add(Item::Kind::caption, text, area);
    item.colour = colour;
    item.textHeight = textHeight;
}

// Items are copied, so later additions to the other composition do not appear here, and its
// backdrop is not taken over. An other of 200 x 100 placed at (50, 20) clips its uncut items to
// that rectangle; items already cut keep the overlap of both.
void Composition::include(const Composition& other, juce::Point<float> topLeft)
{
    const juce::Rectangle<float> bounds(topLeft.x, topLeft.y, other.width, other.height);
    for (Item item : other.items)
    {
        item.area = item.area.translated(topLeft.x, topLeft.y);
        item.clip = item.clip.isEmpty() ? bounds : item.clip.translated(topLeft.x, topLeft.y).getIntersection(bounds);
        items.push_back(item);
    }
}

void Composition::paint(juce::Graphics& g)
{
    g.fillAll(backdrop);
    // Taken from the width alone: a 980-wide design shown 490 wide is drawn at 0.5 in both
    // directions.
    const float s = static_cast<float>(getWidth()) / width;
    g.addTransform(juce::AffineTransform::scale(s));
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    for (const Item& item : items)
    {
        // Restores the clip after each item, so one item's cut does not carry over to the next.
        juce::Graphics::ScopedSaveState state(g);
        if (!item.clip.isEmpty())
            g.reduceClipRegion(item.clip.toNearestInt());
        switch (item.kind)
        {
            case Item::Kind::picture:
            case Item::Kind::frame:
            {
                const juce::Image image = RigvaleResourceLoader::getImage(item.entry);
                if (image.isNull())
                    break;
                juce::Rectangle<int> source = item.source.isEmpty() ? image.getBounds() : item.source;
                if (item.middleHalf)
                    source = { 0, image.getHeight() / 4, image.getWidth(), image.getHeight() / 2 };
                juce::Rectangle<float> target = item.area;
                // A 200 x 100 source in a 100 x 100 area becomes 100 x 50, 25 below the top. The
                // stretch below then distorts nothing.
                if (item.keepProportions)
                    target = juce::RectanglePlacement(juce::RectanglePlacement::centred)
                                 .appliedTo(source.toFloat().withPosition(0.0f, 0.0f), item.area);
                g.drawImage(image.getClippedImage(source), target, juce::RectanglePlacement::stretchToFit);
                break;
            }
            case Item::Kind::icon:
                if (auto drawable = RigvaleResourceLoader::getDrawable(item.entry))
                {
                    drawable->replaceColour(juce::Colours::black, item.colour);
                    drawable->drawWithin(g, item.area, juce::RectanglePlacement::centred, 1.0f);
                }
                break;
            case Item::Kind::caption:
                g.setColour(item.colour);
                g.setFont(boldFont(item.textHeight));
                g.drawText(item.entry, item.area, juce::Justification::centred, false);
                break;
        }
    }
}

} // namespace Screenshots
