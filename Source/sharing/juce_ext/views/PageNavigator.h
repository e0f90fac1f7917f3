#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Rigvale::Sharing
{

/** The row of page buttons under the sharing browser's item list: "<", page numbers with gaps
    ("..."), ">" (see pageNavigatorButtons). setPages rebuilds every button; a click hands a page
    number to the owner, which scrolls its list there. Message thread. */
class PageNavigator : public juce::Component
{
public:
    explicit PageNavigator(std::function<void(int)> pageSelected);
    ~PageNavigator() override;

    /** Rebuilds, shows and lays out the buttons for the current page of total pages. */
    void setPages(int current, int total);

    void resized() override;

    /** The buttons, left to right (tests). */
    const std::vector<std::unique_ptr<juce::TextButton>>& getButtons() const noexcept { return buttons; }

private:
    std::function<void(int)> onPageSelected;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
};

} // namespace Rigvale::Sharing
