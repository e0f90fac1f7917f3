#include "Source/processor/juce_ext/ProcessorCaptureWizard.h"

#include "Source/neural_mimeon/training/juce_ext/GlobalTrainingWrapper.h"
#include "Source/processor/juce_ext/EditorTraceViews.h"

#include "framework/application/PluginProperties.h"

namespace
{
class ProcessorWizardHost final : public CaptureWizardHost, private CaptureTraceStore
{
public:
    ProcessorWizardHost(RigvaleProfilerAudioProcessor& p, RigEditorHost& e) : processor(p), editorHost(e) {}

    Ostrum::juce_ext::AudioApplication& getApplication() override { return processor; }
    NeuralTraceManager& getTraceManager() override { return processor.getTraceManager(); }
    Ostrum::TrainingOrchestration& getTraining() override
    {
        return dynamic_cast<GlobalTrainingWrapper&>(*processor.getTraceManager().trainingWrapper).getOrchestration();
    }
    Ostrum::NeuralTracePlayer& getPreviewPlayer() override { return processor.getPreviewPlayer(); }
    void setPreviewMetadata(const Ostrum::String& key, const Ostrum::Variant& value) override
    {
        processor.getPreviewPlayer().setMetadata(key, value);
    }
    void setPreviewActive(bool active) override { processor.getSignalPath().previewPlayerActive.store(active, std::memory_order_relaxed); }
    EditorStateValues& getEditorStateValues() override { return editorHost.getEditorStateValues(); }
    CaptureTraceStore* getTraceStore() override
    {
        if (processor.getActiveEditor() == nullptr)
            return nullptr;
        // The folders are looked up in the registered user traces (a no-op once they are), and
        // a traces manager keeps the banks it was built over.
        processor.getTraceManager().registerUserTraces();
        return this;
    }
    juce::File getTestToneFile() override { return PluginProperties::getMimeonToneFile(); }
    juce::File getWhiteNoiseFile() override { return PluginProperties::getWhiteNoiseFile(); }

private:
    bool createFolder(const juce::String& name) override { return tracesManager().createFolderNamed(name); }
    bool addTrace(const Ostrum::Program& trace, int folderIndex, const juce::String& name) override
    {
        return tracesManager().addProgram(trace, folderIndex, name, false, true, false);
    }
    void writeTrace(int folderIndex, int traceIndex) override { tracesManager().saveProgramToFolder(folderIndex, traceIndex); }
    void rebuildTraceBrowser() override { rebuildEditorTraceBrowser(editorHost); }

    // Made on the first store, after the user traces were registered, so its tree is over the
    // banks they published.
    RigvaleBrowsers::TracesManagerComponent& tracesManager()
    {
        if (ownTracesManager == nullptr)
            ownTracesManager = makeUnshownTracesManager(processor);
        return *ownTracesManager;
    }

    RigvaleProfilerAudioProcessor& processor;
    RigEditorHost& editorHost;
    std::unique_ptr<RigvaleBrowsers::TracesManagerComponent> ownTracesManager;
};

// The host is a base, so it is built before the wizard that uses it and goes after it.
struct WizardHostHolder
{
    std::unique_ptr<ProcessorWizardHost> wizardHost;
};

class ProcessorCaptureWizard final : private WizardHostHolder, public NeuralMimeonComponent
{
public:
    explicit ProcessorCaptureWizard(std::unique_ptr<ProcessorWizardHost> h)
        : WizardHostHolder{ std::move(h) }, NeuralMimeonComponent(*wizardHost)
    {
    }
};
} // namespace

std::unique_ptr<NeuralMimeonComponent> makeProcessorCaptureWizard(RigvaleProfilerAudioProcessor& processor, RigEditorHost& editorHost)
{
    return std::make_unique<ProcessorCaptureWizard>(std::make_unique<ProcessorWizardHost>(processor, editorHost));
}
