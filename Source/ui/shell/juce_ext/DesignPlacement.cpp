/*
 * Turns centres and sizes given in design units into component bounds, using the scale the helper
 * reports at the time of the call. centreScaled works out a size and hands it to centreSized,
 * which tells the helper the unscaled size before setting the bounds; centreMoved changes the
 * position alone. The natural size is kept in the child's own properties, so nothing is stored
 * here.
 */
#include "Source/ui/shell/juce_ext/DesignPlacement.h"

namespace DesignPlacement
{
namespace
{
const juce::Identifier naturalWidth{ "shellNaturalWidth" };
const juce::Identifier naturalHeight{ "shellNaturalHeight" };
} // namespace

void centreSized(Ostrum::juce_ext::ComponentResizeHelper& helper, juce::Component& child, juce::Point<int> centre, int width, int height)
{
    helper.setDesignSize(&child, width, height);
    const double s = helper.getScale();
    // At scale 1.5 a child 102 wide centred on x 200 becomes 153 wide and starts at 300 - 76 =
    // 224, the half being truncated.
    const int w = juce::roundToInt(width * s);
    const int h = juce::roundToInt(height * s);
    child.setBounds(juce::roundToInt(centre.x * s) - w / 2, juce::roundToInt(centre.y * s) - h / 2, w, h);
}

void centreScaled(Ostrum::juce_ext::ComponentResizeHelper& helper, juce::Component& child, juce::Point<int> centre, float scale)
{
    auto& props = child.getProperties();
    // Recorded once, while the child still has its unscaled size: read again after a placement,
    // the size would already include the earlier scale and the scales would multiply.
    if (!props.contains(naturalWidth))
    {
        props.set(naturalWidth, child.getWidth());
        props.set(naturalHeight, child.getHeight());
    }
    centreSized(helper, child, centre, static_cast<int>(static_cast<float>(static_cast<int>(props[naturalWidth])) * scale),
                static_cast<int>(static_cast<float>(static_cast<int>(props[naturalHeight])) * scale));
}

void centreMoved(Ostrum::juce_ext::ComponentResizeHelper& helper, juce::Component& child, juce::Point<int> centre)
{
    const double s = helper.getScale();
    child.setCentrePosition(juce::roundToInt(centre.x * s), juce::roundToInt(centre.y * s));
}

} // namespace DesignPlacement
