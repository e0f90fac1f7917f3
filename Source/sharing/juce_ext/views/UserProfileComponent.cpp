/*
 * Lays out one user's profile at any size, choosing which of the base's children to show and
 * adding the bio box of its own. The constructor attaches the children, resized places them from
 * design coordinates, and paint draws only the picture, as the rest paint themselves. Both take
 * their unit from the width alone, so the height has no influence on the scale.
 */
#include "Source/sharing/juce_ext/views/UserProfileComponent.h"

#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

namespace Rigvale::Sharing
{

UserProfileComponent::UserProfileComponent(PatchmartUserInfo info, SharingBrowserView* mainView, PatchmartManager* manager, bool ownProfile)
    : UserProfileBase(std::move(info), mainView, manager)
{
    bioEditor.setName("User Bio");
    bioEditor.setMultiLine(true, true);
    bioEditor.setReadOnly(true);
    bioEditor.setCaretVisible(false);
    bioEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    bioEditor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    bioEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    bioEditor.setText(juce::String::fromUTF8(userInfo.bio.c_str()), false);
    addAndMakeVisible(bioEditor);
    addAndMakeVisible(nameLabel);
    addAndMakeVisible(followersButton);
    addAndMakeVisible(followingButton);
    // On the user's own profile the button gets no parent and is never seen; resized may still
    // give it bounds.
    if (!ownProfile)
        addAndMakeVisible(followButton);
    if (badge != nullptr)
        addAndMakeVisible(*badge);
}

UserProfileComponent::~UserProfileComponent() = default;

void UserProfileComponent::paint(juce::Graphics& g)
{
    const float u = static_cast<float>(getWidth()) / designWidth;
    drawProfileImage(g, juce::Rectangle<float>(57.0f, 41.0f, 110.0f, 110.0f) * u);
}

void UserProfileComponent::resized()
{
    const float u = static_cast<float>(getWidth()) / designWidth;
    const juce::Font nameFont = juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(21.0f * u);
    nameLabel.setFont(nameFont);
    nameLabel.setBounds(scaled(190, 40, 195, 23, u));
    bioEditor.applyFontToAllText(juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(16.0f * u));
    bioEditor.setBounds(scaled(190, 75, 364, 65, u));
    followButton.setBounds(scaled(190, 152, 115, 27, u));
    followersButton.setBounds(scaled(310, 152, 115, 27, u));
    followingButton.setBounds(scaled(430, 152, 115, 27, u));
    // nameWidth measures the already scaled font, so its pixels are added after the multiplication
    // by u. At 600 wide, a name of 80 puts the badge at x 281.
    placeBadge((juce::Rectangle<float>(201, 44, 27, 16) * u).translated(nameWidth(nameFont), 0.0f));
}

} // namespace Rigvale::Sharing
