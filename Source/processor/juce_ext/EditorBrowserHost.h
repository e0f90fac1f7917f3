#pragma once

// What the browsers, the preset information strip and the capture stomp faces of the product's
// editor ask for, answered by the processor and by its open editor. One lives with each processor
// beside the browsers' memory, so an editor's views and the next editor's find them as they were;
// a call that needs the editor while none is open changes nothing.

#include "Source/ui/browsers/juce_ext/BrowserHost.h"
#include "Source/ui/browsers/juce_ext/ProfilesManagerCatalogue.h"

class RigvaleProfilerAudioProcessor;
class RigEditorHost;

class EditorBrowserHost : public RigvaleBrowsers::BrowserHost
{
public:
    EditorBrowserHost(RigvaleProfilerAudioProcessor& processor, RigEditorHost& editors);

    void confirmAmpTraceLoad(const juce::String& folderName, const juce::String& traceName, int slot) override;
    void showTraceBrowser(bool show, int mode) override;
    bool isTraceBrowserVisible() const override;
    void showPresetBrowser(bool show) override;
    bool isPresetBrowserVisible() const override;
    void showBrowserForCurrentProgram() override;
    void selectTraceInBrowser(const juce::String& traceUuid) override;

    const Ostrum::ProgramBankAggregator& getUserTraceBanks() override;
    const Ostrum::Program& getTraceProgramForKey(const Ostrum::String& key) override;
    const Ostrum::Program* findPackPreset(const Ostrum::String& pack, const Ostrum::String& preset) override;
    void loadPackPreset(const juce::String& pack, const juce::String& preset) override;
    void selectAdjacentPackPreset(bool forward) override;
    RigvaleBrowsers::PackCatalogue& getPackCatalogue() override { return packs; }
    RigvaleBrowsers::BrowserMemory& getBrowserMemory() override { return memory; }
    PluginGlobalSettings& getGlobalSettings() override;

private:
    RigvaleProfilerAudioProcessor& processor;
    RigEditorHost& editors;
    RigvaleBrowsers::ProfilesManagerCatalogue packs;
    RigvaleBrowsers::BrowserMemory memory;
};
