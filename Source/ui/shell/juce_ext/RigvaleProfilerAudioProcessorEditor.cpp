/*
 * Builds the plug-in's window from factory-made views, or placeholders where the factory gives
 * none, and keeps them in step with the host. Which browser is visible decides the main area's
 * height and position, so methods that open or close one set the visibility first and then call
 * layoutMainArea, which sizes the viewport and passes on to layoutComponents. Main pages are built
 * on first request, except the MIDI settings. The timer tick polls the showing views, stores the
 * scale and runs the MIDI-learn prompt. The constructor restores the view state from the host's
 * slots, and the destructor writes the page and browser state back.
 */
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/content/juce_ext/InstallationCheck.h"
#include "Source/ui/shell/juce_ext/ActivationComponentsLookAndFeel.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include "framework/application/PluginProperties.h"
#include "framework/core/juce_ext/JuceString.h"

#include <cmath>

namespace
{
// Design units, not pixels. The two heights match the two viewport positions in layoutComponents:
// 96 + 637 = 733 without a browser and 414 + 318 = 732 below one, both just above the footer at
// 739. Change them together.
constexpr int mainAreaWidth = 980, fullMainHeight = 637, compactMainHeight = 318;
constexpr int tooltipDelayMs = 700;

Ostrum::String key(const char* text) { return Ostrum::String::fromUTF8(text); }

// Reads the program's metadata afresh on every call, so the answer follows a preset change at once
// and nothing has to be invalidated.
bool captureAmpLoaded(Ostrum::juce_ext::AudioApplication& application)
{
    return application.getProgramMetadata(key("AmpType")).getString() == key("MimeonAmp");
}

// Falls back both when the factory has no maker and when the maker returns null, so callers can
// dereference the result without a test as long as the fallback makes an object. The fallback runs
// only when needed; no placeholder is built beside a real page.
template <typename Page, typename Fallback>
std::unique_ptr<Page> make(const EditorPageFactory::Maker<Page>& maker, RigEditorHost& host, Fallback&& fallback)
{
    std::unique_ptr<Page> page = maker ? maker(host) : nullptr;
    return page != nullptr ? std::move(page) : fallback();
}

// Does for main pages what make does for the other views. A MainAreaPage is a struct, so it counts
// as missing when its view pointer is null, whatever else it carries.
MainAreaPage makeMain(const std::function<MainAreaPage(RigEditorHost&)>& maker, RigEditorHost& host, const char* name, int height)
{
    MainAreaPage page = maker ? maker(host) : MainAreaPage{};
    return page.view != nullptr ? std::move(page) : EditorPlaceholders::mainPage(host, name, mainAreaWidth, height);
}

/** The maker, placeholder name and placeholder height of a main view (the MIDI settings view is
    built with the editor). */
struct MainPageMaker
{
    // A pointer to a factory member rather than a maker itself: the table can be static while
    // mainPage applies it to the editor's own factory. It is null for the MIDI settings and must
    // not be applied there.
    std::function<MainAreaPage(RigEditorHost&)> EditorPageFactory::*maker;
    const char* name;
    int height;
};

// The rows stand in the order of the View enum and the index is not checked, so a new view needs
// its row at the same place. For example, effectsView (3) gives the "EffectsView" row with a
// placeholder 927 high, which scrolls in the 637 high viewport.
const MainPageMaker& mainPageMaker(int view)
{
    static const MainPageMaker makers[] = {
        { &EditorPageFactory::stomps, "StompsView", 1236 },
        { &EditorPageFactory::amplifier, "AmplifierView", fullMainHeight },
        { &EditorPageFactory::postEq, "PostEqView", fullMainHeight },
        { &EditorPageFactory::effects, "EffectsView", 927 },
        { nullptr, "MidiSettingsView", fullMainHeight },
        { &EditorPageFactory::tuner, "TunerView", fullMainHeight },
    };
    return makers[view];
}
} // namespace

const Ostrum::String& RigvaleProfilerAudioProcessorEditor::allPacksText()
{
    static const Ostrum::String text = key("All packs");
    return text;
}

double RigvaleProfilerAudioProcessorEditor::nextScale(double ratio) { return ratio < 0.99 ? 1.0 : ratio < 1.24 ? 1.25 : 0.75; }

// The finite test must come before the clamp: NaN fails both of jlimit's comparisons and would
// come out unchanged, to be cast to an int window size.
double RigvaleProfilerAudioProcessorEditor::startScale(double stored)
{
    // The stored value comes from the host's saved session: outside input that sizes the window.
    return std::isfinite(stored) ? juce::jlimit(minimumScale, maximumScale, stored) : defaultScale;
}

juce::String RigvaleProfilerAudioProcessorEditor::makeLegalFileName(const juce::String& name)
{
    juce::String legal = juce::File::createLegalFileName(name.trim());
    // The dots go last, after the illegal characters, since removing those can bring a dot to the
    // front: "/.rig" becomes ".rig" and then "rig". A name of dots alone ends up empty, so callers
    // must be ready for an empty result.
    while (legal.startsWithChar('.'))
        legal = legal.substring(1);
    return legal;
}

bool RigvaleProfilerAudioProcessorEditor::ampTraceLoadAsks(int slot, bool captureAmp, bool alertBypassed)
{
    return slot == RigEditorHost::ampTraceSlot && !captureAmp && !alertBypassed;
}

// Members are initialised in the order the header declares them, not the order written here; the
// initialisers use the parameters rather than the host and pageFactory members, so they don't
// depend on that order. The factory is stored as a copy because main pages are still made from it
// long after this constructor has returned.
RigvaleProfilerAudioProcessorEditor::RigvaleProfilerAudioProcessorEditor(RigEditorHost& editorHost, const EditorPageFactory& pages)
    : AudioApplicationEditor(editorHost.getApplication(), juce::String())
    , host(editorHost)
    , resizeButton("buttonResize", juce::DrawableButton::ImageFitted)
    , tooltipWindow(this, tooltipDelayMs)
    , pageFactory(pages)
    , midiSettings(std::make_unique<MidiSettingsComponent>(editorHost.getApplication(),
                                                           editorHost.getEditorStateValues().slots[EditorStateValues::midiSettingsTab]))
    , presetBrowser(make(pages.presetBrowser, editorHost, [&] { return EditorPlaceholders::presetBrowser(editorHost); }))
    , traceBrowser(make(pages.traceBrowser, editorHost, [&] { return EditorPlaceholders::traceBrowser(editorHost); }))
    , sidebar(make(pages.sidebar, editorHost, [&] { return EditorPlaceholders::sidebar(editorHost); }))
    , presetInfo(make(pages.presetInfo, editorHost, [&] { return EditorPlaceholders::presetInfo(editorHost); }))
    , footer(std::make_unique<FooterComponent>(editorHost,
                                               make(pages.miniTuner, editorHost, [] { return EditorPlaceholders::miniTuner(); }), "Footer"))
    , currentView(static_cast<int>(editorHost.getEditorStateValues().slots[EditorStateValues::currentView]))
    , softwareUpdateView(make(pages.softwareUpdate, editorHost, [] { return EditorPlaceholders::softwareUpdate(); }))
    , captureWizard(make(pages.captureWizard, editorHost, [&] { return EditorPlaceholders::overlay(editorHost, "NeuralMimeonView"); }))
    , sharingView(make(pages.sharing, editorHost, [&] { return EditorPlaceholders::overlay(editorHost, "SwapdeckMainComponent"); }))
{
    // Set before the first showPresetBrowser, which compares this flag with the sidebar's
    // selection and resets the browser's filters when the two differ.
    presetBrowser->allPacks = juce::String(host.getEditorStateValues().slots[EditorStateValues::packListSelection].toString())
                              == Ostrum::juce_ext::toJuceString(allPacksText());
    // The corner keeps a pointer to the constrainer, so the size limits and the aspect ratio set
    // further down still apply to it.
    resizeCorner = std::make_unique<juce::ResizableCornerComponent>(this, &constrainer);

    addChildComponent(*softwareUpdateView);
    softwareUpdateView->setAlwaysOnTop(true);
    softwareUpdateView->setLookAndFeel(&ActivationComponentsLookAndFeel::getInstance());

    logo.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(logo);

    // Both browsers listen to the preset information strip. The broadcaster holds plain pointers,
    // which the destructor removes again.
    presetInfo->getBroadcaster().addActionListener(presetBrowser.get());
    presetInfo->getBroadcaster().addActionListener(traceBrowser.get());

    // This makes both browsers visible for the moment; the showTraceBrowser and showPresetBrowser
    // calls near the end settle which one stays open.
    for (juce::Component* child : std::initializer_list<juce::Component*>{ footer.get(), presetBrowser.get(), traceBrowser.get(),
                                                                           sidebar.get(), presetInfo.get(), &viewport })
        addAndMakeVisible(*child);

    viewport.setScrollBarsShown(true, false, false, false);
    viewport.setSize(mainAreaWidth, fullMainHeight);

    addChildComponent(*captureWizard);
    captureWizard->setSize(mainAreaWidth, fullMainHeight);
    addChildComponent(*sharingView);

    addAndMakeVisible(resizeButton);
    addAndMakeVisible(tooltipWindow);
    addAndMakeVisible(*resizeCorner);
    resizeButton.setEdgeIndent(0);

    addChildComponent(installationNotice);
    installationNotice.setAlwaysOnTop(true);
    const InstallationCheck::Notice notice = InstallationCheck::notice(InstallationCheck::inspect(), PluginProperties::searchDataFolder());
    installationNotice.setTexts(Ostrum::juce_ext::toJuceString(notice.headline), Ostrum::juce_ext::toJuceString(notice.details));

    installCallbacks();

    setDesignSize(designWidth, designHeight);
    applyTheme();

    // Whole pixels, cut off rather than rounded: 900 x 632 at 75 % and 1500 x 1053 at 125 %. The
    // outer std::max calls keep each minimum at zero or more and each maximum no smaller than its
    // minimum.
    constrainer.setSizeLimits(std::max(0, static_cast<int>(minimumScale * designWidth)),
                              std::max(0, static_cast<int>(minimumScale * designHeight)),
                              std::max(static_cast<int>(minimumScale * designWidth), static_cast<int>(maximumScale * designWidth)),
                              std::max(static_cast<int>(minimumScale * designHeight), static_cast<int>(maximumScale * designHeight)));
    constrainer.setFixedAspectRatio(static_cast<double>(designWidth) / designHeight);

    const Ostrum::Variant& stored = application.getSessionMetadata(key("GUIScalingFactor"));
    // A whole number is accepted as well as a double; a value of another type, such as one that
    // was never stored, opens the window at the default scale.
    const double s = startScale(stored.isDouble() ? stored.getDouble() : stored.isInt() ? stored.getInt() : defaultScale);
    setSize(static_cast<int>(designWidth * s), static_cast<int>(designHeight * s));

    setCurrentView(currentView);

    const auto& slots = host.getEditorStateValues().slots;
    // The trace browser comes first, so when both are to open, the preset browser wins: opening it
    // closes the other, while showPresetBrowser(false) leaves the trace browser as it is.
    showTraceBrowser(static_cast<bool>(slots[EditorStateValues::traceBrowserOpen]),
                     static_cast<int>(slots[EditorStateValues::traceBrowserTab]));
    showPresetBrowser(static_cast<bool>(slots[EditorStateValues::presetBrowserOpen]) || presetBrowserQualifies());

    // Has to follow setCurrentView and the two browser calls, since each of them hides the wizard.
    if (static_cast<bool>(slots[EditorStateValues::captureWizardOpen]))
    {
        captureWizard->setVisible(true);
        sharingView->setVisible(false);
    }
    setOpaque(true);
    // Last, so the host is given an editor whose children, size and start state are already in
    // place.
    host.setOpenEditor(this);
}

RigvaleProfilerAudioProcessorEditor::~RigvaleProfilerAudioProcessorEditor()
{
    // Stopped first so that no further tick reaches the views while they are being taken apart.
    stopTimer();
    // The host may by now hold another editor, whose entry must not be cleared by this one.
    if (host.getOpenEditor() == this)
        host.setOpenEditor(nullptr);
    // The tuner stops with the window.
    host.setTunerParameter(RigEditorHost::tunerStatus, 0.0f);
    // Read while the browsers still exist. The constructor of the next editor restores the page
    // and the browsers from these slots.
    EditorStateValues& values = host.getEditorStateValues();
    setEditorStateValue(values, EditorStateValues::currentView, currentView);
    setEditorStateValue(values, EditorStateValues::presetBrowserOpen, presetBrowser->isVisible());
    setEditorStateValue(values, EditorStateValues::traceBrowserOpen, traceBrowser->isVisible());
    presetInfo->getBroadcaster().removeAllActionListeners();
    softwareUpdateView->setLookAndFeel(nullptr);
    // The viewport does not own the page it shows; mainPages and midiSettings do. It lets go here,
    // before any of them is destroyed.
    viewport.setViewedComponent(nullptr, false);
}

// True when the program's pack cannot be used and no captured amplifier is loaded. The constructor
// then opens the preset browser even if it was closed when the state was stored.
bool RigvaleProfilerAudioProcessorEditor::presetBrowserQualifies()
{
    return !captureAmpLoaded(application) && host.isPackUnusable(application.getProgramMetadata(key("ProfilePack")).getString());
}

void RigvaleProfilerAudioProcessorEditor::installCallbacks()
{
    resizeButton.onClick = [this] { cycleScale(); };
    // "All packs" is not a pack name, so showPack is skipped for it; showPresetBrowser picks that
    // choice up from the sidebar's selection text instead. With openBrowser false, a real pack is
    // still set in the browser without opening it.
    sidebar->onPackChosen = [this](const Ostrum::String& pack, bool openBrowser) {
        if (!(pack == allPacksText()))
            presetBrowser->showPack(pack);
        if (openBrowser)
            showPresetBrowser(true);
    };
    sidebar->onTraceChosen = [this](const Ostrum::String& bank, const Ostrum::String& trace) {
        // showTraceBrowser(true, 0), keeping the sharing view as it is.
        const bool sharingShown = sharingView->isVisible();
        showTraceBrowser(true, 0);
        sharingView->setVisible(sharingShown);
        // Follows showTraceBrowser because that may switch to tab 0 and apply the filters again;
        // the trace is selected once the tab is settled.
        traceBrowser->selectTrace(bank, trace, true);
    };
}

// Starts from the window's actual width, so a size dragged by the corner counts too. At 1150 wide
// the ratio is about 0.96, giving 1200 x 843; the next click gives 1500 x 1053 and the one after
// it 900 x 632.
void RigvaleProfilerAudioProcessorEditor::cycleScale()
{
    const double s = nextScale(static_cast<double>(getWidth()) / designWidth);
    setSize(static_cast<int>(designWidth * s), static_cast<int>(designHeight * s));
}

// An id out of range yields the amplifier page, so the reference is valid for any argument. The
// MIDI settings are answered before mainPage is reached, because they have neither an entry in
// mainPages nor a maker.
Ostrum::juce_ext::AudioApplicationEditor& RigvaleProfilerAudioProcessorEditor::getMainView(int view)
{
    if (view == midiView)
        return *midiSettings;
    return *mainPage(view >= 0 && view < viewCount ? view : amplifierView).view;
}

// Expects a valid id other than midiView; getMainView sees to both. The page is stored before
// placeMainPage runs, since that method ignores pages not yet built and asks getMainView for this
// same page again.
MainAreaPage& RigvaleProfilerAudioProcessorEditor::mainPage(int view)
{
    MainAreaPage& page = mainPages[static_cast<size_t>(view)];
    if (page.view == nullptr)
    {
        // Built when first shown: the pages a session never opens cost neither the time nor the
        // memory of their pictures (the stomp rack's pedal faces alone decode to some 80 MB).
        const MainPageMaker& m = mainPageMaker(view);
        page = makeMain(pageFactory.*(m.maker), host, m.name, m.height);
        placeMainPage(view);
    }
    return page;
}

bool RigvaleProfilerAudioProcessorEditor::isMainPageBuilt(int view) const
{
    return view == midiView || (view >= 0 && view < viewCount && mainPages[static_cast<size_t>(view)].view != nullptr);
}

// Returns early for an unbuilt page, so laying out never causes one to be built. Only the tuner
// and the post equaliser change height here; the others keep their own and scroll within the
// viewport.
void RigvaleProfilerAudioProcessorEditor::placeMainPage(int view)
{
    if (resizeHelper == nullptr || !isMainPageBuilt(view))
        return;
    MainAreaPage* page = view == midiView ? nullptr : &mainPages[static_cast<size_t>(view)];
    if (page != nullptr && (view == tunerView || view == postEqView))
    {
        // The tuner and the post equaliser take the main area's height (compact beside a browser).
        const int h = presetBrowser->isVisible() || traceBrowser->isVisible() ? compactMainHeight : fullMainHeight;
        // Optional: a page that sets no setCompact is just given the new height.
        if (page->setCompact)
            page->setCompact(h == compactMainHeight);
        page->view->repaint();
        page->view->resized();
        resizeHelper->setDesignSize(page->view.get(), mainAreaWidth, h);
    }
    // The pages take their scaled sizes; the viewport places the one it shows at its scroll
    // position, so each is placed at the viewport's origin.
    resizeHelper->setDesignPosition(&getMainView(view), 0, 0);
}

void RigvaleProfilerAudioProcessorEditor::paint(juce::Graphics& g)
{
    const juce::Image background = RigvaleResourceLoader::getImage(
        RigvaleLookAndFeel::getInstance().isDarkMode() ? "BackgroundDarkMode.jpg" : "BackgroundLightMode.png");
    if (background.isValid())
        g.drawImage(background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void RigvaleProfilerAudioProcessorEditor::layoutComponents()
{
    if (resizeHelper == nullptr)
        return;
    auto& helper = *resizeHelper;
    helper.setDesignSize(&logo, 12, 12);
    helper.setDesignBounds(&logo, 166 - 6, 39 - 6);
    helper.setDesignPosition(footer.get(), 200, 739);
    helper.setDesignPosition(presetBrowser.get(), 202, 96);
    helper.setDesignPosition(traceBrowser.get(), 202, 96);
    helper.setDesignPosition(sidebar.get(), 0, 85);
    helper.setDesignPosition(presetInfo.get(), 185, 22);
    const int mainY = presetBrowser->isVisible() || traceBrowser->isVisible() ? 414 : 96;
    // Placing the shown page at 0, 0 moves it inside the viewport, which scrolls it to the top.
    // The position is taken beforehand and put back once the viewport is placed, or every layout
    // would lose the user's place in a long page such as the stomps.
    const juce::Point<int> scrolled = viewport.getViewPosition();
    for (int view = 0; view < viewCount; ++view)
        if (isMainPageBuilt(view))
            helper.setDesignPosition(&getMainView(view), 0, 0);
    helper.setDesignPosition(&viewport, 202, mainY);
    viewport.setViewPosition(scrolled);
    helper.setDesignPosition(captureWizard.get(), 202, 96);
    helper.setDesignPosition(sharingView.get(), 202, 96);
    helper.setDesignSize(&resizeButton, 16, 16);
    helper.setDesignPosition(&resizeButton, 13, 25);
    // The update view and the resize corner are placed in real pixels from the window's current
    // size, not through the helper, so the corner stays 16 pixels wide at every scale.
    softwareUpdateView->setCentrePosition(getWidth() / 2, getHeight() / 2);
    resizeCorner->setBounds(getWidth() - 16, getHeight() - 16, 16, 16);
    helper.setDesignSize(&installationNotice, InstallationNotice::designWidth, installationNotice.getDesignHeight());
    helper.setDesignPosition(&installationNotice, 202, 96);
}

void RigvaleProfilerAudioProcessorEditor::showInstallationNotice(const juce::String& headline, const juce::String& details)
{
    installationNotice.setTexts(headline, details);
    // The notice's height is read from it during layout, so new texts need a fresh one.
    layoutComponents();
}

// To be called after a browser's visibility has changed, never before, as the height is worked out
// from what is visible now. The tuner and post equaliser are resized even when not shown, provided
// they are built, so they fit when the viewport switches to them.
void RigvaleProfilerAudioProcessorEditor::layoutMainArea()
{
    const bool browserShown = presetBrowser->isVisible() || traceBrowser->isVisible();
    const int h = browserShown ? compactMainHeight : fullMainHeight;
    if (resizeHelper != nullptr)
    {
        resizeHelper->setDesignSize(&viewport, mainAreaWidth, h);
        for (int view : { tunerView, postEqView })
            placeMainPage(view);
    }
    layoutComponents();
}

// An id out of range keeps the current page but still lays out the main area and hides the wizard
// and the sharing view. An open browser stays open, with the page below it at the compact height.
void RigvaleProfilerAudioProcessorEditor::setCurrentView(int view)
{
    if (view >= 0 && view < viewCount)
    {
        viewport.setViewedComponent(&getMainView(view), false);
        // JUCE calls visibilityChanged when a component's own visible flag changes. A page shown
        // before keeps that flag while out of the viewport, so it is told by hand.
        getMainView(view).visibilityChanged();
        if (view == midiView)
            midiSettings->refreshTables();
        currentView = view;
    }
    layoutMainArea();
    captureWizard->setVisible(false);
    sharingView->setVisible(false);
}

// Opening closes the trace browser, so the two never share the space above the main area; closing
// leaves the trace browser alone. The filters are reset only when the choice between all packs and
// one pack has changed, which keeps the user's filters on a plain reopening.
void RigvaleProfilerAudioProcessorEditor::showPresetBrowser(bool show)
{
    if (show)
    {
        const bool allPacks = sidebar->getPackSelectionText() == Ostrum::juce_ext::toJuceString(allPacksText());
        if (allPacks != presetBrowser->allPacks)
        {
            presetBrowser->allPacks = allPacks;
            presetBrowser->resetFilterSelection();
        }
        presetBrowser->setVisible(true);
        traceBrowser->setVisible(false);
    }
    else
        presetBrowser->setVisible(false);
    layoutMainArea();
    captureWizard->setVisible(false);
    sharingView->setVisible(false);
}

// The filters run again only if the tab changes; reopening on the same tab keeps the list as it
// was. When closing, categoryTab is not used. The sharing view is left as it is, unlike in
// showPresetBrowser.
void RigvaleProfilerAudioProcessorEditor::showTraceBrowser(bool show, int categoryTab)
{
    if (show)
    {
        sidebar->reloadUserTraces();
        if (categoryTab != traceBrowser->categoryTab)
        {
            traceBrowser->categoryTab = categoryTab;
            traceBrowser->applyFilters(true, true);
        }
        traceBrowser->setVisible(true);
        presetBrowser->setVisible(false);
    }
    else
        traceBrowser->setVisible(false);
    layoutMainArea();
    captureWizard->setVisible(false);
}

// Brings the browsers in line with the loaded program. With a captured amplifier, its trace is
// selected by uuid and the preset browser closes, while the trace browser stays open or closed as
// it was. Otherwise the preset browser leaves "All packs" and resets its filters; it is opened if
// the program's pack is unusable, and in the remaining case the trace browser closes.
void RigvaleProfilerAudioProcessorEditor::showBrowserForCurrentProgram()
{
    sidebar->clearPackSelectionInitialised();
    midiSettings->refreshTables();
    if (captureAmpLoaded(application))
    {
        traceBrowser->categoryTab = 4;
        traceBrowser->selectTraceByUuid(host.getAmpTraceUuid());
        presetBrowser->setVisible(false);
        layoutMainArea();
        captureWizard->setVisible(false);
        sharingView->setVisible(false);
        return;
    }
    if (presetBrowser->allPacks)
    {
        presetBrowser->allPacks = false;
        presetBrowser->resetFilterSelection();
    }
    presetBrowser->resetFilterSelection();
    if (!presetBrowser->isVisible() && host.isPackUnusable(application.getProgramMetadata(key("ProfilePack")).getString()))
    {
        showPresetBrowser(true);
        return;
    }
    traceBrowser->setVisible(false);
    layoutMainArea();
    captureWizard->setVisible(false);
}

// Returns before the user has answered: the load then happens in ampTracePromptFinished. Only the
// amplifier slot ever asks, so the completion takes no slot.
void RigvaleProfilerAudioProcessorEditor::confirmAmpTraceLoad(const Ostrum::String& bank, const Ostrum::String& trace, int slot)
{
    if (!ampTraceLoadAsks(slot, captureAmpLoaded(application), host.isAmpTraceAlertBypassed()))
    {
        loadTraceAndShowView(bank, trace, slot);
        return;
    }
    // Each question makes a new window, replacing the one kept from the last time.
    ampTracePrompt = std::make_unique<juce::AlertWindow>(
        juce::translate("Loading Amp Trace"),
        juce::translate(
            "Loading an amp trace whilst a pack preset is loaded\nwill first reset the current preset.\n\nDo you wish to continue?"),
        juce::MessageBoxIconType::NoIcon, this);
    ampTracePrompt->addButton(juce::translate("Ok"), 1, juce::KeyPress(juce::KeyPress::returnKey));
    ampTracePrompt->addButton(juce::translate("Cancel"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
    ampTracePrompt->centreAroundComponent(getTopLevelComponent(), ampTracePrompt->getWidth(), ampTracePrompt->getHeight());
    ampTracePrompt->setEscapeKeyCancels(true);
    dontAskAgain = std::make_unique<juce::ToggleButton>(juce::translate("Don't ask again"));
    // AlertWindow draws a custom component's name above it, and a button takes its text as its
    // name. The empty name keeps the words from appearing twice.
    dontAskAgain->setName(juce::String());
    dontAskAgain->setSize(200, 15);
    dontAskAgain->setLookAndFeel(&RigvaleAltToggleButtonLookAndFeel::getInstance());
    // The alert window does not take ownership, so the toggle is held in its own member, where its
    // state can still be read once the prompt has ended.
    ampTracePrompt->addCustomComponent(dontAskAgain.get());
    // The completion runs later from the message loop, when the window may be closed; the
    // SafePointer is then null and nothing happens. Bank and trace are copied into the callback
    // for the same reason, and the final false leaves deleting the prompt to ampTracePrompt.
    juce::Component::SafePointer<RigvaleProfilerAudioProcessorEditor> safe(this);
    ampTracePrompt->enterModalState(true, juce::ModalCallbackFunction::create([safe, bank, trace](int result) {
                                        if (safe != nullptr)
                                            safe->ampTracePromptFinished(result, safe->dontAskAgain->getToggleState(), bank, trace);
                                    }),
                                    false);
}

void RigvaleProfilerAudioProcessorEditor::ampTracePromptFinished(int result, bool dontAskAgainTicked, const Ostrum::String& bank,
                                                                 const Ostrum::String& trace)
{
    if (result == 1)
    {
        loadTraceAndShowView(bank, trace, RigEditorHost::ampTraceSlot);
        if (dontAskAgainTicked)
            host.bypassAmpTraceAlert();
    }
    if (ampTracePrompt != nullptr)
    {
        // Matters when this method is called directly with the prompt still modal. Ending it with
        // 0 makes the pending completion arrive as a refusal, so the trace is not loaded a second
        // time.
        ampTracePrompt->exitModalState(0);
        ampTracePrompt->setVisible(false);
    }
}

// The amplifier slot brings up the amplifier page and slots 1 to 3 the stomps. For any other slot
// the trace is loaded, but the page, the wizard and the sharing view stay as they are.
void RigvaleProfilerAudioProcessorEditor::loadTraceAndShowView(const Ostrum::String& bank, const Ostrum::String& trace, int slot)
{
    host.loadTraceIntoSlot(bank, trace, slot);
    if (slot == RigEditorHost::ampTraceSlot)
    {
        viewport.setViewedComponent(&getMainView(amplifierView), false);
        getMainView(amplifierView).visibilityChanged();
        currentView = amplifierView;
    }
    else if (slot >= 1 && slot <= 3)
    {
        viewport.setViewedComponent(&getMainView(stompsView), false);
        getMainView(stompsView).visibilityChanged();
        currentView = stompsView;
    }
    else
        return;
    layoutMainArea();
    captureWizard->setVisible(false);
    sharingView->setVisible(false);
}

void RigvaleProfilerAudioProcessorEditor::applyTheme()
{
    const RigvaleLookAndFeel& look = RigvaleLookAndFeel::getInstance();
    const bool dark = look.isDarkMode();
    if (std::unique_ptr<juce::Drawable> icon = RigvaleResourceLoader::getDrawable("IconResize.svg"))
    {
        // Copied before the first recolouring, because replaceColour looks for black and would no
        // longer find it afterwards. The normal and pressed icon gets the text colour at alpha
        // 0x66 (102 of 255, 40 %), the hover icon the full colour. The button makes its own
        // copies, so both may go at the end of the block.
        std::unique_ptr<juce::Drawable> over = icon->createCopy();
        icon->replaceColour(juce::Colours::black, look.getTextColour().withAlpha(static_cast<juce::uint8>(0x66)));
        over->replaceColour(juce::Colours::black, look.getTextColour());
        resizeButton.setImages(icon.get(), over.get(), icon.get());
    }
    viewport.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xff959595));
    viewport.getHorizontalScrollBar().setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xff959595));
    logo.setImage(RigvaleResourceLoader::getImage(dark ? "SolaLogoDarkMode.png" : "SolaLogoLightMode.png"));

    // A page built later takes the theme of that moment.
    if (const MainAreaPage& amplifier = mainPages[amplifierView]; amplifier.applyTheme)
        amplifier.applyTheme();
    footer->applyTheme();
    sidebar->applyTheme();
    presetInfo->updateTheme();
    presetBrowser->updateTheme();
    traceBrowser->updateTheme();
}

bool RigvaleProfilerAudioProcessorEditor::isShowingForTicks() const
{
    return showingOffScreen || AudioApplicationEditor::isShowingForTicks();
}

// A component outside this editor runs out of parents and gives false. That also covers main pages
// which are built but not in the viewport: they have no parent, even though their own visible flag
// may be set.
bool RigvaleProfilerAudioProcessorEditor::isShownInEditor(const juce::Component& child) const
{
    const juce::Component* c = &child;
    for (; c != nullptr && c != this; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return c == this && isShowingForTicks();
}

// Of the main pages, the one in the viewport ticks; the MIDI settings have no entry in mainPages
// and are refreshed through refreshTables instead. The two browsers tick even while hidden.
void RigvaleProfilerAudioProcessorEditor::refreshView()
{
    for (MainAreaPage& page : mainPages)
        if (page.view != nullptr && isShownInEditor(*page.view))
            page.view->tickNow();
    presetBrowser->tickNow();
    traceBrowser->tickNow();
    for (Ostrum::juce_ext::AudioApplicationEditor* child : std::initializer_list<Ostrum::juce_ext::AudioApplicationEditor*>{
             sidebar.get(), presetInfo.get(), footer.get(), captureWizard.get() })
        if (isShownInEditor(*child))
            child->tickNow();

    // Checked here on every tick, so the many methods that hide the wizard need not end the
    // preview themselves.
    if (!captureWizard->isVisible() && host.isCapturePreviewOn())
        host.clearCapturePreview();
    footer->overlayShown = captureWizard->isVisible() || sharingView->isVisible();

    const double ratio = static_cast<double>(getWidth()) / static_cast<double>(designWidth);
    const Ostrum::Variant& stored = application.getSessionMetadata(key("GUIScalingFactor"));
    // Written only on a change, not 30 times a second. The exact comparison holds because the same
    // width always gives the same quotient; a scale stored as a whole number is replaced by a
    // double.
    if (!stored.isDouble() || stored.getDouble() != ratio)
        application.setSessionMetadata(key("GUIScalingFactor"), Ostrum::Variant::fromDouble(ratio));

    pumpMidiLearnPrompt();
}

// Compares the handler's state with the prompt on each tick. When learning has ended by itself,
// the prompt is closed with 0, which midiLearnPromptFinished takes as a binding made; when
// learning is on and no prompt is up, one is shown.
void RigvaleProfilerAudioProcessorEditor::pumpMidiLearnPrompt()
{
    // The prompt is modal without a nested loop: its completion runs from the message loop, and
    // only while this editor still exists.
    Ostrum::MidiLearnHandler* handler = application.getMidiLearnHandler();
    const bool learning = handler != nullptr && handler->isLearning();
    if (!learning)
    {
        if (midiLearnPrompt != nullptr && midiLearnPrompt->isCurrentlyModal(true))
            midiLearnPrompt->exitModalState(0);
        return;
    }
    // The visibility test covers the gap after Cancel: the prompt is no longer modal, but learning
    // goes on until the completion has run. Without it, a tick in between would open the prompt
    // again.
    if (midiLearnPrompt != nullptr && (midiLearnPrompt->isCurrentlyModal(true) || midiLearnPrompt->isVisible()))
        return;
    if (midiLearnPrompt == nullptr)
    {
        midiLearnPrompt = std::make_unique<MidiLearnAlertWindow>("MIDI Learn", "Press or move the MIDI control to bind to this feature",
                                                                 juce::MessageBoxIconType::NoIcon);
        midiLearnPrompt->addButton("Cancel", 1, juce::KeyPress(juce::KeyPress::escapeKey));
        midiLearnPrompt->setEscapeKeyCancels(true);
        midiLearnPrompt->setAlwaysOnTop(true);
    }
    midiLearnPrompt->toFront(true);
    juce::Component::SafePointer<RigvaleProfilerAudioProcessorEditor> safe(this);
    midiLearnPrompt->enterModalState(true, juce::ModalCallbackFunction::create([safe](int result) {
                                         if (safe != nullptr)
                                             safe->midiLearnPromptFinished(result);
                                     }),
                                     false);
}

// Learning is cancelled for either result, or the next tick would find it still on and bring the
// prompt back. The window is hidden rather than deleted, and pumpMidiLearnPrompt uses it again.
void RigvaleProfilerAudioProcessorEditor::midiLearnPromptFinished(int result)
{
    if (result == 0)
        midiSettings->refreshTables();
    if (Ostrum::MidiLearnHandler* handler = application.getMidiLearnHandler())
        handler->cancelLearn();
    if (midiLearnPrompt != nullptr)
        midiLearnPrompt->setVisible(false);
}
