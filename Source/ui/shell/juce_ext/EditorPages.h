#pragma once

// The views the main editor holds, as the editor drives them, and the factory that makes them.
// Each page the editor calls into has a small base here with the operations the editor uses;
// a page built elsewhere derives from it, and the factory's entry for that page makes it. Until a
// page exists its entry makes a placeholder of the page's name and design size, so the window
// keeps its layout and every call the editor makes lands somewhere.

#include "Source/ui/shell/juce_ext/MiniTunerButton.h"
#include "Source/ui/shell/juce_ext/RigEditorHost.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <functional>
#include <memory>

/** A page of the main area (tuner, stomps, amplifier, post equaliser, effects) with the two
    operations the editor may need: the compact layout while a browser shares the area (the tuner
    and the post equaliser), and a theme change (the amplifier). */
struct MainAreaPage
{
    std::unique_ptr<Ostrum::juce_ext::AudioApplicationEditor> view;
    std::function<void(bool compact)> setCompact;
    std::function<void()> applyTheme;
};

/** The table of presets above the main area. */
class PresetBrowserPage : public Ostrum::juce_ext::AudioApplicationEditor, public juce::ActionListener
{
public:
    using AudioApplicationEditor::AudioApplicationEditor;

    /** True when the pack list's selection is "All packs". */
    bool allPacks = false;

    virtual void resetFilterSelection() {}
    virtual void showPack(const Ostrum::String& packName) { juce::ignoreUnused(packName); }
    virtual void updateTheme() {}
    void actionListenerCallback(const juce::String&) override {}
};

/** The table of traces above the main area. */
class TraceBrowserPage : public Ostrum::juce_ext::AudioApplicationEditor, public juce::ActionListener
{
public:
    using AudioApplicationEditor::AudioApplicationEditor;

    int categoryTab = 0;

    virtual void applyFilters(bool rebuild, bool keepSelection) { juce::ignoreUnused(rebuild, keepSelection); }
    virtual void selectTrace(const Ostrum::String& bank, const Ostrum::String& trace, bool refilter)
    {
        juce::ignoreUnused(bank, trace, refilter);
    }
    virtual void selectTraceByUuid(const Ostrum::String& uuid) { juce::ignoreUnused(uuid); }
    virtual void updateTheme() {}
    void actionListenerCallback(const juce::String&) override {}
};

/** The column of pages at the editor's left. */
class SidebarPage : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    using AudioApplicationEditor::AudioApplicationEditor;

    /** Registers the user traces the first time; nothing afterwards. */
    virtual void reloadUserTraces() {}
    virtual void applyTheme() {}

    /** The pack list's selection text ("All packs" or a pack's name). */
    virtual juce::String getPackSelectionText() const { return {}; }

    /** Makes the pack list derive its selection from the current program on its next refresh. */
    virtual void clearPackSelectionInitialised() {}

    /** Set by the editor: the user picked a pack (name, open the browser) or a user trace. */
    std::function<void(const Ostrum::String& pack, bool openBrowser)> onPackChosen;
    std::function<void(const Ostrum::String& bank, const Ostrum::String& trace)> onTraceChosen;
};

/** The strip above the main area with what is loaded; its broadcaster steps the browsers. */
class PresetInfoPage : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    using AudioApplicationEditor::AudioApplicationEditor;

    virtual void updateTheme() {}
    juce::ActionBroadcaster& getBroadcaster() noexcept { return broadcaster; }

private:
    juce::ActionBroadcaster broadcaster;
};

/** Makes every view the editor holds. An entry left empty makes the placeholder. */
struct EditorPageFactory
{
    template <typename Page>
    using Maker = std::function<std::unique_ptr<Page>(RigEditorHost&)>;

    std::function<MainAreaPage(RigEditorHost&)> tuner, stomps, amplifier, postEq, effects;
    Maker<PresetBrowserPage> presetBrowser;
    Maker<TraceBrowserPage> traceBrowser;
    Maker<SidebarPage> sidebar;
    Maker<PresetInfoPage> presetInfo;
    Maker<Ostrum::juce_ext::AudioApplicationEditor> captureWizard, sharing;
    Maker<juce::Component> softwareUpdate;
    Maker<MiniTunerButton> miniTuner;
};

/** The placeholders: a page of the name and design size given, which paints a faint frame and its
    title so that a screenshot shows where the page will be. */
namespace EditorPlaceholders
{
MainAreaPage mainPage(RigEditorHost& host, const juce::String& name, int width, int height);
std::unique_ptr<PresetBrowserPage> presetBrowser(RigEditorHost& host);
std::unique_ptr<TraceBrowserPage> traceBrowser(RigEditorHost& host);
std::unique_ptr<SidebarPage> sidebar(RigEditorHost& host);
std::unique_ptr<PresetInfoPage> presetInfo(RigEditorHost& host);
std::unique_ptr<Ostrum::juce_ext::AudioApplicationEditor> overlay(RigEditorHost& host, const juce::String& name);
std::unique_ptr<juce::Component> softwareUpdate();
std::unique_ptr<MiniTunerButton> miniTuner();

/** Draws a placeholder's frame and title over the area. */
void paintPlaceholder(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title);
} // namespace EditorPlaceholders
