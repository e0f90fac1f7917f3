#pragma once

#include "Source/sharing/juce_ext/views/ItemListViewerWithNav.h"
#include "Source/sharing/juce_ext/views/SharingBrowserView.h"
#include "Source/ui/shell/juce_ext/CloseButtonX.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Rigvale::Sharing
{

class PatchmartManager;
class UserProfileEditor;

/** The sharing browser (980 x 637 design units): the title, Home, User and exit buttons; the
    search box with the filter and sort choices; the paged list of shared traces, with a user's
    profile above the items when the list is narrowed to that user.

    The query (search text, filter, sort, user) lives as long as the view and survives hiding; each
    showing runs it again from page 1, and nothing is requested while the view is hidden (the
    manager's "list needs update" broadcast then waits for the next showing). The User button
    opens the editor of the own profile once its picture is settled, waiting at most a few
    seconds for it. Message thread. */
class PatchmartMainComponent : public juce::ActionListener, public juce::Component, public SharingBrowserView, private juce::Timer
{
public:
    static constexpr int designWidth = 980;
    static constexpr int designHeight = 637;
    /** How long the profile editor waits for its picture before it shows the default one. */
    static constexpr int pictureWaitMs = 10000;

    PatchmartMainComponent(PatchmartManager& manager, std::function<void()> onExit);
    ~PatchmartMainComponent() override;

    /** Runs the query of the controls and the user filter from page 1. */
    void reload();
    /** The own-profile flow (the User button). */
    void openProfileEditor();

    void showUserItems(const std::string& userName) override;
    juce::Component& getBrowserComponent() override { return *this; }
    std::unique_ptr<juce::Component> makeProfileHeader(const PatchmartUserInfo& user, bool ownProfile) override;

    void actionListenerCallback(const juce::String& message) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // Tests and the screenshot tool.
    juce::TextEditor& getSearchEditor() noexcept { return searchEditor; }
    juce::ComboBox& getFilterBox() noexcept { return filterBox; }
    juce::ComboBox& getSortBox() noexcept { return sortBox; }
    juce::Button& getHomeButton() noexcept { return homeButton; }
    juce::Button& getUserButton() noexcept { return userButton; }
    juce::Button& getExitButton() noexcept { return *exitButton; }
    ItemListViewerWithNav& getItemList() noexcept { return itemList; }
    const std::optional<std::string>& getUserFilter() const noexcept { return userFilter; }

private:
    void goHome();
    void userInfoArrived(const std::string& error, const PatchmartUserInfo& user);
    void showEditorDialog();
    void timerCallback() override;

    std::function<void()> onExit;
    PatchmartManager* const manager;
    juce::Label titleLabel;
    std::unique_ptr<CloseButtonX> exitButton;
    juce::TextEditor searchEditor;
    juce::ComboBox filterBox;
    juce::ComboBox sortBox;
    ItemListViewerWithNav itemList;
    std::optional<std::string> userFilter;
    juce::DrawableButton homeButton;
    juce::DrawableButton userButton;

    // The own profile's editor while its picture is awaited, and the wait's progress window.
    std::unique_ptr<UserProfileEditor> pendingEditor;
    // The signed-in user's name once a page or the own record told it: one follows nobody's
    // profile as one's own.
    std::string ownUserName;
    std::function<void()> closeWaitProgress;
    juce::uint32 waitStartedMs = 0;
};

} // namespace Rigvale::Sharing
