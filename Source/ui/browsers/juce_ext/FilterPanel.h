#pragma once

// A browser's filter panel as the browser holds it: a component of its own size, shown in the
// browser's filter viewport, whose lists the browser's rows read and refill. It tells the browser
// when a selection changes and when the user clicks into a list.

#include "Source/ui/browsers/juce_ext/FilterPanelAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace RigvaleBrowsers
{

class FilterPanel : public juce::Component, public FilterPanelAccess
{
public:
    /** The list the user works in: a refill without include-active keeps all its values. */
    virtual void setActiveList(int listId) = 0;

    /** A value the list of that id never offers (besides the lists' own exclusions). */
    virtual void addExcludedValue(int listId, const juce::String& value) = 0;

    /** Re-reads the theme's colours. */
    virtual void updateTheme() = 0;

    /** Writes the panel's layout into the processor's memory (when its browser goes). */
    virtual void storeLayout() = 0;

    std::function<void()> onSelectionChanged;
    std::function<void(int listId)> onListClicked;
};

} // namespace RigvaleBrowsers
