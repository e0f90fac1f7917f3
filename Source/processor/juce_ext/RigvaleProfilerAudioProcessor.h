#pragma once

// The plug-in processor a host instantiates: it owns every unit of the rig, the bindings of the
// 180 host parameters, the router that applies them and the signal path of each block, and it
// answers the application base's hooks.
//
// Construction (the host also builds a processor briefly while it scans plug-ins, so everything
// here is cheap when there is nothing to convert): the units at the nominal rate, their
// configuration, the host parameters from the "Default" program with the embedded default
// program's values as their defaults, the legacy bank conversion (once), the user presets, the
// MIDI learn handler, the session defaults, and the first program applied. Until that has
// finished the block function outputs silence.

#include "Source/processor/PackPresets.h"
#include "Source/processor/ParameterBindings.h"
#include "Source/processor/ParameterRouter.h"
#include "Source/processor/ProcessingSuspension.h"
#include "Source/processor/SignalPath.h"
#include "Source/processor/TraceSlots.h"
#include "Source/processor/chain/RigvaleMimeon.h"

#include "Source/effects/Chorus.h"
#include "Source/effects/Doubler.h"
#include "Source/effects/Flanger.h"
#include "Source/effects/GuitarTuner.h"
#include "Source/effects/MultiReverb.h"
#include "Source/effects/NoiseGate.h"
#include "Source/effects/Phaser.h"
#include "Source/effects/SpaceReverb.h"
#include "Source/effects/Tremolo.h"
#include "Source/neural/NeuralTracePlayer.h"
#include "framework/application/juce_ext/AudioApplication.h"
#include "framework/dsp/DelayEffect.h"

#include <array>
#include <atomic>
#include <memory>

class NeuralTraceCabinetManager;
class NeuralTraceManager;
class RigvaleDefaultLookAndFeel;
class RigvaleProcessorEditorHost;
namespace Rigvale::Sharing
{
class PatchmartManager;
}

class RigvaleProfilerAudioProcessor : public Ostrum::juce_ext::AudioApplication, private juce::AsyncUpdater
{
public:
    RigvaleProfilerAudioProcessor();
    ~RigvaleProfilerAudioProcessor() override;

    // ---- what the host asks ------------------------------------------------------------------------

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    bool hasEditor() const override { return true; }

    /** The base's restore; a state that arrives after preparing and before the first block (an
        LV2 host prepares the instance it makes, then restores) is then prepared for as one that
        came before preparing. */
    void setStateInformation(const void* data, int sizeInBytes) override;

    /** The product's editor, its timer running. */
    juce::AudioProcessorEditor* createEditor() override;

    // ---- the application base's hooks ------------------------------------------------------------------

    Ostrum::ProgrammableComponent* getMainComponent() override;
    void applyHostParameter(int index, float value) override;
    void hostParameterOnJob(int32_t index) override;
    void applyCurrentProgram() override;
    Ostrum::Result checkProgramMetadata(const Ostrum::String& key, const Ostrum::Variant& value) override;
    void programMetadataChanged(const Ostrum::String& key, const Ostrum::Variant& value) override;
    void sessionMetadataChanged(const Ostrum::String& key, const Ostrum::Variant& value) override;
    void resetUnits() override;
    void sampleRateChanged(float sampleRate) override;
    void blockSizeChanged(int maximumBlockSize) override;
    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    Ostrum::Result migrateProgram(Ostrum::Program& program) override;
    Ostrum::Result migrateBank(Ostrum::ProgramBank& bank) override;

    /** Audio thread: the base's job, and for a tap-tempo action in the standalone application the
        tap's time, taken at once. */
    void performGlobalAction(const Ostrum::MidiBinding& binding) override;

    /** Message thread: the base's program steps, and the tuner view toggled. */
    void globalActionJob(int32_t target, const Ostrum::Variant& data) override;

    // ---- for the editor, the other hooks and the tests ---------------------------------------------------

    /** The "Default" program: the host parameters' declarations and defaults, and the template of
        every stored program. */
    const Ostrum::Program& getDefaultProgram() const noexcept { return defaultProgram; }

    RigvaleSignalPath& getSignalPath() noexcept { return *signalPath; }
    const RigvaleParameterBindings& getBindings() const noexcept { return bindings; }

    /** The linear output gain of "Output Level". */
    float getOutputGain() const noexcept { return router->getOutputGain(); }

    /** Silences the rig (or the preview player) for a short settle (a new amplifier or trace). */
    void startUnitFadeOut(bool previewUnit) { signalPath->startUnitFadeOut(previewUnit); }

    /** True once construction has finished. */
    bool isReady() const noexcept { return ready.load(std::memory_order_acquire); }

    /** False after the host prepared a rate the rig does not run at (HostSampleRates.h): nothing
        was prepared for it and the blocks are silent. */
    bool isRateSupported() const noexcept { return rateSupported.load(std::memory_order_acquire); }

    // The units the host parameters reach.
    RigvaleUnits getUnits() noexcept { return wiredUnits(); }
    Ostrum::GuitarTuner& getTuner() noexcept { return *tuner; }
    Ostrum::NoiseGate& getNoiseGateLeft() noexcept { return *noiseGateLeft; }
    Ostrum::RigvaleMimeon& getRig() noexcept { return *rig; }
    Ostrum::FilteredPingPongDelayEffect<double>& getPreDelayLeft() noexcept { return *preDelayLeft; }
    Ostrum::FilteredPingPongDelayEffect<double>& getPostDelay() noexcept { return *postDelay; }
    Ostrum::MultiReverb& getPreReverbLeft() noexcept { return *preReverbLeft; }
    Ostrum::MultiReverb& getPostReverb() noexcept { return *postReverb; }
    Ostrum::NeuralTracePlayer& getPreviewPlayer() noexcept { return *previewPlayer; }

    /** The four trace slots and the loading of pack presets (message thread). */
    RigvaleTraceSlots& getTraceSlots() noexcept { return *traceSlots; }
    RigvalePackPresets& getPackPresets() noexcept { return *packPresets; }

    /** Why the pack preset of the program last applied could not be applied (empty when it was,
        or when the program names none): the program then plays only its own values, which is
        not the sound it names (message thread). */
    const Ostrum::String& getProgramProblem() const noexcept { return programProblem; }

    /** The user's saved traces and the trace being captured, and the neural amplifier's internal
        cabinets. */
    NeuralTraceManager& getTraceManager() noexcept { return *traceManager; }
    NeuralTraceCabinetManager& getCabinetManager() noexcept { return *cabinetManager; }

    /** The sharing service's manager: it lives as long as the processor, around the editors. */
    Rigvale::Sharing::PatchmartManager& getPatchmartManager() noexcept { return *patchmartManager; }

    /** For the editor's footer: false without an editor (one with views); otherwise the view
        the user works in is remembered unless it is the tuner, and the answer is true. */
    bool syncEditorPageIndex();

    /** The view the tuner toggle returns to. */
    int getEditorPageIndex() const noexcept { return editorPageIndex; }

    /** What the editor reads and changes of the processor, and its state between openings. */
    RigvaleProcessorEditorHost& getEditorHost() noexcept { return *editorHost; }

    /** The name of the folder the legacy banks are moved to once they are converted. */
    static const char* const legacyBanksFolderName;

private:
    class RouterHost;
    class TunerAnalysis;
    class HostParameterComponent;
    class RigServices;

    void handleAsyncUpdate() override {}

    void configureUnits();
    void declareProgramMetadata();
    void readEmbeddedDefaultProgram();
    void convertLegacyBanks();
    void putSessionDefaults();
    RigvaleUnits wiredUnits();
    void toggleTunerView();
    void internalCabinetChanged(int slot, const Ostrum::Variant& value);

    // The product's look-and-feel, the toolkit's default from the first editor on until the last
    // member goes. None is made before an editor is: making it scans the system's fonts and
    // installs it on the desktop, which opens a display connection (message thread only).
    std::unique_ptr<RigvaleDefaultLookAndFeel> defaultLookAndFeel;
    std::unique_ptr<RigvaleProcessorEditorHost> editorHost;
    // The trace managers outlive the units: the rig plays the cabinets' responses, which the
    // cabinet manager owns. They are made after the units, the cabinet manager destroyed first.
    // The sharing manager (which holds the sharing adapter over the trace manager) goes last: the
    // trace manager's cloud runs reach it through the processor.
    std::unique_ptr<Rigvale::Sharing::PatchmartManager> patchmartManager;
    std::unique_ptr<NeuralTraceManager> traceManager;
    std::unique_ptr<NeuralTraceCabinetManager> cabinetManager;
    // The sets the neural amplifier's two cabinet slots were last given (null: none, the
    // transparent cabinet); message thread.
    std::array<const Ostrum::RadialIR4DCabinetProcessor::IRHandler*, 2> cabinetSlotSets{};

    // Units, in the order they are built (and, reversed, destroyed).
    std::unique_ptr<Ostrum::GuitarTuner> tuner;
    std::unique_ptr<TunerAnalysis> tunerAnalysis; // the tuner's detector, off the audio thread
    std::unique_ptr<Ostrum::NoiseGate> noiseGateLeft, noiseGateRight;
    std::unique_ptr<Ostrum::RigvaleMimeon> rig;
    std::unique_ptr<Ostrum::FilteredPingPongDelayEffect<double>> preDelayLeft, preDelayRight, postDelay;
    std::unique_ptr<Ostrum::MultiReverb> preReverbLeft, preReverbRight, postReverb;
    std::unique_ptr<Ostrum::SpaceReverbV1> spaceReverb;
    std::unique_ptr<Ostrum::GuitarDoubler> doubler;
    std::unique_ptr<Ostrum::Chorus> chorusLeft, chorusRight;
    std::unique_ptr<Ostrum::Flanger> flangerLeft, flangerRight;
    std::unique_ptr<Ostrum::Phaser> phaserLeft, phaserRight;
    std::unique_ptr<Ostrum::Tremolo> tremoloLeft, tremoloRight;
    std::unique_ptr<Ostrum::NeuralTracePlayer> previewPlayer;

    RigvaleParameterBindings bindings;
    std::unique_ptr<RouterHost> routerHost;
    std::unique_ptr<RigvaleParameterRouter> router;
    std::unique_ptr<RigvaleSignalPath> signalPath;
    RigvaleProcessingSuspension suspension;
    std::unique_ptr<RigServices> rigServices;
    std::unique_ptr<RigvaleTraceSlots> traceSlots;
    std::unique_ptr<RigvalePackPresets> packPresets;

    Ostrum::Program defaultProgram;
    std::unique_ptr<HostParameterComponent> mainComponent;

    // The amplifier kind last applied (program metadata, message thread).
    Ostrum::String ampType;

    std::atomic<bool> ready{ false };
    std::atomic<bool> rateSupported{ true };
    // The rate the units were last prepared for (0 before), and whether a block ran since.
    float preparedRate = 0.0f; // message thread
    std::atomic<bool> playedSincePrepared{ false };
    bool programAppliedBefore = false;
    Ostrum::String programProblem; // message thread
    int editorPageIndex = 1;       // message thread
};
