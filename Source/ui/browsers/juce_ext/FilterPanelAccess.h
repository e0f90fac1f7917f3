#pragma once

// What a browser's rows ask of its filter panel: which values the user selected in each list,
// and the refilling of the lists from the rows shown. The filter panel answers; tests answer with
// a small stand-in.

#include <juce_core/juce_core.h>

namespace RigvaleBrowsers
{

class FilterPanelAccess
{
public:
    /** How a refill treats the lists: include-active refills the list the user works in too
        (otherwise it keeps all its values); drop-selection forgets selected values that the new
        rows no longer offer. */
    struct Rebuild
    {
        bool includeActive = false;
        bool dropSelection = false;
    };

    virtual ~FilterPanelAccess() = default;

    virtual bool hasAnySelection() const = 0;

    /** The values selected in the list of that id (none when there is no such list). */
    virtual juce::StringArray getSelectedValues(int listId) const = 0;

    virtual void clearAllSelections() = 0;

    /** A refill: begin, the field texts of every row shown for every list, end. */
    virtual void beginListRebuild(Rebuild flags) = 0;
    virtual void addListValues(int listId, const juce::String& fieldText, bool keepActive) = 0;
    virtual void endListRebuild(Rebuild flags) = 0;
};

} // namespace RigvaleBrowsers
