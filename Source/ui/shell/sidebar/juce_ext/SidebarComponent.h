#pragma once

// The narrow column at the left of the editor: the picture of the pack (or captured amplifier)
// the current preset comes from, a search field, and a stack of pages: "User Presets", "Packs",
// "Mimeon", "Swapdeck", "Settings" and "Update". The presets manager, the pack list and the
// settings page are content pages; the other three open the capture wizard, the sharing view or
// the software-update view of the main editor. The sidebar also owns the user-traces manager,
// which it never shows, and registers the user traces on first need. The open page and the
// search text come back with the next editor (editor state values 3 and 8).

#include "Source/content/SoftwareUpdateChecker.h"
#include "Source/ui/browsers/juce_ext/BrowserHost.h"
#include "Source/ui/browsers/juce_ext/PackListComponent.h"
#include "Source/ui/browsers/juce_ext/TracesManagerComponent.h"
#include "Source/ui/browsers/juce_ext/UserPresetsManagerComponent.h"
#include "Source/ui/shell/juce_ext/CustomConcertinaPanel.h"
#include "Source/ui/shell/juce_ext/EditorPages.h"
#include "Source/ui/shell/juce_ext/IconTextEditor.h"
#include "Source/ui/shell/juce_ext/SettingsComponent.h"
#include "Source/ui/shell/juce_ext/SoftwareUpdateSidebarComponent.h"

#include <functional>
#include <memory>

class NeuralTraceManager;

/** What the sidebar is built over besides the editor's host. None of it is owned. */
struct SidebarServices
{
    RigvaleBrowsers::BrowserHost& browsers;
    NeuralTraceManager& traces;
    SoftwareUpdateChecker& updates;
    juce::String userPresetsFolder, userTracesFolder;
    /** The picture of the installed pack of that name, a null image when it has none. */
    std::function<juce::Image(const juce::String& packName)> packPicture;
};

class SidebarComponent : public SidebarPage
{
public:
    static constexpr int designWidth = 182, designHeight = 758;
    static constexpr int openPageSlot = 3, searchTextSlot = 8;

    /** The pages in their order. */
    enum Page
    {
        userPresetsPage,
        packsPage,
        mimeonPage,
        swapdeckPage,
        settingsPage,
        updatePage,
        fillerPage,
        pageCount
    };

    SidebarComponent(RigEditorHost& host, const SidebarServices& services, const juce::String& name = "Sidebar");
    ~SidebarComponent() override;

    // ---- SidebarPage ------------------------------------------------------------------------------

    void reloadUserTraces() override;
    void applyTheme() override;
    juce::String getPackSelectionText() const override { return packList->getSelectedPackName(); }
    void clearPackSelectionInitialised() override;

    /** Chooses the picture for the current preset (every fourth tick). */
    void updatePackImage();

    /** The search field's text-change action: filters the pack list and both managers. */
    void applySearchText();

    /** The index of the first page whose content has a height, -1 when none has. */
    int openPageIndex() const;

    /** The header height of pages 0 to 5 at the sidebar's width. */
    int headerHeight() const;

    /** The lock image: "IconLock.svg" in the text colour of the theme at its first use. */
    static juce::Image lockImage();

    CustomConcertinaPanel& getConcertina() noexcept { return concertina; }
    PackListComponent& getPackList() noexcept { return *packList; }
    RigvaleBrowsers::UserPresetsManagerComponent& getUserPresetsManager() noexcept { return *userPresetsManager; }
    RigvaleBrowsers::TracesManagerComponent& getTracesManager() noexcept { return *tracesManager; }
    SettingsComponent& getSettingsPage() noexcept { return *settings; }
    SoftwareUpdateSidebarComponent& getUpdateHeader() noexcept { return *updateHeader; }
    juce::ImageComponent& getPackImage() noexcept { return packImage; }
    juce::TextButton& getPackImageToggle() noexcept { return packImageToggle; }
    IconTextEditor& getSearchField() noexcept { return searchField; }
    juce::Component* getPageContent(int page) const { return concertina.getPanel(page); }

    void timerTick() override;
    void refreshView() override { updatePackImage(); }
    void layoutComponents() override;

private:
    void buildTracesManager();
    /** Makes the traces manager again when the trace banks it was built over were replaced. */
    void followTraceBanks();
    void showOverlay(bool wizard);
    void showSoftwareUpdate();
    void setPackImage(const juce::Image& image);

    RigEditorHost& host;
    SidebarServices services;
    std::unique_ptr<PackListComponent> packList;
    std::unique_ptr<RigvaleBrowsers::UserPresetsManagerComponent> userPresetsManager;
    std::unique_ptr<RigvaleBrowsers::TracesManagerComponent> tracesManager;
    std::unique_ptr<SettingsComponent> settings;
    std::unique_ptr<SoftwareUpdateSidebarComponent> updateHeader;
    // After the pages it holds and does not own, so that it goes before them.
    CustomConcertinaPanel concertina;
    juce::ImageComponent packImage;
    juce::TextButton packImageToggle;
    IconTextEditor searchField;
    juce::String shownAmpType, shownPack;
    // The "Loading Traces..." window while the user traces are scanned.
    juce::Component::SafePointer<juce::AlertWindow> loadingWindow;
    bool loadingTraces = false;
    int tracesManagerGeneration = 0;
};
