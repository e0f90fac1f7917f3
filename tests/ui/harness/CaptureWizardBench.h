#pragma once

// The capture wizard's surroundings in tests and pictures: the capture bench (stand-in processor,
// trace manager over a temporary user traces folder, desktop services answered by the test), a
// preview player of its own, editor state values, and the trace folders written through a real
// traces manager over the manager's banks.

#include "tests/ui/harness/CaptureBench.h"

#include "Source/ui/browsers/juce_ext/TracesManagerComponent.h"
#include "Source/ui/capture/juce_ext/CaptureWizardHost.h"

#include <nlohmann/json.hpp>

#include <string>

namespace UiHarness
{

/** A written trace file: its metadata, and its "TraceData" decoded from Base64 (empty when the
    file holds none). */
struct SavedTrace
{
    nlohmann::json metadata;
    std::string model;
};
SavedTrace readSavedTrace(const juce::File& file);

/** The user traces are registered before the traces manager, which keeps the banks it was built
    over. */
struct RegisteredCaptureBench
{
    RegisteredCaptureBench() { bench.manager->registerUserTraces(); }
    CaptureBench bench;
};

class CaptureWizardBench : private RegisteredCaptureBench, public CaptureWizardHost, public CaptureTraceStore
{
public:
    using RegisteredCaptureBench::bench;

    CaptureWizardBench();

    Ostrum::juce_ext::AudioApplication& getApplication() override { return bench.processor; }
    NeuralTraceManager& getTraceManager() override { return *bench.manager; }
    Ostrum::TrainingOrchestration& getTraining() override { return *bench.training; }
    Ostrum::NeuralTracePlayer& getPreviewPlayer() override { return player; }
    void setPreviewMetadata(const Ostrum::String& key, const Ostrum::Variant& value) override { player.setMetadata(key, value); }
    void setPreviewActive(bool active) override { previewActive = active; }
    EditorStateValues& getEditorStateValues() override { return values; }
    CaptureTraceStore* getTraceStore() override { return editorOpen ? this : nullptr; }
    juce::File getTestToneFile() override { return tone; }
    juce::File getWhiteNoiseFile() override { return CaptureBench::fixture("reference.wav"); }

    bool createFolder(const juce::String& name) override { return traces.createFolderNamed(name); }
    bool addTrace(const Ostrum::Program& trace, int folderIndex, const juce::String& name) override;
    void writeTrace(int folderIndex, int traceIndex) override { traces.saveProgramToFolder(folderIndex, traceIndex); }
    void rebuildTraceBrowser() override { ++rebuilds; }

    /** Stores the trace "Lead" (an "Amp", "Clean") in the folder "Cleans" as a saved capture
        leaves it; its file (none when it could not be written). */
    juce::File storeTrace();
    int cleansIndex() const;
    /** The index of "Lead" in "Cleans", -1 when it is not there. */
    int leadIndex() const;

    FakeDesktopServices& desktop() { return bench.desktop.fake; }

    Ostrum::NeuralTracePlayer player;
    EditorStateValues values;
    juce::File tone = CaptureBench::fixture("reference.wav");
    bool previewActive = false, editorOpen = true;
    /** How often the trace browser was asked to rebuild. */
    int rebuilds = 0;
    RigvaleBrowsers::TracesManagerComponent traces;
};

} // namespace UiHarness
