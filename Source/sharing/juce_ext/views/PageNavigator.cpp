/*
 * Turns the list that pageNavigatorButtons gives for a current page and a total into a centred row
 * of text buttons. setPages throws the old row away and builds a new one, and resized lays out
 * whatever row there is. A click posts its page number to the owner's callback, which may lead
 * back into setPages.
 */
#include "Source/sharing/juce_ext/views/PageNavigator.h"

#include "Source/sharing/PageButtons.h"

namespace Rigvale::Sharing
{

namespace
{
// Buttons are at least 1/25 of the row wide: at most 13 are made, so the row is centred.
constexpr int widthDivisor = 25;
} // namespace

PageNavigator::PageNavigator(std::function<void(int)> pageSelected) : onPageSelected(std::move(pageSelected)) { setName("PageNavigator"); }

PageNavigator::~PageNavigator() = default;

void PageNavigator::setPages(int current, int total)
{
    for (auto& button : buttons)
        removeChildComponent(button.get());
    buttons.clear();
    for (const PageButton& page : pageNavigatorButtons(current, total))
    {
        const juce::String label(page.label);
        auto button = std::make_unique<juce::TextButton>(label);
        button->setButtonText(label);
        // Set without a notification, so marking the current page does not count as a click on it.
        if (page.on)
            button->setToggleState(true, juce::dontSendNotification);
        // The owner's answer rebuilds the buttons, this one with them: it runs after the click.
        if (page.target)
            button->onClick = [safe = juce::Component::SafePointer<PageNavigator>(this), target = *page.target] {
                // The message may outlive the navigator, so the pointer is tested when it runs.
                juce::MessageManager::callAsync([safe, target] {
                    if (safe != nullptr && safe->onPageSelected)
                        safe->onPageSelected(target);
                });
            };
        // The look-and-feel draws button outlines in the combo box's outline colour: none here.
        button->setColour(juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xff242323));
        button->setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff424243));
        button->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        button->setColour(juce::TextButton::textColourOnId, juce::Colours::white);
        addAndMakeVisible(*button);
        buttons.push_back(std::move(button));
    }
    // New buttons have no bounds, and replacing them does not change the navigator's own size, so
    // nothing else would trigger the layout.
    resized();
}

void PageNavigator::resized()
{
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.flexWrap = juce::FlexBox::Wrap::noWrap;
    row.alignContent = juce::FlexBox::AlignContent::center;
    row.alignItems = juce::FlexBox::AlignItems::stretch;
    row.justifyContent = juce::FlexBox::JustifyContent::center;
    // In a row 980 wide, 13 buttons get 980 / max(13, 25) = 39 pixels each. With margins of 3 on
    // both sides they take 13 * 45 = 585, and the remaining 395 is split between the two ends.
    const float minWidth = static_cast<float>(getWidth() / std::max(static_cast<int>(buttons.size()), widthDivisor));
    for (auto& button : buttons)
        row.items.add(juce::FlexItem(*button)
                          .withFlex(0.0f, 1.0f)
                          .withMinWidth(minWidth)
                          .withMinHeight(20.0f)
                          .withMargin(juce::FlexItem::Margin(0.0f, 3.0f, 10.0f, 3.0f)));
    row.performLayout(getLocalBounds());
}

} // namespace Rigvale::Sharing
