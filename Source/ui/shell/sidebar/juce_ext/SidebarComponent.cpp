/*
 * Builds the editor's side column and keeps it in step with the program. The constructor creates
 * the page contents, hands them to the concertina by page index, wires the search field and
 * reopens the saved page; the destructor writes page and search text back to the editor state.
 * Timer ticks drive the child editors, and updatePackImage remembers what it last showed so that
 * repeated calls cost little. User traces are scanned in the background, after which a changed
 * bank generation makes followTraceBanks replace the traces manager.
 */
#include "Source/ui/shell/sidebar/juce_ext/SidebarComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/ui/platform/juce_ext/DesktopServices.h"
#include "Source/ui/shell/juce_ext/ProductPanelHeader.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "Source/ui/shell/juce_ext/RigvalePalette.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"

#include "framework/core/juce_ext/JuceString.h"

namespace
{
constexpr int designHeaderHeight = 32;

Ostrum::String key(const char* text) { return Ostrum::String::fromUTF8(text); }

struct PageHeading
{
    const char* title;
    const char* icon;
};

// Indexed by Page value, so the entries must keep the enum's order: headings[settingsPage] is
// headings[4], the gear.
constexpr PageHeading headings[] = {
    { "User Presets", "IconFolderStack.svg" }, { "Packs", "IconArtist.svg" },  { "Mimeon", "IconNeuralMimeon.svg" },
    { "Swapdeck", "IconSwapdeck.svg" },        { "Settings", "IconGear.svg" }, { "Update", "IconUpdate.svg" },
};

std::unique_ptr<juce::Drawable> drawable(const char* name) { return RigvaleResourceLoader::getDrawable(name); }
} // namespace

juce::Image SidebarComponent::lockImage()
{
    static const juce::Image image = [] {
        // The image starts transparent, so a missing icon leaves it blank but valid. The icon gets
        // the middle 150 by 150, with a margin of 75 on each side.
        juce::Image lock(juce::Image::ARGB, 300, 300, true);
        if (std::unique_ptr<juce::Drawable> icon = drawable("IconLock.svg"))
        {
            icon->replaceColour(juce::Colours::black, RigvaleLookAndFeel::getInstance().getTextColour());
            juce::Graphics g(lock);
            icon->drawWithin(g, juce::Rectangle<float>(75.0f, 75.0f, std::max(0.0f, 300.0f - 150.0f), std::max(0.0f, 300.0f - 150.0f)),
                             juce::RectanglePlacement(juce::RectanglePlacement::yTop | juce::RectanglePlacement::yBottom), 1.0f);
        }
        return lock;
    }();
    return image;
}

SidebarComponent::SidebarComponent(RigEditorHost& editorHost, const SidebarServices& s, const juce::String& name)
    : SidebarPage(editorHost.getApplication(), name), host(editorHost), services(s)
{
    const auto& slots = host.getEditorStateValues().slots;
    const juce::String savedSearch = slots[searchTextSlot].toString();

    packList = std::make_unique<PackListComponent>(application, services.browsers);
    // onPackChosen is looked up when a pack is picked, so it may be set after construction; while
    // it is empty the pick is dropped.
    packList->onPackSelected = [this](const juce::String& pack, bool show) {
        if (onPackChosen)
            onPackChosen(Ostrum::String::fromJuceString(pack), show);
    };
    userPresetsManager =
        std::make_unique<RigvaleBrowsers::UserPresetsManagerComponent>(application, services.userPresetsFolder, savedSearch);
    userPresetsManager->setName("UserPresetsManagerComponent");
    userPresetsManager->showBrowserForCurrentProgram = [this] {
        if (RigvaleProfilerAudioProcessorEditor* editor = host.getOpenEditor())
            editor->showBrowserForCurrentProgram();
    };
    buildTracesManager();
    settings = std::make_unique<SettingsComponent>(application, "SettingsComponent");

    const std::unique_ptr<juce::Drawable> updateIcon = drawable("IconUpdate.svg");
    updateHeader = std::make_unique<SoftwareUpdateSidebarComponent>(updateIcon.get(), juce::Colours::black, "Update", services.updates);

    refreshDivider = 4;

    // The panel index must equal the Page value, because getPageContent and openPageIndex find
    // pages by it. The last argument says whether the concertina owns the content: false for the
    // pages held by members here, true for the filler, which has no other owner.
    concertina.addPanel(userPresetsPage, userPresetsManager.get(), false);
    concertina.addPanel(packsPage, packList.get(), false);
    concertina.addActionPanel(mimeonPage, [this] { showOverlay(true); });
    concertina.addActionPanel(swapdeckPage, [this] { showOverlay(false); });
    concertina.addPanel(settingsPage, settings.get(), false);
    concertina.addActionPanel(updatePage, [this] { showSoftwareUpdate(); });
    auto* filler = new juce::Component("Dummy");
    concertina.addPanel(fillerPage, filler, true);

    // Stops before updatePage, whose header is the updateHeader member and is therefore passed
    // below without ownership.
    for (int page = userPresetsPage; page <= settingsPage; ++page)
    {
        const std::unique_ptr<juce::Drawable> icon = drawable(headings[page].icon);
        concertina.setCustomPanelHeader(getPageContent(page),
                                        new ProductPanelHeader(icon.get(), juce::Colours::black, headings[page].title), true);
    }
    concertina.setCustomPanelHeader(getPageContent(updatePage), updateHeader.get(), false);
    for (int page = userPresetsPage; page <= updatePage; ++page)
        concertina.setPanelHeaderSize(getPageContent(page), designHeaderHeight);
    concertina.setPanelHeaderSize(filler, 1);

    // Fully transparent but still clickable: it is added after packImage and has the same bounds,
    // so it takes the clicks on the picture.
    packImageToggle.setAlpha(0.0f);
    packImageToggle.onClick = [this] {
        // A missing or non-boolean value counts as off, so the first click turns the pack's own
        // picture on.
        const Ostrum::Variant& shown = application.getSessionMetadata(key("ShowProfilePackImage"));
        application.setSessionMetadata(key("ShowProfilePackImage"), Ostrum::Variant::fromBool(!(shown.isBool() && shown.getBool())));
        // Both remembered names are cleared, otherwise updatePackImage would return early for the
        // unchanged preset.
        shownPack = {};
        shownAmpType = {};
        updatePackImage();
    };
    packImage.setImagePlacement(juce::RectanglePlacement::centred);

    if (const std::unique_ptr<juce::Drawable> icon = drawable("IconSearch.svg"))
        searchField.setIcon(icon.get(), juce::Colours::black);
    searchField.setSelectAllWhenFocused(true);
    searchField.setFont(juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(14.0f));
    // Set silently, since applySearchText can open the Packs page and would disturb the page
    // restored below.
    searchField.setText(savedSearch, juce::dontSendNotification);
    searchField.updateClearButtonVisibility();
    if (const std::unique_ptr<juce::Drawable> icon = drawable("IconReset.svg"))
        searchField.setClearButtonImage(icon.get(), juce::Colours::black);
    searchField.clearButtonHeightRatio = 0.45f;
    searchField.extraLeftBorder = 2;
    searchField.extraRightBorder = 0;
    searchField.resized();
    searchField.onTextChange = [this] { applySearchText(); };
    searchField.onReturnKey = [this] { searchField.giveAwayKeyboardFocus(); };
    searchField.onEscapeKey = [this] {
        // Notifies, so that applySearchText runs with the empty text and lifts the filter.
        searchField.setText({}, juce::sendNotification);
        searchField.updateClearButtonVisibility();
        searchField.giveAwayKeyboardFocus();
    };
    searchField.onFocusLost = [this] { searchField.setHighlightedRegion({ 0, 0 }); };

    for (juce::Component* child : std::initializer_list<juce::Component*>{ &packImage, &concertina, &packImageToggle, &searchField })
        addAndMakeVisible(*child);

    updatePackImage();
    setDesignSize(designWidth, designHeight);
    applyTheme();

    // The saved value is -1 when no page was open, hence the lower bound. A page that is already
    // open is left alone, as toggling it would not keep it open.
    const int saved = static_cast<int>(slots[openPageSlot]);
    if (saved >= 0 && saved != openPageIndex() && saved < concertina.getNumPanels())
        concertina.togglePanel(getPageContent(saved), false);
}

SidebarComponent::~SidebarComponent()
{
    // The members still exist while this body runs, so the concertina and the search field can be
    // read. The loading window belongs to the dialog service and may outlive the sidebar, so it is
    // told to close here.
    EditorStateValues& values = host.getEditorStateValues();
    setEditorStateValue(values, openPageSlot, openPageIndex());
    setEditorStateValue(values, searchTextSlot, searchField.getText());
    if (loadingWindow != nullptr)
        loadingWindow->exitModalState(0);
}

void SidebarComponent::buildTracesManager()
{
    // The generation is stored with the manager built over it, for followTraceBanks to compare. On
    // a rebuild the assignment destroys the previous manager, so references from
    // getTracesManager() end here and the callbacks below must be set again.
    tracesManagerGeneration = services.traces.getTraceBanksGeneration();
    tracesManager = std::make_unique<RigvaleBrowsers::TracesManagerComponent>(application, services.traces, services.userTracesFolder,
                                                                              searchField.getText());
    tracesManager->setName("TracesManagerComponent");
    tracesManager->showCaptureWizard = [this] { showOverlay(true); };
    tracesManager->confirmAmpTraceLoad = [this](const juce::String& folder, const juce::String& trace, int slot) {
        if (RigvaleProfilerAudioProcessorEditor* editor = host.getOpenEditor())
            editor->confirmAmpTraceLoad(Ostrum::String::fromJuceString(folder), Ostrum::String::fromJuceString(trace), slot);
    };
    tracesManager->onTraceSelected = [this](const juce::String& folder, const juce::String& trace) {
        if (onTraceChosen)
            onTraceChosen(Ostrum::String::fromJuceString(folder), Ostrum::String::fromJuceString(trace));
    };
}

void SidebarComponent::followTraceBanks()
{
    // Both the timer and the end of a scan come here; whichever is first after a change rebuilds,
    // and the other finds equal generations. A new manager has missed earlier theme calls, so the
    // theme is applied again.
    if (tracesManagerGeneration == services.traces.getTraceBanksGeneration())
        return;
    buildTracesManager();
    tracesManager->updateTheme(RigvaleLookAndFeel::getInstance().isDarkMode());
    tracesManager->contentChanged();
}

int SidebarComponent::openPageIndex() const
{
    // A closed page has height 0. If two pages have a height at once, the lower index wins; before
    // any layout the result can be -1.
    for (int page = 0; page < concertina.getNumPanels(); ++page)
        if (const juce::Component* content = getPageContent(page); content != nullptr && content->getHeight() != 0)
            return page;
    return -1;
}

// Divides as double and truncates at the end: a width of 273 gives 1.5 * 32 = 48, and 200 gives
// 35.
int SidebarComponent::headerHeight() const { return static_cast<int>(getWidth() / static_cast<double>(designWidth) * designHeaderHeight); }

void SidebarComponent::layoutComponents()
{
    if (resizeHelper == nullptr)
        return;
    resizeHelper->setDesignSize(&searchField, designWidth, 32);
    resizeHelper->setDesignPosition(&searchField, 0, 161);
    // Centred at (92, 81); the helper places by the top-left corner.
    for (juce::Component* picture : std::initializer_list<juce::Component*>{ &packImage, &packImageToggle })
    {
        resizeHelper->setDesignSize(picture, 165, 142);
        // Integer division makes this (92 - 82, 81 - 71), so the picture's corner is at (10, 10).
        resizeHelper->setDesignBounds(picture, 92 - 165 / 2, 81 - 142 / 2);
    }
    // The column is filled exactly: the search field ends at 161 + 32 = 193, and 193 + 565 is
    // designHeight, 758.
    resizeHelper->setDesignSize(&concertina, designWidth, 565);
    resizeHelper->setDesignPosition(&concertina, 0, 193);
    // The filler is left out and keeps its 1-pixel header at every scale.
    for (int page = userPresetsPage; page <= updatePage; ++page)
        concertina.setPanelHeaderSize(getPageContent(page), headerHeight());
}

void SidebarComponent::timerTick()
{
    // The managers follow the processor whether they show or not; the others only while showing.
    auto pump = [](Ostrum::juce_ext::AudioApplicationEditor& child) { child.tickNow(); };
    pump(*userPresetsManager);
    // The banks may have been registered elsewhere (the capture wizard's save does it at once).
    followTraceBanks();
    pump(*tracesManager);
    // The sidebar ticks only while it shows, so a page shows while it is open.
    for (Ostrum::juce_ext::AudioApplicationEditor* child :
         std::initializer_list<Ostrum::juce_ext::AudioApplicationEditor*>{ packList.get(), settings.get() })
        if (child->isVisible() && child->getHeight() > 0)
            pump(*child);
}

void SidebarComponent::setPackImage(const juce::Image& image)
{
    // juce::Image equality compares the shared pixel data, not the pixels, so setting the same
    // image object again is skipped.
    if (image != packImage.getImage())
        packImage.setImage(image);
}

void SidebarComponent::updatePackImage()
{
    // The remembered pair (shownAmpType, shownPack) decides whether there is work. Any type other
    // than MimeonAmp, including a missing one, is remembered as RigvaleAmp, so going from pack A
    // to a captured amplifier and back to A chooses the picture again although shownPack never
    // changed.
    const Ostrum::Variant& ampType = application.getProgramMetadata(key("AmpType"));
    const Ostrum::Variant& showPicture = application.getSessionMetadata(key("ShowProfilePackImage"));
    const bool showOwnPicture = showPicture.isBool() && showPicture.getBool();
    if (ampType.isString() && ampType.getString() == key("MimeonAmp"))
    {
        if (shownAmpType == "MimeonAmp")
            return;
        shownAmpType = "MimeonAmp";
        setPackImage(RigvaleResourceLoader::getImage(showOwnPicture ? "MimeonAmpImage.png" : "DefaultPack.jpg"));
        return;
    }
    const Ostrum::Variant& packName = application.getProgramMetadata(key("ProfilePack"));
    const juce::String pack = packName.isString() ? Ostrum::juce_ext::toJuceString(packName.getString()) : juce::String();
    if (pack == shownPack && shownAmpType == "RigvaleAmp")
        return;
    shownPack = pack;
    shownAmpType = "RigvaleAmp";
    RigvaleBrowsers::PackCatalogue& packs = services.browsers.getPackCatalogue();
    const int index = packs.findPackIndex(pack);
    // The default picture stands unless something better is found: it stays for an unknown pack
    // (negative index), with own pictures off, or when packPicture yields a null image. A pack
    // that failed to load shows the lock even with own pictures on.
    juce::Image picture = RigvaleResourceLoader::getImage("DefaultPack.jpg");
    if (index >= 0)
    {
        if (packs.getLoadState(index) == RigvaleBrowsers::PackCatalogue::failed)
            picture = lockImage();
        else if (showOwnPicture && services.packPicture)
            if (const juce::Image own = services.packPicture(pack); own.isValid())
                picture = own;
    }
    setPackImage(picture);
}

void SidebarComponent::applySearchText()
{
    // With only the filler open, or nothing, Packs is opened so that the results can be seen; a
    // page already open stays.
    if (openPageIndex() == fillerPage || openPageIndex() < 0)
        concertina.togglePanel(getPageContent(packsPage), false);
    packList->setSearchText(searchField.getText());
    packList->rebuildList();
    userPresetsManager->setSearchText(searchField.getText());
    tracesManager->setSearchText(searchField.getText());
}

void SidebarComponent::applyTheme()
{
    const RigvaleLookAndFeel& look = RigvaleLookAndFeel::getInstance();
    const bool dark = look.isDarkMode();
    const juce::Colour text = look.getTextColour();
    const juce::Colour accent = dark ? RigvalePalette::green : RigvalePalette::purple;
    searchField.setIndentedPlaceholderText("Search...", text);
    searchField.setColour(juce::TextEditor::textColourId, accent);
    // The text colour set above applies to text entered later; this recolours what is already in
    // the field.
    searchField.applyColourToAllText(accent, true);
    searchField.setColour(juce::TextEditor::highlightedTextColourId, accent);
    searchField.setColour(juce::TextEditor::highlightColourId, dark ? RigvalePalette::darkGrey : RigvalePalette::lightGrey);
    // The cast selects the overload taking 0 to 255, so 0x80 is about half opacity.
    searchField.setColour(juce::CaretComponent::caretColourId, accent.withAlpha(static_cast<juce::uint8>(0x80)));
    searchField.setColour(IconTextEditor::focusedIconColourId, accent);
    searchField.setColour(IconTextEditor::iconColourId, text);
    searchField.setColour(IconTextEditor::clearButtonColourId, text);
    packList->updateTheme();
    userPresetsManager->updateTheme(dark);
    tracesManager->updateTheme(dark);
    settings->applyTheme();
    repaint();
}

void SidebarComponent::clearPackSelectionInitialised() { packList->rebuildList(); }

void SidebarComponent::showOverlay(bool wizard)
{
    if (RigvaleProfilerAudioProcessorEditor* editor = host.getOpenEditor())
    {
        // Both views are set on each call, so opening one closes the other.
        editor->getCaptureWizard().setVisible(wizard);
        editor->getSharingView().setVisible(!wizard);
    }
}

void SidebarComponent::showSoftwareUpdate()
{
    if (RigvaleProfilerAudioProcessorEditor* editor = host.getOpenEditor())
    {
        juce::Component& view = editor->getSoftwareUpdateView();
        view.setVisible(true);
        // Takes the keyboard focus and returns at once. The final false keeps JUCE from deleting
        // the view on dismissal, as the editor provides it.
        view.enterModalState(true, nullptr, false);
    }
}

void SidebarComponent::reloadUserTraces()
{
    // The second test covers the time between starting a scan and its callback, when the traces
    // are not yet registered and a repeated call would start another scan.
    if (services.traces.areUserTracesRegistered() || loadingTraces)
        return;
    loadingTraces = true;
    // The scan runs on the trace manager's thread and its banks replace the old ones whole on the
    // message thread; the pumps keep reading the old set until then. The window is modal without
    // a nested loop, and closes when the scan has ended.
    // Without a display (a host rendering with no screen) no window can be laid out, and making
    // one would crash: the scan then runs unseen.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
    {
        auto window = std::make_unique<juce::AlertWindow>("Loading Traces...", juce::String(), juce::MessageBoxIconType::NoIcon);
        // A progress outside 0 to 1 spins; the value is static because the window may outlive the sidebar.
        static double indeterminate = -1.0;
        window->addProgressBarComponent(indeterminate);
        // Taken before the move empties the unique_ptr. The SafePointer becomes null by itself
        // when the window is deleted, so the later checks hold however it was closed.
        loadingWindow = window.get();
        DesktopServices::get().showDialog(std::move(window), nullptr);
    }
    // The sidebar can be destroyed while the scan runs, so the callback holds a SafePointer
    // instead of this and does nothing once it is null.
    juce::Component::SafePointer<SidebarComponent> safe(this);
    services.traces.registerUserTracesInBackground([safe] {
        if (safe == nullptr)
            return;
        safe->loadingTraces = false;
        // The manager's tree was built over the banks the registration replaced: it is made
        // again over the new ones.
        safe->followTraceBanks();
        if (safe->loadingWindow != nullptr)
            safe->loadingWindow->exitModalState(0);
    });
}
