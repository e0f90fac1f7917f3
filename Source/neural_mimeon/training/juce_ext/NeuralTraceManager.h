#pragma once

// The processor's keeper of everything about traces that is not audio: the default trace
// program every trace starts from, the user's saved traces (one bank per folder of the user
// traces folder), the current trace (the capture in progress, or a saved trace opened for
// editing) with the recording and the choices of the capture, the result of the last level
// check, the trained model, and the training of the capture.
//
// Every change of the current trace reaches the processor's trace preview player through the
// two callbacks, on the calling thread. Everything runs on the message thread, except that the
// user traces may be scanned on a thread of the manager's own: the new bank set is built there
// and replaces the one in use whole, on the message thread, so a reader of the banks never sees
// a set that is half built. Alerts are the toolkit's asynchronous message boxes (no modal loop).

#include "Source/neural_mimeon/training/CaptureTraining.h"
#include "Source/processor/TraceVocabulary.h"

#include "framework/application/ApplicationDescriptor.h"
#include "framework/application/ProgramStore.h"
#include "framework/application/units/Program.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class NeuralTraceManager
{
public:
    /** A trace parameter (index 0 to 14, normalised value) for the preview player. */
    using ParameterRelay = std::function<void(int32_t index, float value)>;

    /** A trace metadata entry for the preview player. */
    using PropertyCallback = std::function<void(const Ostrum::String& key, const Ostrum::Variant& value)>;

    /** The sharing service's sign-in gate: runs the job once a valid sign-in session exists
        (signing the user in first when needed), its own alerts over the component. */
    using SignedInRunner = std::function<void(juce::Component* parent, std::function<void()> job)>;

    /** Shows a message box over a component without waiting for it. */
    using AlertPresenter = std::function<void(juce::Component* parent, const juce::String& title, const juce::String& message)>;

    /** The two callbacks are copied; either may be empty. training is the capture's training;
        runSignedIn serves cloud runs (empty: a cloud run is refused with a message). Scans
        nothing yet: the user traces are a "Default" bank until they are registered. */
    NeuralTraceManager(const juce::String& userTracesFolder, const juce::String& traceExtension, const juce::String& testTonePath,
                       ParameterRelay parameterRelay, PropertyCallback propertyCallback, std::unique_ptr<Ostrum::CaptureTraining> training,
                       SignedInRunner runSignedIn);

    /** Waits for a scan that is still running. */
    virtual ~NeuralTraceManager();

    NeuralTraceManager(const NeuralTraceManager&) = delete;
    NeuralTraceManager& operator=(const NeuralTraceManager&) = delete;

    /** The template of every trace ("Default", 15 parameters, the 22 trace keys). */
    const Ostrum::Program& getDefaultTraceProgram() const noexcept { return defaultTraceProgram; }

    // ---- the user's saved traces ----------------------------------------------------------------

    /** Scans the user traces folder into the banks the first time it is called, here and now;
        later calls do nothing, even when files were added meanwhile. */
    void registerUserTraces();

    /** The same scan on the manager's thread; the banks are replaced when it has finished, and
        then finished runs (message thread). Once the traces are registered, finished runs at
        once. Calls made while a scan runs wait for that scan. */
    void registerUserTracesInBackground(std::function<void()> finished);

    bool areUserTracesRegistered() const noexcept { return registered; }

    /** Counts the replacements of the banks (the registration replaces them whole, on whichever
        path it comes; the set itself stays where it is): a view that shows the banks' tree is
        made again when the count moves on, because its folders and indices are gone. Message
        thread. */
    int getTraceBanksGeneration() const noexcept { return banksGeneration; }

    /** One bank per user trace folder, and "Default". Message thread; the save step and the
        traces manager change programs in it. */
    Ostrum::ProgramBankAggregator& getTraceBanks() noexcept { return traceBanks->getBanks(); }
    const Ostrum::ProgramBankAggregator& getTraceBanks() const noexcept { return traceBanks->getBanks(); }

    /** The names of the banks other than "Default" (exact text), in natural order ignoring case
        ("Trace 2" before "Trace 10"). */
    juce::StringArray getUserTraceFolderNames() const;

    // ---- the current trace ----------------------------------------------------------------------

    /** Starts a new capture: the current trace becomes the default trace program with an empty
        name and bank, the capture fields take their first values (the test tone path stays), the
        trained model is emptied, the training forgets its run, and the trace goes to the preview
        player. */
    void resetCurrentTrace();

    /** Every parameter of the current trace through the parameter relay, then every trace key in
        its order through the property callback. */
    void applyTraceMetadata();

    /** Sets a parameter of the current trace and relays it. */
    void setTraceParameter(int32_t index, float value);

    /** Sets a metadata entry of the current trace and passes it to the property callback. */
    void setTraceMetadata(const Ostrum::String& key, const Ostrum::Variant& value);

    /** Replaces the trained model: its JSON text (empty for a null model) goes to the property
        callback as "TraceData", and the current trace's "CompensationSpectrum" is emptied (a new
        model drops the response matched to the last one). */
    void setTrainedModel(nlohmann::json model);

    /** Empties the descriptive keys that the current trace's "TraceType" does not hold. */
    void setTraceType();

    /** The level check of the recording against the test tone at the capture's sample rate:
        levelsAccepted, levelMessage and levelStatus, and the headroom in the current trace's
        "ProcessedMimeonAudioFileHeadroomDb". With either file missing only levelsAccepted is
        cleared. A running training is not touched. */
    void checkTracingLevels();

    /** Starts the training of the capture; alerts titled "Error" over parent when there is no
        usable recording or the start is refused. */
    void startTracing(juce::Component* parent);

    /** The tonestack entry of a trace's "TonestackModel"; the generic amplifier's for a text the
        table does not hold. */
    static const Ostrum::TraceVocabulary::TonestackModelEntry& getTonestackModel(const Ostrum::Program& trace);

    /** A stored trace file's bytes as the trace program's JSON text, or nothing when they are
        not a trace file. */
    static std::optional<juce::String> decryptTraceData(const juce::MemoryBlock& bytes);

    /** Replaces the message boxes (tests). */
    void setAlertPresenter(AlertPresenter presenter) { showAlert = std::move(presenter); }

    // ---- the capture, read and written directly by the capture wizard (message thread) ---------

    Ostrum::Program currentTrace;
    juce::String processedFilePath; ///< the imported recording of the device
    juce::String referenceFilePath; ///< the reference test tone (kept by a reset)
    juce::String saveFolderName;    ///< the folder to save into, or of the trace opened for editing
    juce::String saveTraceName;     ///< the name typed on the save page
    juce::String newFolderName;     ///< the last name typed for a new folder (kept by a reset)
    nlohmann::json trainedModel;    ///< a training result or a model file; null or empty when none
    int32_t backend = 1;            ///< an Ostrum::TrainingBackend
    int32_t tracingMode = 0;        ///< 0 "Default" (50 epochs), 1 "Advanced" (170 epochs)
    int32_t sampleRate = 48000;     ///< the rate the capture is trained at
    int32_t configIndex = 2;        ///< the network configuration, 0 to 10
    bool levelsAccepted = false;    ///< the last level check could judge the recording
    juce::String levelMessage;      ///< its error text or advice
    int32_t levelStatus = 0;        ///< its advice: 0 good, 1 change the level, 2 clipping
    bool previewEnabled = true;     ///< the wizard's switch between the preview player and the rig
    const std::unique_ptr<Ostrum::CaptureTraining> trainingWrapper;

private:
    void installUserTraces(std::unique_ptr<Ostrum::ProgramStore> banks);
    void alert(juce::Component* parent, const juce::String& message) const;
    void startTraining(juce::Component* parent, const Ostrum::CaptureTrainingRequest& request) const;

    const Ostrum::AudioApplicationDescriptor* const descriptor;
    const Ostrum::Program defaultTraceProgram;
    std::unique_ptr<Ostrum::ProgramStore> traceBanks;
    const Ostrum::String userTracesFolder;
    const Ostrum::String traceExtension;
    bool registered = false;
    int banksGeneration = 0;
    const ParameterRelay relay;
    const PropertyCallback property;
    const SignedInRunner runSignedIn;
    AlertPresenter showAlert;

    // The background scan: its thread, the calls waiting for it, and the token its result holds
    // to find the manager (gone when the manager is).
    std::thread scanThread;
    std::vector<std::function<void()>> waitingForScan;
    std::shared_ptr<NeuralTraceManager*> self;
};
