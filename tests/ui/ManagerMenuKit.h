#pragma once

// Reading a context menu as lines of text, and choosing a submenu entry, for the manager tests.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ManagerMenuKit
{

/** One line per entry: "---" for a separator, else the text, then " [off]" when disabled, then
    for a submenu " > " and its entries joined by ", ". */
inline juce::StringArray linesOf(const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator)
        {
            lines.add("---");
            continue;
        }
        juce::String line = item.text + (item.isEnabled ? "" : " [off]");
        if (item.subMenu != nullptr)
        {
            juce::StringArray entries;
            for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu); sub.next();)
                entries.add(sub.getItem().text);
            line << " > " << entries.joinIntoString(", ");
        }
        lines.add(line);
    }
    return lines;
}

/** The id of the entry with that text (0 when none). */
inline int idOf(const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().text == text)
            return it.getItem().itemID;
    return 0;
}

/** Runs the action of the submenu entry (submenu text, entry text); false when there is none. */
inline bool choose(const juce::PopupMenu& menu, const juce::String& submenu, const juce::String& entry)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text == submenu && it.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();)
                if (sub.getItem().text == entry && sub.getItem().action)
                {
                    sub.getItem().action();
                    return true;
                }
    return false;
}

} // namespace ManagerMenuKit
