// The editor as the plug-in opens it on its real processor, with the pages the product builds in
// place: the preset browser on the factory core pack, the trace browser on the user's traces, or
// the sharing page (its sign-in screen while no account is signed in).

#include "tools/screenshots/Previews.h"

#include "Source/content/RigvaleProfilesManager.h"
#include "Source/content/juce_ext/InstallationCheck.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"
#include "tests/ui/harness/MessagePump.h"

namespace Screenshots
{
namespace
{
class PluginEditorHolder : public juce::Component
{
public:
    PluginEditorHolder(bool dark, PluginEditorShows shows)
    {
        // The editor takes the session's theme when it is made.
        processor = std::make_unique<RigvaleProfilerAudioProcessor>();
        processor->setSessionMetadata(
            RigvaleProcessorKeys::get().guiTheme,
            Ostrum::Variant::fromUTF8(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName));
        processor->setPlayConfigDetails(2, 2, 48000.0, 256);
        processor->prepareToPlay(48000.0, 256);
        editor.reset(dynamic_cast<RigvaleProfilerAudioProcessorEditor*>(processor->createEditor()));
        editor->stopTimer();
        editor->showingOffScreen = true;
        editor->setSize(RigvaleProfilerAudioProcessorEditor::designWidth, RigvaleProfilerAudioProcessorEditor::designHeight);
        if (shows == PluginEditorShows::presetBrowser)
        {
            RigvaleProfilesManager& packs = RigvaleProfilesManager::getInstance();
            const Ostrum::String core = Ostrum::String::fromUTF8("Rigvale Sola Core");
            if (const int index = packs.findPackIndex(core); index >= 0)
                packs.getPackBank(index);
            editor->getPresetBrowser().showPack(core);
            editor->showPresetBrowser(true);
        }
        else if (shows == PluginEditorShows::traceBrowser)
            editor->showTraceBrowser(true, 0);
        else if (shows == PluginEditorShows::sharing)
            editor->getSharingView().setVisible(true);
        else if (shows == PluginEditorShows::installationNotice)
        {
            // What a bundle copied without its data says, found in neither data folder.
            InstallationCheck::Finding finding;
            for (const char* missing : { "the interface pictures (Resources/Rigvale.rsc)", "the factory presets (Traces/Rigvale Sola Core)",
                                         "the cabinets (Resources/Cabinets)" })
                finding.missing.push_back(Ostrum::String::fromUTF8(missing));
            InstalledDataRoots::Search search;
            search.searched = { "/home/player/.local/share/Korvane/Rigvale Sola", "/usr/local/share/Korvane/Rigvale Sola",
                                "/usr/share/Korvane/Rigvale Sola" };
            search.chosen = search.searched.front();
            const InstallationCheck::Notice notice = InstallationCheck::notice(finding, search);
            editor->showInstallationNotice(juce::String::fromUTF8(notice.headline.toUTF8()),
                                           juce::String::fromUTF8(notice.details.toUTF8()));
        }
        // The strip refreshes every fourth tick; the browsers settle their pack and rows.
        for (int tick = 0; tick < 8; ++tick)
            editor->timerCallback();
        UiHarness::dispatchPendingMessages();
        addAndMakeVisible(*editor);
        setSize(editor->getWidth(), editor->getHeight());
    }

    ~PluginEditorHolder() override
    {
        processor->editorBeingDeleted(editor.get());
        editor = nullptr;
        processor->releaseResources();
        RigvaleLookAndFeel::getInstance().setTheme(RigvaleLookAndFeel::darkThemeName);
    }

private:
    std::unique_ptr<RigvaleProfilerAudioProcessor> processor;
    std::unique_ptr<RigvaleProfilerAudioProcessorEditor> editor;
};
} // namespace

std::unique_ptr<juce::Component> pluginEditorWindow(bool dark, PluginEditorShows shows)
{
    return std::make_unique<PluginEditorHolder>(dark, shows);
}

} // namespace Screenshots
