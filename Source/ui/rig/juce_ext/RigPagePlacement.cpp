/*
 * Places children by their centres and draws page backgrounds. The natural size of a child is kept
 * in the child's own property set, so the functions here hold no state and every layout pass
 * starts from the same numbers.
 */
#include "Source/ui/rig/juce_ext/RigPagePlacement.h"

namespace RigPage
{
namespace
{
// The natural size a child had before its first placement.
const juce::Identifier naturalWidth{ "rigNaturalWidth" };
const juce::Identifier naturalHeight{ "rigNaturalHeight" };
} // namespace

void placeCentred(Ostrum::juce_ext::ComponentResizeHelper& helper, juce::Component& child, juce::Point<int> designCentre, float scale)
{
    auto& props = child.getProperties();
    // Only the first call records the size; a later setSize on the child is overwritten by the
    // next placement.
    if (!props.contains(naturalWidth))
    {
        props.set(naturalWidth, child.getWidth());
        props.set(naturalHeight, child.getHeight());
    }
    const double s = helper.getScale();
    const int w = juce::roundToInt(static_cast<double>(static_cast<int>(props[naturalWidth])) * scale * s);
    const int h = juce::roundToInt(static_cast<double>(static_cast<int>(props[naturalHeight])) * scale * s);
    const int cx = juce::roundToInt(designCentre.x * s);
    const int cy = juce::roundToInt(designCentre.y * s);
    // A 90 wide child at page scale 0.5 becomes 45 wide; centred on design x 216 it starts at 108
    // - 22 = 86.
    child.setBounds(cx - w / 2, cy - h / 2, w, h);
}

void drawBackground(juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> page, bool compact)
{
    if (!picture.isValid() || !g.clipRegionIntersects(page))
        return;
    const int h = picture.getHeight();
    // A 637-row picture gives top 159 and 318 rows, which fills a 318 high page without squashing.
    const int top = compact ? h / 4 : 0;
    const int rows = compact ? h / 2 : h;
    g.drawImage(picture, page.getX(), page.getY(), page.getWidth(), page.getHeight(), 0, top, picture.getWidth(), rows);
}

} // namespace RigPage
