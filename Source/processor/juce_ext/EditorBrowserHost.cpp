#include "Source/processor/juce_ext/EditorBrowserHost.h"

#include "Source/content/PackSettingsStore.h"
#include "Source/content/RigvaleProfilesManager.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"

namespace
{
Ostrum::String ostrum(const juce::String& text) { return Ostrum::String::fromJuceString(text); }
} // namespace

EditorBrowserHost::EditorBrowserHost(RigvaleProfilerAudioProcessor& p, RigEditorHost& e)
    : processor(p)
    , editors(e)
    , packs(RigvaleProfilesManager::getInstance(), PackSettingsStore::getInstance())
    , memory(e.getEditorStateValues())
{
}

void EditorBrowserHost::confirmAmpTraceLoad(const juce::String& folderName, const juce::String& traceName, int slot)
{
    RigvaleProfilerAudioProcessorEditor* editor = editors.getOpenEditor();
    if (editor == nullptr)
        return;
    editor->confirmAmpTraceLoad(ostrum(folderName), ostrum(traceName), slot);
    // While the editor asks first the browser stays, so that a cancelled prompt leaves the user
    // where they were; a load that went ahead closes it.
    juce::AlertWindow* prompt = editor->getAmpTracePrompt();
    if (prompt == nullptr || !prompt->isCurrentlyModal(false))
        editor->showTraceBrowser(false, editor->getTraceBrowser().categoryTab);
}

void EditorBrowserHost::showTraceBrowser(bool show, int mode)
{
    if (RigvaleProfilerAudioProcessorEditor* editor = editors.getOpenEditor())
        editor->showTraceBrowser(show, mode);
}

bool EditorBrowserHost::isTraceBrowserVisible() const
{
    RigvaleProfilerAudioProcessorEditor* editor = editors.getOpenEditor();
    return editor != nullptr && editor->getTraceBrowser().isVisible();
}

void EditorBrowserHost::showPresetBrowser(bool show)
{
    if (RigvaleProfilerAudioProcessorEditor* editor = editors.getOpenEditor())
        editor->showPresetBrowser(show);
}

bool EditorBrowserHost::isPresetBrowserVisible() const
{
    RigvaleProfilerAudioProcessorEditor* editor = editors.getOpenEditor();
    return editor != nullptr && editor->getPresetBrowser().isVisible();
}

void EditorBrowserHost::showBrowserForCurrentProgram()
{
    if (RigvaleProfilerAudioProcessorEditor* editor = editors.getOpenEditor())
        editor->showBrowserForCurrentProgram();
}

void EditorBrowserHost::selectTraceInBrowser(const juce::String& traceUuid)
{
    if (RigvaleProfilerAudioProcessorEditor* editor = editors.getOpenEditor())
        editor->getTraceBrowser().selectTraceByUuid(ostrum(traceUuid));
}

const Ostrum::ProgramBankAggregator& EditorBrowserHost::getUserTraceBanks() { return processor.getTraceManager().getTraceBanks(); }

const Ostrum::Program& EditorBrowserHost::getTraceProgramForKey(const Ostrum::String& key)
{
    return processor.getTraceSlots().getTraceProgramForKey(key);
}

const Ostrum::Program* EditorBrowserHost::findPackPreset(const Ostrum::String& pack, const Ostrum::String& preset)
{
    RigvaleProfilesManager& profiles = RigvaleProfilesManager::getInstance();
    const int index = profiles.findPackIndex(pack);
    if (index < 0)
        return nullptr;
    const Ostrum::ProgramBank& bank = profiles.getPackBank(index);
    // A pack whose bank could not be read answers a stand-in bank, which holds no preset of its.
    if (profiles.getReference(index).state.load(std::memory_order_acquire) != RigvaleProfilesManager::Loaded)
        return nullptr;
    const int presetIndex = bank.indexOfProgram(preset);
    return presetIndex < 0 ? nullptr : bank.getProgram(presetIndex);
}

void EditorBrowserHost::loadPackPreset(const juce::String& pack, const juce::String& preset)
{
    processor.getPackPresets().findPresetInPack(ostrum(pack), ostrum(preset), false, true);
}

void EditorBrowserHost::selectAdjacentPackPreset(bool forward) { processor.getPackPresets().selectAdjacentPackPreset(forward); }

PluginGlobalSettings& EditorBrowserHost::getGlobalSettings() { return PluginGlobalSettings::getInstance(); }
