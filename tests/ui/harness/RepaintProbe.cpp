#include "tests/ui/harness/RepaintProbe.h"

namespace UiHarness
{

RepaintProbe& RepaintProbe::attach(juce::Component& component)
{
    auto* probe = new RepaintProbe(component);
    component.setCachedComponentImage(probe);
    probe->clear(); // installing it repaints the component
    return *probe;
}

// Painted inside a parent, the component paints itself as it would without a cached image.
void RepaintProbe::paint(juce::Graphics& g) { component.paintEntireComponent(g, false); }

bool RepaintProbe::invalidateAll()
{
    asked.push_back(component.getLocalBounds());
    return true;
}

bool RepaintProbe::invalidate(const juce::Rectangle<int>& area)
{
    asked.push_back(area);
    return true;
}

} // namespace UiHarness
