#include "Source/processor/juce_ext/ProcessorEditorHost.h"

#include "Source/content/PluginGlobalSettings.h"
#include "Source/content/RigvaleProfilesManager.h"
#include "Source/content/SettingsSections.h"
#include "Source/neural_mimeon/training/NeuralTraceCabinetManager.h"
#include "Source/processor/juce_ext/EditorSharingPage.h"
#include "Source/processor/juce_ext/EditorViews.h"
#include "Source/processor/juce_ext/ProcessorCaptureWizard.h"
#include "Source/processor/juce_ext/SidebarEditorPages.h"
#include "Source/ui/browsers/juce_ext/EditorBrowserPages.h"
#include "Source/ui/rig/juce_ext/RigEditorPages.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"

namespace
{
// The editor as the processor's tuner toggle and the footer reach it.
class RigvaleProcessorEditor : public RigvaleProfilerAudioProcessorEditor, public RigvaleEditorViews
{
public:
    using RigvaleProfilerAudioProcessorEditor::RigvaleProfilerAudioProcessorEditor;
    int getCurrentView() const override { return RigvaleProfilerAudioProcessorEditor::getCurrentView(); }
    void setCurrentView(int view) override { RigvaleProfilerAudioProcessorEditor::setCurrentView(view); }
};

GlobalIntegerSettings* ampTraceAlertBypass()
{
    return dynamic_cast<GlobalIntegerSettings*>(
        PluginGlobalSettings::getInstance().getSubSettings(PluginGlobalSettings::loadingAmpTraceAlertBypassId));
}
} // namespace

float RigvaleProcessorEditorHost::getInputLevel(int channel) const { return processor.getSignalPath().getInputLevel(channel); }

float RigvaleProcessorEditorHost::getOutputLevel(int channel) const { return processor.getSignalPath().getOutputLevel(channel); }

float RigvaleProcessorEditorHost::getInputPeakHold() const { return processor.getSignalPath().inputPeakHolder.getValue(); }

void RigvaleProcessorEditorHost::clearInputPeakHold() { processor.getSignalPath().inputPeakHolder.clear(); }

float RigvaleProcessorEditorHost::getTunerParameter(int index) const { return processor.getTuner().getParameterValue(index); }

void RigvaleProcessorEditorHost::setTunerParameter(int index, float value) { processor.getTuner().setParameter(index, value); }

bool RigvaleProcessorEditorHost::isCapturePreviewOn() const
{
    return processor.getSignalPath().previewPlayerActive.load(std::memory_order_relaxed);
}

void RigvaleProcessorEditorHost::clearCapturePreview()
{
    processor.getSignalPath().previewPlayerActive.store(false, std::memory_order_relaxed);
}

void RigvaleProcessorEditorHost::loadTraceIntoSlot(const Ostrum::String& bank, const Ostrum::String& trace, int slot)
{
    processor.getTraceSlots().loadTraceIntoSlot(bank, trace, slot);
}

Ostrum::String RigvaleProcessorEditorHost::getAmpTraceUuid() const
{
    const Ostrum::Program& trace = processor.getTraceSlots().getTraceProgramForKey(Ostrum::String::fromUTF8("MimeonAmpTrace"));
    return trace.metadataValue(Ostrum::String::fromUTF8("TraceUuid")).getString();
}

bool RigvaleProcessorEditorHost::isPackUnusable(const Ostrum::String& packName) const
{
    const RigvaleProfilesManager& packs = RigvaleProfilesManager::getInstance();
    const int index = packs.findPackIndex(packName);
    if (index < 0)
        return true;
    const uint32_t state = packs.getReference(index).state.load(std::memory_order_acquire);
    return state >= RigvaleProfilesManager::Unavailable;
}

bool RigvaleProcessorEditorHost::isAmpTraceAlertBypassed() const
{
    const GlobalIntegerSettings* section = ampTraceAlertBypass();
    return section != nullptr && section->value != 0;
}

void RigvaleProcessorEditorHost::bypassAmpTraceAlert()
{
    if (GlobalIntegerSettings* section = ampTraceAlertBypass())
    {
        section->value = 1;
        section->save();
    }
}

EditorPageFactory RigvaleProcessorEditorHost::pageFactory()
{
    RigvaleProfilerAudioProcessor& rig = processor;
    const auto ampServices = [&rig]() -> std::unique_ptr<AmpPageServices> {
        NeuralTraceCabinetManager& cabinets = rig.getCabinetManager();
        return std::make_unique<TraceSlotsAmpPageServices>(rig.getTraceSlots(), [&cabinets] {
            juce::StringArray names;
            for (const Ostrum::String& name : cabinets.getNames())
                names.add(name.toJuceString());
            return names;
        });
    };
    if (browsers == nullptr)
        browsers = std::make_unique<EditorBrowserHost>(processor, *this);
    RigvaleBrowsers::BrowserHost& browserHost = *browsers;
    EditorPageFactory pages = rigEditorPages(processor, RigPageSources{ processor.getTuner(), ampServices, &browserHost });
    pages.presetBrowser = [&rig, &browserHost](RigEditorHost&) {
        return std::make_unique<RigvaleBrowsers::PresetBrowserEditorPage>(rig, browserHost);
    };
    pages.traceBrowser = [&rig, &browserHost](RigEditorHost&) {
        return std::make_unique<RigvaleBrowsers::TraceBrowserEditorPage>(rig, browserHost);
    };
    pages.presetInfo = [&rig, &browserHost](RigEditorHost&) {
        return std::make_unique<RigvaleBrowsers::PresetInfoEditorPage>(rig, browserHost);
    };
    pages.sharing = [&rig](RigEditorHost& editors) { return makeEditorSharingPage(rig, editors); };
    pages.sidebar = sidebarPageMaker(processor, browserHost);
    pages.softwareUpdate = softwareUpdatePageMaker();
    pages.captureWizard = [&rig](RigEditorHost& host) -> std::unique_ptr<Ostrum::juce_ext::AudioApplicationEditor> {
        return makeProcessorCaptureWizard(rig, host);
    };
    return pages;
}

juce::AudioProcessorEditor* createRigvaleEditor(RigvaleProcessorEditorHost& host)
{
    auto* editor = new RigvaleProcessorEditor(host, host.pageFactory());
    editor->startTimer(RigvaleProfilerAudioProcessorEditor::timerIntervalMs);
    return editor;
}
