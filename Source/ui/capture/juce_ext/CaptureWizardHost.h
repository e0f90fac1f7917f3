#pragma once

// What the capture wizard reaches around it: the processor with its trace manager, the training
// of the capture, the preview player and its switch, the editor state values that bring the
// wizard back where it was, and the traces manager and trace browser of the open editor that a
// saved trace is written through. The plug-in implements it over its processor and editor; the
// tests put stand-ins in its place. Message thread only, except the preview player, which guards
// its own data.

#include "Source/neural/NeuralTracePlayer.h"
#include "Source/neural_mimeon/training/TrainingOrchestration.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/ui/shell/juce_ext/RigEditorHost.h"

#include "framework/application/juce_ext/AudioApplication.h"

/** The user's trace folders as the open editor shows them. Each operation reports its own
    errors to the user. */
class CaptureTraceStore
{
public:
    virtual ~CaptureTraceStore() = default;

    /** Creates the folder (no question asked); true when it exists afterwards. */
    virtual bool createFolder(const juce::String& name) = 0;

    /** Copies the trace into the folder under the name, writes its file and selects it; true
        when the file was written. */
    virtual bool addTrace(const Ostrum::Program& trace, int folderIndex, const juce::String& name) = 0;

    /** Writes the stored trace at the indexes into its file. */
    virtual void writeTrace(int folderIndex, int traceIndex) = 0;

    /** The trace browser lists the user's traces as they are now. */
    virtual void rebuildTraceBrowser() = 0;
};

class CaptureWizardHost
{
public:
    virtual ~CaptureWizardHost() = default;

    virtual Ostrum::juce_ext::AudioApplication& getApplication() = 0;
    virtual NeuralTraceManager& getTraceManager() = 0;
    virtual Ostrum::TrainingOrchestration& getTraining() = 0;

    /** The processor's "Neural Mimeon Preview Player". */
    virtual Ostrum::NeuralTracePlayer& getPreviewPlayer() = 0;

    /** A metadata entry for the preview player alone (the trace does not take it). */
    virtual void setPreviewMetadata(const Ostrum::String& key, const Ostrum::Variant& value) = 0;

    /** While on, the guitar plays through the preview player instead of the rig. */
    virtual void setPreviewActive(bool active) = 0;

    virtual EditorStateValues& getEditorStateValues() = 0;

    /** The open editor's traces manager and trace browser; null while no editor is open. */
    virtual CaptureTraceStore* getTraceStore() = 0;

    /** The installed test tone and white noise. */
    virtual juce::File getTestToneFile() = 0;
    virtual juce::File getWhiteNoiseFile() = 0;
};
