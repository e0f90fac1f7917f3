#pragma once

// Counts the repaints a component asks for (its own and its children's, which reach it on their
// way to the window), with no window and no painting: the probe is the component's cached image,
// which the toolkit tells of every area to repaint. Idle refreshes that set controls to the
// values they hold should ask for none.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace UiHarness
{

class RepaintProbe : public juce::CachedComponentImage
{
public:
    /** Installs a probe on the component (which owns it from then on; the component must be
        visible for repaints to reach it) and returns it. */
    static RepaintProbe& attach(juce::Component& component);

    /** The areas asked for since the last clear, in the component's coordinates (the whole
        component for a full repaint). */
    const std::vector<juce::Rectangle<int>>& areas() const noexcept { return asked; }
    int count() const noexcept { return static_cast<int>(asked.size()); }
    void clear() { asked.clear(); }

    void paint(juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

private:
    explicit RepaintProbe(juce::Component& owner) : component(owner) {}

    juce::Component& component;
    std::vector<juce::Rectangle<int>> asked;
};

} // namespace UiHarness
