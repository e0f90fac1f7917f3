#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

/** Decides, each time a control's menu opens, which items are enabled and which ticked. Either
    function may be empty: an item is then enabled, or not ticked. */
struct MenuStateProvider
{
    std::function<bool(int itemId, const juce::String& itemText)> isItemEnabled;
    std::function<bool(int itemId, const juce::String& itemText)> isItemTicked;
};

/** The right-click menu a control owns: its items, the exact modifier and mouse-button flags that
    open it, and an optional provider of the items' states. The control routes its mouse events
    through isMenuTrigger and showMenu. Message thread only. */
class ConfigurableControl
{
public:
    virtual ~ConfigurableControl();

    /** The raw juce::ModifierKeys flags that open the menu (compared exactly). */
    virtual void setMenuTrigger(const int32_t& flags);

    /** An item that runs its action when chosen (its id is the toolkit's). */
    virtual void addMenuItem(const juce::String& text, std::function<void()> action);

    /** A separator; nothing when the menu is empty or already ends in one. */
    virtual void addSeparator();

    /** Consulted on each opening; not owned, must outlive the control. */
    virtual void setMenuStateProvider(MenuStateProvider* provider);

    /** True when the menu has an item that is not a separator and the flags of mods equal the
        trigger exactly (Shift or Ctrl held with the right button is not the trigger). */
    virtual bool isMenuTrigger(const juce::ModifierKeys& mods) const;

    /** Updates the items' states and shows the menu at the mouse, asynchronously; a chosen item
        runs its own action. */
    virtual void showMenu();

    /** Enabled and ticked of every top-level item, from the provider; nothing without one. */
    virtual void updateMenuItemStates();

    const juce::PopupMenu& getMenu() const noexcept { return menu; }
    int32_t getMenuTrigger() const noexcept { return menuTrigger; }

protected:
    int32_t menuTrigger = 0;
    juce::PopupMenu menu;
    MenuStateProvider* menuStateProvider = nullptr;
};
