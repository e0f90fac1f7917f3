#pragma once

// The plug-in's window. It owns every view: the six main pages shown one at a time in a viewport,
// the preset and trace browsers, the sidebar, the preset information strip, the footer, the
// capture wizard, the sharing view, the software-update view, the logo, a resize button and a
// resize corner, its two prompts (MIDI learn, loading an amplifier trace) and the notice of a
// missing or damaged installation (shown over the main area when it has something to say). It lays them out
// at a design size of 1200 x 843 scaled between 75 % and 125 %, switches the main page, opens and
// closes the browsers, re-themes the children, and on every tick of its 33 ms timer lets the
// showing views poll the processor. Views made elsewhere come from the page factory.

#include "Source/ui/shell/juce_ext/EditorPages.h"
#include "Source/ui/shell/juce_ext/FooterComponent.h"
#include "Source/ui/shell/juce_ext/InstallationNotice.h"
#include "Source/ui/shell/juce_ext/MidiLearnAlertWindow.h"
#include "Source/ui/shell/juce_ext/MidiSettingsComponent.h"
#include "Source/ui/shell/juce_ext/RigEditorHost.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <array>
#include <memory>

class RigvaleProfilerAudioProcessorEditor : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int designWidth = 1200, designHeight = 843;
    static constexpr double minimumScale = 0.75, maximumScale = 1.25, defaultScale = 0.93;
    static constexpr int timerIntervalMs = 33;

    /** Main views: 0 stomps, 1 amplifier and cabinets, 2 post equaliser, 3 effects, 4 MIDI
        settings, 5 tuner. */
    enum View
    {
        stompsView,
        amplifierView,
        postEqView,
        effectsView,
        midiView,
        tunerView,
        viewCount
    };

    RigvaleProfilerAudioProcessorEditor(RigEditorHost& host, const EditorPageFactory& pages);
    ~RigvaleProfilerAudioProcessorEditor() override;

    // ---- pure rules ---------------------------------------------------------------------------------

    /** The resize button's next scale from the current width ratio: below 0.99 100 %, below 1.24
        125 %, else 75 %. */
    static double nextScale(double ratio);

    /** The stored scale a window opens at: clamped to 75..125 %; a value that is not a finite
        number opens at the default 93 %. */
    static double startScale(double stored);

    /** A name made fit for a file or folder: blanks trimmed, the characters files may not hold
        removed, at most 128 characters (a short extension kept), no leading dots. */
    static juce::String makeLegalFileName(const juce::String& name);

    /** Whether loading a trace into the slot asks first: only the amplifier slot, while no
        captured amplifier is loaded and the user has not said "Don't ask again". */
    static bool ampTraceLoadAsks(int slot, bool captureAmpLoaded, bool alertBypassed);

    /** "All packs". */
    static const Ostrum::String& allPacksText();

    // ---- what the views call ------------------------------------------------------------------------

    int getCurrentView() const noexcept { return currentView; }
    void setCurrentView(int view);
    void showPresetBrowser(bool show);
    void showTraceBrowser(bool show, int categoryTab);
    void showBrowserForCurrentProgram();
    void confirmAmpTraceLoad(const Ostrum::String& bank, const Ostrum::String& trace, int slot);
    void loadTraceAndShowView(const Ostrum::String& bank, const Ostrum::String& trace, int slot);
    void layoutMainArea();
    void applyTheme();

    /** The resize button's action. */
    void cycleScale();

    // ---- the editor base's hooks ----------------------------------------------------------------------

    void paint(juce::Graphics& g) override;
    void layoutComponents() override;

    /** The pump: the showing views tick, the capture preview ends with the wizard, the footer
        hears about overlays, the scale is stored and the MIDI-learn prompt follows learning. */
    void refreshView() override;

    // ---- the parts, for the footer, the processor and the tests --------------------------------------

    juce::Viewport& getViewport() noexcept { return viewport; }

    /** The main view (built now when it was not yet: the pages are built when first shown). */
    Ostrum::juce_ext::AudioApplicationEditor& getMainView(int view);
    bool isMainPageBuilt(int view) const;
    MidiSettingsComponent& getMidiSettings() noexcept { return *midiSettings; }
    PresetBrowserPage& getPresetBrowser() noexcept { return *presetBrowser; }
    TraceBrowserPage& getTraceBrowser() noexcept { return *traceBrowser; }
    SidebarPage& getSidebar() noexcept { return *sidebar; }
    PresetInfoPage& getPresetInfo() noexcept { return *presetInfo; }
    FooterComponent& getFooter() noexcept { return *footer; }
    Ostrum::juce_ext::AudioApplicationEditor& getCaptureWizard() noexcept { return *captureWizard; }
    Ostrum::juce_ext::AudioApplicationEditor& getSharingView() noexcept { return *sharingView; }
    juce::Component& getSoftwareUpdateView() noexcept { return *softwareUpdateView; }
    juce::DrawableButton& getResizeButton() noexcept { return resizeButton; }
    juce::ImageComponent& getLogo() noexcept { return logo; }
    juce::ComponentBoundsConstrainer& getConstrainer() noexcept { return constrainer; }
    juce::AlertWindow* getAmpTracePrompt() const noexcept { return ampTracePrompt.get(); }
    InstallationNotice& getInstallationNotice() noexcept { return installationNotice; }

    /** Shows the notice of a missing or damaged installation with these texts (the editor gives
        it the installation's own when it opens); empty texts hide it. */
    void showInstallationNotice(const juce::String& headline, const juce::String& details);
    MidiLearnAlertWindow* getMidiLearnPrompt() const noexcept { return midiLearnPrompt.get(); }

    /** The amp-trace prompt's completion: "Ok" (1) loads the trace into the amplifier slot and,
        with "Don't ask again" ticked, stores that; any other result loads and stores nothing. */
    void ampTracePromptFinished(int result, bool dontAskAgainTicked, const Ostrum::String& bank, const Ostrum::String& trace);

    /** The MIDI-learn prompt's completion: 0 learning ended with a binding, 1 cancelled. */
    void midiLearnPromptFinished(int result);

    /** Set by tests and the screenshot tool: the editor counts as showing off screen, so its
        ticks and the showing test of its children behave as in a window. */
    bool showingOffScreen = false;

    /** The child and all its parents up to this editor are visible, and the editor is showing. */
    bool isShownInEditor(const juce::Component& child) const;

    bool isShowingForTicks() const override;

private:
    void pumpMidiLearnPrompt();
    MainAreaPage& mainPage(int view);
    void placeMainPage(int view);
    void installCallbacks();
    bool presetBrowserQualifies();

    RigEditorHost& host;
    const EditorPageFactory pageFactory;
    juce::DrawableButton resizeButton;
    juce::TooltipWindow tooltipWindow;
    std::array<MainAreaPage, viewCount> mainPages; // by view id; the MIDI settings view's stays empty
    std::unique_ptr<MidiSettingsComponent> midiSettings;
    juce::Viewport viewport;
    std::unique_ptr<PresetBrowserPage> presetBrowser;
    std::unique_ptr<TraceBrowserPage> traceBrowser;
    std::unique_ptr<SidebarPage> sidebar;
    std::unique_ptr<PresetInfoPage> presetInfo;
    std::unique_ptr<FooterComponent> footer;
    int currentView = amplifierView;
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;
    // Made when learning first arms: a top-level window, it needs a display.
    std::unique_ptr<MidiLearnAlertWindow> midiLearnPrompt;
    std::unique_ptr<juce::Component> softwareUpdateView;
    std::unique_ptr<Ostrum::juce_ext::AudioApplicationEditor> captureWizard;
    std::unique_ptr<juce::AlertWindow> ampTracePrompt;
    std::unique_ptr<juce::ToggleButton> dontAskAgain;
    std::unique_ptr<Ostrum::juce_ext::AudioApplicationEditor> sharingView;
    juce::ImageComponent logo;
    InstallationNotice installationNotice;
};
