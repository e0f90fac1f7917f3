#include "Source/processor/juce_ext/SidebarEditorPages.h"

#include "Source/content/PackSettingsStore.h"
#include "Source/content/RigvaleProfilesManager.h"
#include "Source/content/juce_ext/JucePackPictures.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/sharing/juce_ext/JuceSharingTransport.h"
#include "Source/ui/browsers/juce_ext/ProfilesManagerCatalogue.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"
#include "Source/ui/shell/juce_ext/SoftwareUpdateViewComponent.h"
#include "Source/ui/shell/sidebar/juce_ext/SidebarComponent.h"

#include "framework/application/PluginProperties.h"

namespace
{
class SidebarBrowserHost : public RigvaleBrowsers::BrowserHost
{
public:
    SidebarBrowserHost(RigvaleProfilerAudioProcessor& p, RigEditorHost& e)
        : processor(p), editors(e), packs(RigvaleProfilesManager::getInstance(), PackSettingsStore::getInstance())
    {
    }

    void confirmAmpTraceLoad(const juce::String& folder, const juce::String& trace, int slot) override
    {
        if (auto* editor = editors.getOpenEditor())
            editor->confirmAmpTraceLoad(Ostrum::String::fromJuceString(folder), Ostrum::String::fromJuceString(trace), slot);
    }
    void showTraceBrowser(bool show, int mode) override
    {
        if (auto* editor = editors.getOpenEditor())
            editor->showTraceBrowser(show, mode);
    }
    bool isTraceBrowserVisible() const override
    {
        return editors.getOpenEditor() != nullptr && editors.getOpenEditor()->getTraceBrowser().isVisible();
    }
    void showPresetBrowser(bool show) override
    {
        if (auto* editor = editors.getOpenEditor())
            editor->showPresetBrowser(show);
    }
    bool isPresetBrowserVisible() const override
    {
        return editors.getOpenEditor() != nullptr && editors.getOpenEditor()->getPresetBrowser().isVisible();
    }
    void showBrowserForCurrentProgram() override
    {
        if (auto* editor = editors.getOpenEditor())
            editor->showBrowserForCurrentProgram();
    }
    void selectTraceInBrowser(const juce::String& uuid) override
    {
        if (auto* editor = editors.getOpenEditor())
            editor->getTraceBrowser().selectTraceByUuid(Ostrum::String::fromJuceString(uuid));
    }
    const Ostrum::ProgramBankAggregator& getUserTraceBanks() override { return processor.getTraceManager().getTraceBanks(); }
    const Ostrum::Program& getTraceProgramForKey(const Ostrum::String& key) override
    {
        return processor.getTraceSlots().getTraceProgramForKey(key);
    }
    const Ostrum::Program* findPackPreset(const Ostrum::String&, const Ostrum::String&) override { return nullptr; }
    void loadPackPreset(const juce::String&, const juce::String&) override {}
    void selectAdjacentPackPreset(bool) override {}
    RigvaleBrowsers::PackCatalogue& getPackCatalogue() override { return packs; }
    RigvaleBrowsers::BrowserMemory& getBrowserMemory() override { return memory; }
    PluginGlobalSettings& getGlobalSettings() override { return PluginGlobalSettings::getInstance(); }

private:
    RigvaleProfilerAudioProcessor& processor;
    RigEditorHost& editors;
    RigvaleBrowsers::ProfilesManagerCatalogue packs;
    RigvaleBrowsers::BrowserMemory memory;
};

// The sidebar with a browsers' host of its own: the holder is a base, so it is built before the
// sidebar that uses it and goes after it.
struct BrowserHostHolder
{
    std::unique_ptr<RigvaleBrowsers::BrowserHost> ownedBrowsers;
};

class SidebarWithBrowserHost : private BrowserHostHolder, public SidebarComponent
{
public:
    SidebarWithBrowserHost(RigEditorHost& host, std::unique_ptr<RigvaleBrowsers::BrowserHost> browsers,
                           std::function<SidebarServices(RigvaleBrowsers::BrowserHost&)> services)
        : BrowserHostHolder{ std::move(browsers) }, SidebarComponent(host, services(*ownedBrowsers))
    {
    }
};

juce::Image installedPackPicture(const juce::String& name)
{
    const RigvaleProfilesManager& profiles = RigvaleProfilesManager::getInstance();
    const int index = profiles.findPackIndex(Ostrum::String::fromJuceString(name));
    return index >= 0 ? getPackImage(profiles.getReference(index)) : juce::Image();
}
} // namespace

SoftwareUpdateChecker& productUpdateChecker()
{
    static SoftwareUpdateChecker checker(SoftwareUpdateChecker::Settings{}, std::make_unique<Rigvale::Sharing::JuceSharingTransport>());
    return checker;
}

EditorPageFactory::Maker<SidebarPage> sidebarPageMaker(RigvaleProfilerAudioProcessor& processor, RigvaleBrowsers::BrowserHost* browsers)
{
    return [&processor, browsers](RigEditorHost& host) -> std::unique_ptr<SidebarPage> {
        auto services = [&processor](RigvaleBrowsers::BrowserHost& b) {
            return SidebarServices{ b,
                                    processor.getTraceManager(),
                                    productUpdateChecker(),
                                    PluginProperties::getUserPresetsFolder().getFullPathName(),
                                    PluginProperties::getUserTracesFolder().getFullPathName(),
                                    installedPackPicture };
        };
        if (browsers != nullptr)
            return std::make_unique<SidebarComponent>(host, services(*browsers));
        return std::make_unique<SidebarWithBrowserHost>(host, makeSidebarBrowserHost(processor, host), services);
    };
}

EditorPageFactory::Maker<juce::Component> softwareUpdatePageMaker()
{
    return [](RigEditorHost&) { return std::make_unique<SoftwareUpdateViewComponent>(productUpdateChecker()); };
}

std::unique_ptr<RigvaleBrowsers::BrowserHost> makeSidebarBrowserHost(RigvaleProfilerAudioProcessor& processor, RigEditorHost& editors)
{
    return std::make_unique<SidebarBrowserHost>(processor, editors);
}
