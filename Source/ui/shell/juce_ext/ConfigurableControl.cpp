/*
 * Keeps a popup menu together with the mouse flags that open it. Owners add items first, then ask
 * isMenuTrigger about a mouse event and call showMenu, which refreshes the item states before the
 * menu appears.
 */
#include "Source/ui/shell/juce_ext/ConfigurableControl.h"

ConfigurableControl::~ConfigurableControl() = default;

void ConfigurableControl::setMenuTrigger(const int32_t& flags) { menuTrigger = flags; }

void ConfigurableControl::addMenuItem(const juce::String& text, std::function<void()> action) { menu.addItem(text, std::move(action)); }

void ConfigurableControl::addSeparator() { menu.addSeparator(); }

void ConfigurableControl::setMenuStateProvider(MenuStateProvider* provider) { menuStateProvider = provider; }

bool ConfigurableControl::isMenuTrigger(const juce::ModifierKeys& mods) const
{
    if (mods.getRawFlags() != menuTrigger)
        return false;
    // A menu holding nothing but separators counts as empty, so the trigger does not open it.
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
        if (!items.getItem().isSeparator)
            return true;
    return false;
}

void ConfigurableControl::showMenu()
{
    updateMenuItemStates();
    // The target is an empty rectangle at the mouse position, so the menu opens at that point.
    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea(juce::Rectangle<int>().withPosition(juce::Desktop::getMousePosition()))
                             .withItemThatMustBeVisible(0)
                             .withMinimumWidth(128)
                             .withMaximumNumColumns(28);
    menu.showMenuAsync(options);
}

void ConfigurableControl::updateMenuItemStates()
{
    if (menuStateProvider == nullptr)
        return;
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
    {
        // This is a reference into the menu, so the states persist until the next update.
        // Separators are passed to the provider too.
        juce::PopupMenu::Item& item = items.getItem();
        item.isEnabled = menuStateProvider->isItemEnabled ? menuStateProvider->isItemEnabled(item.itemID, item.text) : true;
        item.isTicked = menuStateProvider->isItemTicked ? menuStateProvider->isItemTicked(item.itemID, item.text) : false;
    }
}
