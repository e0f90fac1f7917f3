#pragma once

#include "framework/core/HashMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Ostrum::juce_ext
{

class AudioApplicationEditor;

/** Lays a view's children out in design coordinates: positions and sizes given for the view's
    design size are scaled to its current size, with s = current width / design width. A child's
    design size is recorded the first time it is placed (its size then), or set with setDesignSize.
    Rounding is to the nearest integer, halves to the even one. */
class ComponentResizeHelper
{
public:
    /** A child's size at design scale. */
    struct Dimensions
    {
        int32_t width = 0;
        int32_t height = 0;
    };

    ComponentResizeHelper(juce::Component* editorToScale, int32_t width, int32_t height);

    /** Stores (or replaces) the child's design size; it takes effect at the next placement. */
    void setDesignSize(juce::Component* child, int32_t width, int32_t height);

    /** Bounds: left x * W / design width and top y * H / design height (integers, truncated), width
        and height the design size times s, rounded. */
    void setDesignPosition(juce::Component* child, int32_t x, int32_t y);

    /** Size: the design size times s, rounded, at the child's current position; then its top-left
        corner moves to (x * s, y * s), rounded. */
    void setDesignBounds(juce::Component* child, int32_t x, int32_t y);

    /** Moves the child's top-left corner to (x * s, y * s), rounded; its size is untouched. */
    void setDesignTopLeft(juce::Component* child, int32_t x, int32_t y);

    /** The current width over the design width. */
    double getScale() const;

    int32_t getDesignWidth() const noexcept { return designWidth; }
    int32_t getDesignHeight() const noexcept { return designHeight; }

    /** The recorded design size of a child, or null. */
    const Dimensions* getDimensions(const juce::Component* child) const;

private:
    Dimensions recordedOrCurrent(juce::Component* child);

    juce::Component* editor;
    int32_t designWidth;
    int32_t designHeight;
    HashMap<const void*, Dimensions> dimensions;
};

} // namespace Ostrum::juce_ext
