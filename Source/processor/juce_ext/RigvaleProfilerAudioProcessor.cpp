#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "Source/processor/DefaultProgram.h"
#include "Source/processor/HostParameterTable.h"
#include "Source/processor/HostSampleRates.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/chain/ChainVocabulary.h"
#include "Source/processor/juce_ext/EditorViews.h"
#include "Source/processor/juce_ext/HostValueTexts.h"
#include "Source/processor/juce_ext/ProcessorEditorHost.h"
#include "Source/processor/juce_ext/ProcessorRigServices.h"

#include "Source/content/RigvaleProfilesManager.h"
#include "Source/neural_mimeon/training/NeuralTraceCabinetManager.h"
#include "Source/neural_mimeon/training/juce_ext/GlobalTrainingWrapper.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/sharing/SessionTraceJobRequests.h"
#include "Source/sharing/juce_ext/AccountSetup.h"
#include "Source/sharing/juce_ext/PatchmartManager.h"
#include "Source/sharing/juce_ext/RigvalePatchmartImpl.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"

#include "framework/application/PluginProperties.h"
#include "framework/core/Base64.h"
#include "framework/core/JSON.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace Ostrum;
namespace hp = RigvaleHostParameters;

const char* const RigvaleProfilerAudioProcessor::legacyBanksFolderName = "Banks (Legacy)";

namespace
{
String text(const char* s) { return String::fromUTF8(s); }

constexpr float nominalRate = 44100.0f;

/** The index of a unit's parameter by its name (the units' own numbering). */
int parameterIndex(const ProgrammableComponent& unit, const char* name) { return unit.getDefaultProgram().indexOfParameter(text(name)); }

/** The double a metadata value holds (an int counts too), or nothing. */
bool numberOf(const Variant& value, double& number)
{
    if (value.isDouble())
        number = value.getDouble();
    else if (value.isInt())
        number = static_cast<double>(value.getInt());
    else
        return false;
    return std::isfinite(number);
}

/** The theme a session value names: any text (only "Dark" is the dark theme). */
juce::String themeName(const Variant& value) { return juce::String::fromUTF8(value.toString().toUTF8()); }

/** Old layouts stored a linear gain of 0 to 2 where the dB scale of -24 to 24 dB is now. */
float linearToDecibelScale(float v)
{
    const float dB = 20.0f * std::log10(2.0f * v);
    if (!(dB > -24.0f))
        return 0.0f;
    return std::min((dB + 24.0f) / 48.0f, 1.0f);
}
} // namespace

/** The router's view of the host parameters. */
class RigvaleProfilerAudioProcessor::RouterHost : public RigvaleParameterRouter::Host
{
public:
    explicit RouterHost(RigvaleProfilerAudioProcessor& p) : processor(p)
    {
        // Hosts build plug-ins on the message thread. Its id is kept here because the toolkit's
        // own question locks a mutex, which the audio thread must not.
        const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
        if (manager != nullptr && manager->isThisTheMessageThread())
            messageThread = juce::Thread::getCurrentThreadId();
    }

    float getHostParameterValue(int index) const override { return processor.getHostParameterValue(index); }

    void switchHostParameterOn(int index) override
    {
        // The switch is a gesture the host and the undo history see: it runs on the message
        // thread, and a change from the audio thread (a host's automation) posts it there.
        if (messageThread != nullptr && juce::Thread::getCurrentThreadId() == messageThread)
        {
            processor.hostParameterOnJob(index);
            return;
        }
        PostedJob job;
        job.kind = PostedJob::HostParameterOn;
        job.target = index;
        processor.postJob(job);
    }

private:
    RigvaleProfilerAudioProcessor& processor;
    juce::Thread::ThreadID messageThread = nullptr;
};

/** The tuner's detector on a thread of its own: a detection is a transform far longer than a
    small block may take, so the audio thread only hands the tuner's signal over. */
class RigvaleProfilerAudioProcessor::TunerAnalysis : public juce::Thread
{
public:
    explicit TunerAnalysis(GuitarTuner& t) : juce::Thread("Tuner analysis"), tuner(t)
    {
        tuner.setAnalysisDeferred(true);
        startThread();
    }

    ~TunerAnalysis() override { stopThread(1000); }

    void run() override
    {
        while (!threadShouldExit())
        {
            tuner.analysePending();
            wait(intervalMs);
        }
    }

private:
    // Well inside the shortest hop (about 21 ms) and the pool of hops the tuner keeps.
    static constexpr int intervalMs = 5;
    GuitarTuner& tuner;
};

void RigvaleProfilerAudioProcessor::hostParameterOnJob(int32_t index)
{
    juce::AudioProcessorParameter* parameter = getHostParameter(index);
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(1.0f);
    parameter->endChangeGesture();
}

/** The component whose "Default" program declares the host parameters. */
class RigvaleProfilerAudioProcessor::HostParameterComponent : public ProgrammableComponent
{
public:
    explicit HostParameterComponent(const Program& declarations) : ProgrammableComponent(declarations.name, hp::count)
    {
        currentProgram = declarations;
        defaultProgram = declarations;
    }
};

RigvaleProfilerAudioProcessor::RigvaleProfilerAudioProcessor()
    : AudioApplication(&PluginProperties::getInstance())
    , editorHost(std::make_unique<RigvaleProcessorEditorHost>(*this))
    , tuner(std::make_unique<GuitarTuner>(text("Guitar Tuner"), nominalRate))
    , tunerAnalysis(std::make_unique<TunerAnalysis>(*tuner))
    , noiseGateLeft(std::make_unique<NoiseGate>(text("Noise Gate"), nominalRate))
    , noiseGateRight(std::make_unique<NoiseGate>(text("Noise Gate"), nominalRate))
    , rig(std::make_unique<RigvaleMimeon>(text("Rigvale Mimeon"), nominalRate))
    , preDelayLeft(std::make_unique<FilteredPingPongDelayEffect<double>>(text("Filtered Ping Pong Delay"), 0.01f, 1000.0f, nominalRate))
    , preDelayRight(std::make_unique<FilteredPingPongDelayEffect<double>>(text("Filtered Ping Pong Delay"), 0.01f, 1000.0f, nominalRate))
    , postDelay(std::make_unique<FilteredPingPongDelayEffect<double>>(text("Filtered Ping Pong Delay"), 0.01f, 1000.0f, nominalRate))
    , preReverbLeft(std::make_unique<MultiReverb>(text("Multi Reverb"), nominalRate))
    , preReverbRight(std::make_unique<MultiReverb>(text("Multi Reverb"), nominalRate))
    , postReverb(std::make_unique<MultiReverb>(text("Multi Reverb"), nominalRate))
    , spaceReverb(std::make_unique<SpaceReverbV1>(text("Space Reverb V1"), nominalRate))
    , doubler(std::make_unique<GuitarDoubler>(text("Guitar Doubler"), nominalRate))
    , chorusLeft(std::make_unique<Chorus>(text("Chorus"), nominalRate))
    , chorusRight(std::make_unique<Chorus>(text("Chorus"), nominalRate))
    , flangerLeft(std::make_unique<Flanger>(text("Flanger"), nominalRate))
    , flangerRight(std::make_unique<Flanger>(text("Flanger"), nominalRate))
    , phaserLeft(std::make_unique<Phaser>(text("Phaser"), nominalRate))
    , phaserRight(std::make_unique<Phaser>(text("Phaser"), nominalRate))
    , tremoloLeft(std::make_unique<Tremolo>(text("Tremolo"), nominalRate))
    , tremoloRight(std::make_unique<Tremolo>(text("Tremolo"), nominalRate))
    , previewPlayer(std::make_unique<NeuralTracePlayer>(text("Neural Mimeon Preview Player"), nominalRate))
    , routerHost(std::make_unique<RouterHost>(*this))
    , defaultProgram(text("Default"), hp::count, String::fromUTF8(""))
{
    const RigvaleUnits units = wiredUnits();
    router = std::make_unique<RigvaleParameterRouter>(bindings, units, *routerHost);
    signalPath = std::make_unique<RigvaleSignalPath>(units);
    rigServices = std::make_unique<RigServices>(*this);
    // The capture's training; its cloud job calls the sharing client, which is built below.
    auto training = std::make_unique<GlobalTrainingWrapper>(nullptr);
    GlobalTrainingWrapper* const captureTraining = training.get();
    // The trace being captured reaches the preview player: its parameters through the router,
    // its keys through the trace slots (once they exist, below).
    traceManager = std::make_unique<NeuralTraceManager>(
        PluginProperties::getUserTracesFolder().getFullPathName(), PluginProperties::getTraceExtension(),
        PluginProperties::getMimeonToneFile().getFullPathName(),
        [this](int32_t index, float value) { router->relayParameterToPreview(index, value); },
        [this](const String& key, const Variant& value) {
            if (traceSlots != nullptr)
                traceSlots->handleTraceProperty(key, value);
        },
        std::move(training),
        [this](juce::Component* parent, std::function<void()> job) {
            if (patchmartManager != nullptr)
                patchmartManager->runWithSession(parent, std::move(job), true);
        });
    Rigvale::Sharing::installProductAccount();
    patchmartManager = std::make_unique<Rigvale::Sharing::PatchmartManager>(std::make_unique<Rigvale::Sharing::RigvalePatchmartImpl>(
        *traceManager, PluginProperties::getUserTracesFolder(), PluginProperties::getTraceExtension()));
    // The cloud job's requests sign in to the service again when it refuses the token.
    captureTraining->setSharingClient(std::make_shared<Rigvale::Sharing::SessionTraceJobRequests>(patchmartManager->shareClient(),
                                                                                                  patchmartManager->getAccountSession()));
    cabinetManager =
        std::make_unique<NeuralTraceCabinetManager>(PluginProperties::getCabinetsFolderPath(), text(PluginProperties::cabinetExtension));
    traceSlots = std::make_unique<RigvaleTraceSlots>(bindings, *rigServices, traceManager->getDefaultTraceProgram());
    traceManager->applyTraceMetadata();
    packPresets = std::make_unique<RigvalePackPresets>(bindings, *traceSlots, *rigServices, RigvaleProfilesManager::getInstance());
    configureUnits();

    // The host parameters: the table, the program metadata, then the embedded default program's
    // values as the defaults of the parameters and keys it names.
    const auto& keys = RigvaleProcessorKeys::get();
    hp::declareAll(defaultProgram, makeHostValueTexts());
    declareProgramMetadata();
    readEmbeddedDefaultProgram();
    defaultProgram.setName(keys.defaultProgramName);
    mainComponent = std::make_unique<HostParameterComponent>(defaultProgram);
    createHostParameters(defaultProgram);

    convertLegacyBanks();
    loadProgramFiles(PluginProperties::getUserPresetsFolderPath(), text(".") + text(PluginProperties::userPresetExtension),
                     keys.defaultProgramName, defaultProgram);
    setMidiLearnHandler(
        std::make_unique<MidiLearnHandler>(defaultProgram, PluginProperties::getGlobalMidiBindingsFile().getFullPath(), keys.midiBindings));
    putSessionDefaults();

    upgradeAllBanks();
    applyCurrentProgram();
    // The first program the host applies counts as the first, so it keeps the session's locks.
    programAppliedBefore = false;
    ready.store(true, std::memory_order_release);
}

RigvaleProfilerAudioProcessor::~RigvaleProfilerAudioProcessor()
{
    stopJobs();
    cancelPendingUpdate();
}

RigvaleUnits RigvaleProfilerAudioProcessor::wiredUnits()
{
    RigvaleUnits u;
    u.tuner = RigvaleUnit::of(*tuner);
    u.noiseGateLeft = RigvaleUnit::of(*noiseGateLeft);
    u.noiseGateRight = RigvaleUnit::of(*noiseGateRight);
    u.rig = RigvaleUnit::of(*rig);
    u.preDelayLeft = RigvaleUnit::of(*preDelayLeft);
    u.preDelayRight = RigvaleUnit::of(*preDelayRight);
    u.postDelay = RigvaleUnit::of(*postDelay);
    u.preReverbLeft = RigvaleUnit::of(*preReverbLeft);
    u.preReverbRight = RigvaleUnit::of(*preReverbRight);
    u.postReverb = RigvaleUnit::of(*postReverb);
    u.spaceReverb = RigvaleUnit::of(*spaceReverb);
    u.chorusLeft = RigvaleUnit::of(*chorusLeft);
    u.chorusRight = RigvaleUnit::of(*chorusRight);
    u.flangerLeft = RigvaleUnit::of(*flangerLeft);
    u.flangerRight = RigvaleUnit::of(*flangerRight);
    u.phaserLeft = RigvaleUnit::of(*phaserLeft);
    u.phaserRight = RigvaleUnit::of(*phaserRight);
    u.tremoloLeft = RigvaleUnit::of(*tremoloLeft);
    u.tremoloRight = RigvaleUnit::of(*tremoloRight);
    u.doubler = RigvaleUnit::of(*doubler);
    u.previewPlayer = RigvaleUnit::of(*previewPlayer);
    return u;
}

void RigvaleProfilerAudioProcessor::configureUnits()
{
    // The gates: the host's threshold range (its bottom, -90 dB, at first), a 5 ms attack and a
    // 10 ms decay.
    for (auto* gate : { noiseGateLeft.get(), noiseGateRight.get() })
    {
        gate->setParameterInfo(parameterIndex(*gate, "Threshold"), ParameterRange(-90.0f, 0.0f, 0));
        gate->setParameter(parameterIndex(*gate, "Threshold"), 0.0f);
        gate->setParameterInfo(parameterIndex(*gate, "Attack"), ParameterRange(0.01f, 50.0f, 0));
        gate->setParameterReal(parameterIndex(*gate, "Attack"), 5.0f);
        gate->setParameterInfo(parameterIndex(*gate, "Decay"), ParameterRange(1.0f, 200.0f, 0));
        gate->setParameterReal(parameterIndex(*gate, "Decay"), 10.0f);
        gate->storeAsDefaults();
    }

    // The delays: a slight modulation excursion, the host's time range, shaped cut-off ranges,
    // off by default, the first modulation waveform (the middle of the first of five choices).
    for (auto* delay : { preDelayLeft.get(), preDelayRight.get(), postDelay.get() })
    {
        delay->setModulationRangeMs(0.2f);
        delay->setParameterInfo(parameterIndex(*delay, "Delay Time"), ParameterRange(1.0f, 2000.0f, 0));
        delay->setParameterInfo(parameterIndex(*delay, "HPF Frequency"), ParameterRange(20.0f, 1000.0f, 1));
        delay->setParameterInfo(parameterIndex(*delay, "LPF Frequency"), ParameterRange(1000.0f, 22050.0f, 1));
        delay->setParameterDefault(parameterIndex(*delay, "Status"), 0.0f);
        delay->setParameter(parameterIndex(*delay, "Modulation Type"), 0.1f);
        delay->storeAsDefaults();
    }

    // The reverbs: off, no pre-delay, a short time, the long plates. The two before the amplifier
    // take their cut-offs linearly, the one after it on the shaped curve.
    for (auto* reverb : { preReverbLeft.get(), preReverbRight.get(), postReverb.get() })
    {
        const int cutCurve = reverb == postReverb.get() ? 1 : 0;
        reverb->setParameterInfo(parameterIndex(*reverb, "HPF Frequency"), ParameterRange(20.0f, 1000.0f, cutCurve));
        reverb->setParameterInfo(parameterIndex(*reverb, "LPF Frequency"), ParameterRange(1000.0f, 22050.0f, cutCurve));
        for (const auto& [name, value] : { std::pair{ "Status", 0.0f }, { "Pre Delay", 0.0f }, { "Time", 0.2f }, { "Algorithm", 0.0f } })
            reverb->setParameterDefault(parameterIndex(*reverb, name), value);
        for (const auto& [id, value] : { std::pair{ 1, 0.5f }, { 3, 0.0f }, { 2, 1.0f }, { 4, 0.5f }, { 5, 0.45f } })
            reverb->getPlateCrossfader().setParameter(id, value);
        const std::pair<int, double> hall[] = { { 1, 0.1 },    { 2, 0.99 },   { 4, 0.938 },  { 5, 0.866 },  { 6, 0.906 },
                                                { 7, 0.406 },  { 8, 0.688 },  { 9, 0.312 },  { 10, 0.375 }, { 11, 0.25 },
                                                { 12, 0.219 }, { 13, 0.812 }, { 14, 0.311 }, { 15, 0.351 }, { 16, 0.0 } };
        for (const auto& [id, value] : hall)
            reverb->getHallReverb().setParameter(id, value);
        reverb->storeAsDefaults();
    }

    // The space reverb's tank, tuned once.
    const std::pair<const char*, float> space[] = {
        { "Early Reflections", 0.075f }, { "Bandwidth", 0.214f }, { "Decay1", 0.938f },    { "Decay2", 0.84f },    { "Decay3", 0.88f },
        { "Decay Diffusion", 0.5f },     { "Damping", 0.3f },     { "Diffusion1", 0.64f }, { "Diffusion2", 0.6f }, { "Definition", 0.4f },
        { "Chorus1", 0.973f },           { "Chorus2", 0.953f },   { "Mod. Factor", 0.3f }, { "Mod. Speed", 0.3f }, { "Output Nodes", 0.0f }
    };
    for (const auto& [name, value] : space)
        spaceReverb->setParameterReal(parameterIndex(*spaceReverb, name), value);
    spaceReverb->storeAsDefaults();

    // The neural players hear the input at half the session's input gain: the rig's players, then
    // the preview player.
    rig->setMetadata(ChainVocabulary::keys().inputLevelScalingFactor, Variant::fromDouble(0.5));
    previewPlayer->setMetadata(text("InputLevelScalingFactor"), Variant::fromDouble(0.5));
}

void RigvaleProfilerAudioProcessor::declareProgramMetadata()
{
    const auto& k = RigvaleProcessorKeys::get();
    auto declare = [this](const String& key, const Variant& value) { defaultProgram.addMetadata(key, value); };
    declare(k.reverbAlgorithm, Variant::fromString(k.longPlate));
    declare(k.routing, Variant::fromString(k.mono));
    declare(k.midiBindings, Variant());
    declare(k.tempoBpm, Variant::fromDouble(120.0));
    declare(k.ampType, Variant::fromString(k.circuitAmp));
    ampType = k.circuitAmp;
    declare(k.ampTrace, Variant::fromString(String::fromUTF8("")));
    for (const String& slot : k.stompTraces)
        declare(slot, Variant::fromString(String::fromUTF8("")));
    for (const String& mode : k.cabIRModes)
        declare(mode, Variant::fromString(k.cabIRModeInternal));
    for (const String& cabinet : k.internalCabIRs)
        declare(cabinet, Variant::fromString(k.defaultTraceCabinet));
    for (const String& file : k.externalCabIRs)
        declare(file, Variant::fromString(String::fromUTF8("")));
}

void RigvaleProfilerAudioProcessor::readEmbeddedDefaultProgram()
{
    const auto& k = RigvaleProcessorKeys::get();
    Variant json;
    // A value the text cannot give keeps its declared default.
    if (JSON::parse(String::fromUTF8(embeddedDefaultProgramJson), json).ok)
        defaultProgram.fromJson(json, nullptr);

    // The pack preset the default program is: the core pack's preset of the same name.
    const String presetName = defaultProgram.name;
    const String reference = encodeBase64String(k.coreBankName) + text("|") + encodeBase64String(presetName);
    defaultProgram.addMetadata(k.profileReference, Variant::fromString(reference));
    defaultProgram.addMetadata(k.profileName, Variant::fromString(presetName));
    defaultProgram.addMetadata(k.profilePack, Variant::fromString(k.coreBankName));
}

void RigvaleProfilerAudioProcessor::convertLegacyBanks()
{
    // Runs at every construction, also while a host scans: cheap unless a legacy folder exists,
    // and done once, because the folder is moved aside as soon as it is converted.
    const File banks = getDescriptor()->getBanksFolder();
    if (banks.getFullPath().isEmpty() || !banks.isDirectory())
        return;
    const Result converted =
        convertBankFilesToProgramFiles(banks.getFullPath(), text(".bank"), PluginProperties::getUserPresetsFolderPath(),
                                       text(PluginProperties::userPresetExtension), defaultProgram);
    if (!converted.ok)
    {
        // The folder stays, so the next start tries again.
        std::fprintf(stderr, "Legacy banks not converted: %s\n", converted.message.toUTF8());
        return;
    }
    const juce::File folder = banks.toJuceFile();
    juce::File aside = folder.getSiblingFile(legacyBanksFolderName);
    for (int n = 2; aside.exists(); ++n)
        aside = folder.getSiblingFile(juce::String(legacyBanksFolderName) + " (" + juce::String(n) + ")");
    if (!folder.moveFileTo(aside))
        std::fprintf(stderr, "Converted legacy banks not moved to '%s'\n", aside.getFullPathName().toRawUTF8());
}

void RigvaleProfilerAudioProcessor::putSessionDefaults()
{
    const auto& k = RigvaleProcessorKeys::get();
    putSessionMetadata(k.inputLevel, Variant::fromDouble(0.5));
    putSessionMetadata(k.guiScalingFactor, Variant::fromDouble(static_cast<double>(0.93f)));
    putSessionMetadata(k.showProfilePackImage, Variant::fromBool(true));
    putSessionMetadata(k.guiTheme, Variant::fromString(k.dark));
    putSessionMetadata(k.lockedRouting, Variant::fromString(k.lockedRoutingNone));
    putSessionMetadata(k.sectionLockStomps, Variant::fromBool(false));
    putSessionMetadata(k.sectionLockEq, Variant::fromBool(false));
    putSessionMetadata(k.sectionLockEffects, Variant::fromBool(false));
    putSessionMetadata(k.tunerMute, Variant::fromBool(false));
    putSessionMetadata(k.tunerFrequency, Variant::fromDouble(440.0));
    putSessionMetadata(k.tunerSensitivity, Variant::fromDouble(0.5));
    putSessionMetadata(k.miniTunerStatus, Variant::fromBool(false));
}

bool RigvaleProfilerAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return (in == mono || in == stereo) && (out == mono || out == stereo);
}

void RigvaleProfilerAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    AudioApplication::setStateInformation(data, sizeInBytes);
    // Preparing settles the amplifier's models on silence at the new rate, and the knobs a state
    // moves glide to their values during that settling. A state restored after it would glide
    // audibly from the defaults in the first blocks instead: the units are prepared again, through
    // the rate they were made at, so that the state plays as saved from its first sample. Once
    // blocks ran, a restored state is a change like any other.
    if (preparedRate <= 0.0f || preparedRate == nominalRate || playedSincePrepared.load(std::memory_order_acquire))
        return;
    suspension.suspend();
    signalPath->reset();
    signalPath->setSampleRate(nominalRate);
    signalPath->setSampleRate(preparedRate);
    suspension.resume();
}

juce::AudioProcessorEditor* RigvaleProfilerAudioProcessor::createEditor()
{
    if (defaultLookAndFeel == nullptr)
        defaultLookAndFeel = std::make_unique<RigvaleDefaultLookAndFeel>();
    // The session's theme, which found no look to go to while none was made (or which another
    // instance's editor replaced on the shared look).
    RigvaleLookAndFeel::getInstance().setTheme(themeName(getSessionMetadata(RigvaleProcessorKeys::get().guiTheme)));
    return createRigvaleEditor(*editorHost);
}

ProgrammableComponent* RigvaleProfilerAudioProcessor::getMainComponent() { return mainComponent.get(); }

void RigvaleProfilerAudioProcessor::applyHostParameter(int index, float value) { router->applyHostParameter(index, value); }

void RigvaleProfilerAudioProcessor::applyCurrentProgram()
{
    const auto& k = RigvaleProcessorKeys::get();
    synchroniseWithHost();
    if (const Program* program = getActiveProgram())
        router->takeProgramValues(*program);

    // The pack preset the program came from gives the chain the values that no host parameter
    // holds. A program whose pack is not installed still plays its own values.
    const Variant& reference = getProgramMetadata(k.profileReference);
    String pack, preset;
    programProblem = String::fromUTF8("");
    if (reference.isString() && !reference.getString().isEmpty() && RigvalePackPresets::readReference(reference.getString(), pack, preset))
    {
        const Result found = packPresets->findPresetInPack(pack, preset, true, false);
        if (!found.ok)
        {
            programProblem = text("pack preset '") + preset + text("' of '") + pack + text("' not applied: ") + found.message;
            std::fprintf(stderr, "%s\n", programProblem.toUTF8());
        }
    }
    // A program sets the section switches itself: the router must not switch a section on while
    // its parameters pass through.
    router->applyingProgram.store(true, std::memory_order_relaxed);
    AudioApplication::applyCurrentProgram();
    router->applyingProgram.store(false, std::memory_order_relaxed);

    // The first program after construction keeps the restored session's section locks; every
    // later program change releases them, except a restored state's, which brings its own.
    if (programAppliedBefore && !isRestoringState())
        for (const String* lock : { &k.sectionLockStomps, &k.sectionLockEq, &k.sectionLockEffects })
            setSessionMetadata(*lock, Variant::fromBool(false));
    programAppliedBefore = true;
}

Result RigvaleProfilerAudioProcessor::checkProgramMetadata(const String& key, const Variant& value)
{
    const auto& k = RigvaleProcessorKeys::get();
    // A trace record from outside is refused whole, unless it arrives with a whole program, whose
    // unreadable slots then play empty.
    if (RigvaleTraceSlots::isSlotKey(key) && !router->applyingProgram.load(std::memory_order_relaxed))
        return RigvaleTraceSlots::checkRecord(value);
    if (key != k.profileReference)
        return Result(true, "OK");
    const Variant& amp = getProgramMetadata(k.ampType);
    if (amp.isString() && amp.getString() == k.neuralAmp)
        return Result(true, "OK");
    if (value.isString())
    {
        // Exactly one separator between the pack and the preset.
        const String reference = value.getString();
        const int64_t first = reference.indexOfCharacter('|');
        if (first >= 0 && reference.indexOfCharacter('|', first + 1) < 0)
            return Result(true, "OK");
    }
    return Result(false, "ProfileReference is not valid");
}

void RigvaleProfilerAudioProcessor::programMetadataChanged(const String& key, const Variant& value)
{
    const auto& k = RigvaleProcessorKeys::get();
    if (key == k.reverbAlgorithm)
    {
        // An unknown algorithm keeps the reverbs as they are; none at all is the long plate.
        float x = 1.0f / 6.0f;
        if (value.isString() && !value.getString().isEmpty())
        {
            const String algorithm = value.getString();
            if (algorithm == k.plate)
                x = 0.5f;
            else if (algorithm == k.hall)
                x = 5.0f / 6.0f;
            else if (algorithm != k.longPlate)
                return;
        }
        for (auto* reverb : { preReverbLeft.get(), preReverbRight.get(), postReverb.get() })
            reverb->setParameter(parameterIndex(*reverb, "Algorithm"), x);
    }
    else if (key == k.routing)
    {
        if (!value.isString() || value.getString().isEmpty())
            return;
        String routing = value.getString();
        const Variant& locked = getSessionMetadata(k.lockedRouting);
        if (locked.isString() && !locked.getString().isEmpty() && locked.getString() != k.lockedRoutingNone)
            routing = locked.getString();
        // The rig's own layout follows the routing; a routing it does not know plays mono and
        // leaves the rig's layout as it was.
        int mode = RigvaleSignalPath::monoRouting;
        if (routing == k.mono)
            rig->setChannelMode(ChannelMode::Mono);
        else if (routing == k.monoToStereo)
        {
            mode = RigvaleSignalPath::monoToStereoRouting;
            rig->setChannelMode(ChannelMode::MonoToStereo);
        }
        else if (routing == k.stereo)
        {
            mode = RigvaleSignalPath::stereoRouting;
            rig->setChannelMode(ChannelMode::Stereo);
        }
        signalPath->routingMode.store(mode, std::memory_order_relaxed);
    }
    else if (key == k.tempoBpm)
    {
        // In a plug-in the host's tempo drives the delays; the program's tempo only standing alone.
        double bpm = 0.0;
        if (wrapperType == wrapperType_Standalone && numberOf(value, bpm))
            signalPath->setDelayTempo(bpm);
    }
    else if (key == k.ampType)
    {
        // A change of amplifier kind settles in silence.
        const String kind = value.isString() ? value.getString() : String();
        if (kind.isEmpty() || ampType.isEmpty() || kind != ampType)
        {
            startUnitFadeOut(false);
            ampType = kind;
        }
        rigServices->setChainMetadata(
            ChainVocabulary::keys().playerAmpType,
            Variant::fromUTF8(kind == k.circuitAmp ? ChainVocabulary::ampTypeCircuit : ChainVocabulary::ampTypeNeural));
        for (int i = 0; i < 2; ++i)
            internalCabinetChanged(i, getProgramMetadata(k.internalCabIRs[i]));
    }
    else if (RigvaleTraceSlots::isSlotKey(key))
        traceSlots->slotChanged(key, value);
    else
    {
        for (int i = 0; i < 2; ++i)
        {
            if (key == k.internalCabIRs[i])
                internalCabinetChanged(i, value);
            else if (key == k.cabIRModes[i])
            {
                const bool external = value.isString() && value.getString() == k.cabIRModeExternal;
                rigServices->setChainMetadata(
                    ChainVocabulary::keys().ampCabIRMode[i],
                    Variant::fromUTF8(external ? ChainVocabulary::cabIRModeExternal : ChainVocabulary::cabIRModeInternal));
            }
            else if (key == k.externalCabIRs[i])
                rigServices->setChainMetadata(ChainVocabulary::keys().ampExternalCabIR[i],
                                              Variant::fromString(value.isString() ? value.getString() : String::fromUTF8("")));
        }
    }
}

void RigvaleProfilerAudioProcessor::internalCabinetChanged(int slot, const Variant& value)
{
    // Only the neural amplifier plays these cabinets: they reach the rig when it is selected,
    // so that a program of the circuit amplifier reads no package and converts no responses
    // when the host changes the rate.
    const auto& k = RigvaleProcessorKeys::get();
    if (ampType != k.neuralAmp)
        return;
    const String name = value.isString() ? value.getString() : String::fromUTF8("");
    const RadialIR4DCabinetProcessor::IRHandler* set = cabinetManager->getCabinet(name);
    if (set == nullptr && cabinetManager->indexOfCabinet(name) >= 0)
    {
        // An installed cabinet whose package was refused: the slot keeps the cabinet it plays.
        std::fprintf(stderr, "Cabinet '%s' not loaded: %s\n", name.toUTF8(), cabinetManager->getCabinetStatus(name).message.toUTF8());
        return;
    }
    // A name that is no installed cabinet leaves the slot without one. Every program names its
    // cabinets: the slot is offered its set only when it changes, since an offer prepares the
    // responses at the running rate (a tenth of a second at 48 kHz).
    if (set == cabinetSlotSets[static_cast<size_t>(slot)])
        return;
    cabinetSlotSets[static_cast<size_t>(slot)] = set;
    rig->setCabinetIRHandler(slot, set);
}

void RigvaleProfilerAudioProcessor::sessionMetadataChanged(const String& key, const Variant& value)
{
    const auto& k = RigvaleProcessorKeys::get();
    double number = 0.0;
    if (key == k.inputLevel)
    {
        if (numberOf(value, number))
            signalPath->inputGain.store(2.0f * std::pow(10.0f, (-24.0f + 48.0f * static_cast<float>(number)) * 0.05f),
                                        std::memory_order_relaxed);
    }
    else if (key == k.tunerMute)
    {
        if (value.isBool())
            tuner->setParameter(parameterIndex(*tuner, "Mute"), value.getBool() ? 1.0f : 0.0f);
    }
    else if (key == k.tunerFrequency)
    {
        if (numberOf(value, number))
            tuner->setParameterReal(parameterIndex(*tuner, "CalibrationFrequency"), static_cast<float>(number));
    }
    else if (key == k.tunerSensitivity)
    {
        if (numberOf(value, number))
            tuner->setParameter(parameterIndex(*tuner, "Sensitivity"), static_cast<float>(number));
    }
    else if (key == k.guiTheme)
    {
        // The look takes the theme once it is made (with the first editor, which reads the
        // session's theme then).
        RigvaleLookAndFeel* look = RigvaleLookAndFeel::getInstanceIfMade();
        if (look == nullptr)
            return;
        look->setTheme(themeName(value));
        if (auto* editor = getActiveEditor(); editor != nullptr && juce::MessageManager::existsAndIsCurrentThread())
        {
            // The views that chose their pictures and colours by the theme choose them again.
            if (auto* rigEditor = dynamic_cast<RigvaleProfilerAudioProcessorEditor*>(editor))
                rigEditor->applyTheme();
            editor->repaint();
        }
    }
    else if (key == k.profile && value.isString())
    {
        // The pack preset the session last loaded, again; text that is no preset changes nothing.
        Variant json;
        if (!JSON::parse(value.getString(), json).ok || !json.isObject())
            return;
        Program preset = RigvaleProfilesManager::getInstance().getDefaultProgram();
        if (preset.fromJson(json, nullptr).ok)
            packPresets->loadPackPreset(preset, false, true);
    }
}

void RigvaleProfilerAudioProcessor::performGlobalAction(const MidiBinding& binding)
{
    AudioApplication::performGlobalAction(binding);
    // Standing alone there is no host tempo: taps set the program's. The time is the tap's.
    if (binding.target == TapTempo && wrapperType == wrapperType_Standalone)
        postTapTempoJob(currentTimeMillis());
}

void RigvaleProfilerAudioProcessor::globalActionJob(int32_t target, const Variant& data)
{
    AudioApplication::globalActionJob(target, data);
    if (target == TunerShowHide)
        toggleTunerView();
}

bool RigvaleProfilerAudioProcessor::syncEditorPageIndex()
{
    auto* views = dynamic_cast<RigvaleEditorViews*>(getActiveEditor());
    if (views == nullptr)
        return false;
    if (views->getCurrentView() != RigvaleEditorViews::tunerView)
        editorPageIndex = views->getCurrentView();
    return true;
}

void RigvaleProfilerAudioProcessor::toggleTunerView()
{
    if (!syncEditorPageIndex())
        return;
    auto* views = dynamic_cast<RigvaleEditorViews*>(getActiveEditor());
    views->setCurrentView(views->getCurrentView() == RigvaleEditorViews::tunerView ? editorPageIndex : RigvaleEditorViews::tunerView);
}

void RigvaleProfilerAudioProcessor::resetUnits() { signalPath->reset(); }

void RigvaleProfilerAudioProcessor::sampleRateChanged(float sampleRate)
{
    // A rate outside the range is refused: preparing for it would convert every cabinet response
    // for minutes, and the units are not built for it.
    const bool supported = RigvaleHostSampleRates::isSupported(sampleRate);
    rateSupported.store(supported, std::memory_order_release);
    if (!supported)
    {
        preparedRate = 0.0f;
        std::fprintf(stderr, "The rig runs at %.0f to %.0f Hz, not at %.0f Hz: it stays silent\n", RigvaleHostSampleRates::lowest,
                     RigvaleHostSampleRates::highest, static_cast<double>(sampleRate));
        return;
    }
    signalPath->setSampleRate(sampleRate);
    suspension.setSampleRate(sampleRate);
    preparedRate = sampleRate;
    playedSincePrepared.store(false, std::memory_order_release);
    // The rig's oversampling delays the signal by a rate-dependent amount; no other unit does. The
    // host hears of it here, before the first block at the new rate.
    setLatencySamples(static_cast<int>(std::lround(rig->getLatency())));
}

void RigvaleProfilerAudioProcessor::blockSizeChanged(int maximumBlockSize) { signalPath->setBlockSize(maximumBlockSize); }

void RigvaleProfilerAudioProcessor::processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    if (!ready.load(std::memory_order_acquire) || !rateSupported.load(std::memory_order_acquire))
    {
        buffer.clear();
        return;
    }

    processMidiMessages(midi);
    if (!playedSincePrepared.load(std::memory_order_relaxed))
        playedSincePrepared.store(true, std::memory_order_release);

    // While the rig is rebuilt (a pack preset) the block plays the old rig fading out, then
    // silence, and the new rig fades in.
    const RigvaleProcessingSuspension::Block stage = suspension.beginBlock();
    struct BlockEnd
    {
        RigvaleProcessingSuspension& suspension;
        ~BlockEnd() { suspension.endBlock(); }
    } blockEnd{ suspension };
    if (stage == RigvaleProcessingSuspension::Block::silence)
    {
        buffer.clear();
        return;
    }

    // The host's tempo drives the delays while they follow it.
    if (wrapperType != wrapperType_Standalone && getPlayHead() != nullptr && getHostParameterValue(hp::delayBpmSync) >= 0.5f)
        signalPath->setDelayTempo(updatePlayHead().bpm);

    router->serveResetRequests();

    const int outputs = std::min(getTotalNumOutputChannels(), buffer.getNumChannels());
    if (outputs < 1 || n < 1)
        return;
    float* channels[2] = { buffer.getWritePointer(0), outputs >= 2 ? buffer.getWritePointer(1) : nullptr };
    // A mono track's insert (one input, two outputs) feeds its guitar to both of the rig's
    // inputs: a stereo routing would otherwise play it on the left output only.
    if (outputs >= 2 && getTotalNumInputChannels() == 1)
        std::memcpy(channels[1], channels[0], static_cast<size_t>(n) * sizeof(float));
    if (signalPath->process(channels, outputs, n, router->getOutputGain()))
        resetProcessing();
    if (stage == RigvaleProcessingSuspension::Block::fadeOut || stage == RigvaleProcessingSuspension::Block::fadeIn)
        suspension.fade(channels, std::min(outputs, 2), n);
}

Result RigvaleProfilerAudioProcessor::migrateProgram(Program& program)
{
    const int32_t current = getDescriptor()->getVersionNumber();
    if (program.version == current)
        return Result(true, "OK");
    auto convert = [&program](int index, float (*law)(float)) {
        if (program.isValidIndex(index))
            program.setValue(index, law(program.getParameter(index).value));
    };
    // Thresholds in the old four-digit numbering (1.1.0, 1.4.0, 1.6.2).
    if (program.version < 1100)
        convert(hp::unused, linearToDecibelScale);
    if (program.version < 1400)
        convert(97, [](float d) { return 9.0f * d / (8.0f * d + 1.0f); });
    if (program.version < 1620)
        convert(hp::outputLevel, linearToDecibelScale);
    program.storeAsDefaults();
    program.version = current;
    return Result(true, "OK");
}

Result RigvaleProfilerAudioProcessor::migrateBank(ProgramBank& bank)
{
    for (int i = 0; i < bank.getProgramCount(); ++i)
        migrateProgram(*bank.getProgram(i));
    return Result(true, "OK");
}
