/*
 * Builds one row per user and stacks the rows in a holder that a viewport scrolls. The records are
 * moved out of the vector into their rows, so the list keeps no separate copy. Sizes follow the
 * width, except that the viewport takes the height left below the title and above the bottom
 * margin.
 */
#include "Source/sharing/juce_ext/views/UserProfilesList.h"

#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

namespace Rigvale::Sharing
{

UserProfilesList::UserProfilesList(const juce::String& title, std::vector<PatchmartUserInfo> users, SharingBrowserView* mainView,
                                   PatchmartManager* manager)
    : titleLabel(title, title), closeButton(std::make_unique<CloseButtonX>("Close User Profiles List"))
{
    for (auto& user : users)
    {
        rows.push_back(std::make_unique<UserProfileListItem>(std::move(user), mainView, manager));
        rowHolder.addAndMakeVisible(*rows.back());
    }
    closeButton->setColour(juce::TextButton::buttonColourId, juce::Colour(0xffe3e3e3));
    closeButton->setColour(juce::TextButton::textColourOffId, juce::Colour(0xff030303));
    closeButton->onClick = [this] {
        // Only the direct parent is asked, so this content has to sit immediately inside the modal
        // window.
        if (auto* window = getParentComponent())
            window->exitModalState(0);
    };
    titleLabel.setJustificationType(juce::Justification::centred);
    // The false leaves rowHolder with this class; as a member it must not be deleted by the
    // viewport.
    viewport.setViewedComponent(&rowHolder, false);
    addAndMakeVisible(titleLabel);
    addAndMakeVisible(*closeButton);
    addAndMakeVisible(viewport);
    setSize(384, 456);
}

UserProfilesList::~UserProfilesList()
{
    viewport.setViewedComponent(nullptr, false);
    rows.clear();
}

void UserProfilesList::resized()
{
    const float u = static_cast<float>(getWidth()) / designWidth;
    const int g = static_cast<int>(23.0f * u);
    titleLabel.setFont(juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(23.0f * u));
    titleLabel.setBounds(g, 0, getWidth() - 2 * g, g);
    closeButton->setBounds(getWidth() - g, 0, g, g);
    viewport.setBounds(0, 2 * g, getWidth(), std::max(0, getHeight() - 2 * g - static_cast<int>(30.0f * u)));
    const int count = static_cast<int>(rows.size());
    // Rows are 60 high and start every 70, and the gap after the last one is dropped: three rows
    // need 200. An empty list is handled apart, as the formula would go negative.
    const int holderHeight = count == 0 ? 0 : static_cast<int>(static_cast<float>(count) * 70.0f * u - 10.0f * u);
    // At full size, taking 8 from 384 leaves 376, the row's own design width.
    rowHolder.setSize(static_cast<int>(static_cast<float>(viewport.getWidth()) - 8.0f * u), holderHeight);
    for (int j = 0; j < count; ++j)
        rows[static_cast<size_t>(j)]->setBounds(0, static_cast<int>(static_cast<float>(j) * 70.0f * u), rowHolder.getWidth(),
                                                static_cast<int>(60.0f * u));
}

} // namespace Rigvale::Sharing
