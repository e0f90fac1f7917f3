#include "framework/application/juce_ext/ComponentResizeHelper.h"

namespace Ostrum::juce_ext
{

ComponentResizeHelper::ComponentResizeHelper(juce::Component* editorToScale, int32_t width, int32_t height)
    : editor(editorToScale), designWidth(width), designHeight(height), dimensions(16, 0.75f)
{
}

double ComponentResizeHelper::getScale() const
{
    return designWidth != 0 ? static_cast<double>(editor->getWidth()) / static_cast<double>(designWidth) : 1.0;
}

const ComponentResizeHelper::Dimensions* ComponentResizeHelper::getDimensions(const juce::Component* child) const
{
    const auto* entry = dimensions.findEntry(static_cast<const void*>(child));
    return entry != nullptr ? &entry->value : nullptr;
}

void ComponentResizeHelper::setDesignSize(juce::Component* child, int32_t width, int32_t height)
{
    if (child != nullptr)
        dimensions.set(child, Dimensions{ width, height });
}

ComponentResizeHelper::Dimensions ComponentResizeHelper::recordedOrCurrent(juce::Component* child)
{
    if (const Dimensions* known = getDimensions(child))
        return *known;
    const Dimensions first{ child->getWidth(), child->getHeight() };
    dimensions.set(child, first);
    return first;
}

void ComponentResizeHelper::setDesignPosition(juce::Component* child, int32_t x, int32_t y)
{
    if (child == nullptr)
        return;
    const Dimensions d = recordedOrCurrent(child);
    const double s = getScale();
    const int left = designWidth != 0 ? static_cast<int>(static_cast<int64_t>(x) * editor->getWidth() / designWidth) : x;
    const int top = designHeight != 0 ? static_cast<int>(static_cast<int64_t>(y) * editor->getHeight() / designHeight) : y;
    child->setBounds(left, top, juce::roundToInt(s * d.width), juce::roundToInt(s * d.height));
}

void ComponentResizeHelper::setDesignBounds(juce::Component* child, int32_t x, int32_t y)
{
    if (child == nullptr)
        return;
    const Dimensions d = recordedOrCurrent(child);
    const double s = getScale();
    child->setSize(juce::roundToInt(s * d.width), juce::roundToInt(s * d.height));
    child->setTopLeftPosition(juce::roundToInt(s * x), juce::roundToInt(s * y));
}

void ComponentResizeHelper::setDesignTopLeft(juce::Component* child, int32_t x, int32_t y)
{
    if (child == nullptr)
        return;
    const double s = getScale();
    child->setTopLeftPosition(juce::roundToInt(s * x), juce::roundToInt(s * y));
}

} // namespace Ostrum::juce_ext
