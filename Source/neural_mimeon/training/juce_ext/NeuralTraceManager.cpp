#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"

#include "Source/neural_mimeon/training/CaptureLevels.h"
#include "Source/neural_mimeon/training/TraceProgram.h"
#include "Source/neural_mimeon/training/TrainingNames.h"
#include "Source/neural_mimeon/training/UserTraceBanks.h"

#include "framework/application/PluginProperties.h"
#include "framework/core/juce_ext/JuceString.h"

#include <cmath>

using namespace Ostrum;
namespace tv = Ostrum::TraceVocabulary;

namespace
{
String text(const char* s) { return String::fromUTF8(s); }
String ostrumText(const juce::String& s) { return String::fromUTF8(s.toRawUTF8()); }

const String& defaultBankName()
{
    static const String name = text("Default");
    return name;
}

/** A path that names an existing file (not a folder). */
bool isExistingFile(const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile();
}

/** The segment length of the training at a rate: 8192 samples at 48 kHz, in proportion. */
uint64_t segmentLengthAt(int32_t rate) { return static_cast<uint64_t>(std::max(0.0, std::trunc(rate / 48000.0 * 8192.0))); }

void showMessageBox(juce::Component* parent, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message, {}, parent);
}
} // namespace

NeuralTraceManager::NeuralTraceManager(const juce::String& tracesFolder, const juce::String& extension, const juce::String& testTonePath,
                                       ParameterRelay parameterRelay, PropertyCallback propertyCallback,
                                       std::unique_ptr<CaptureTraining> training, SignedInRunner signedIn)
    : currentTrace(makeDefaultTraceProgram())
    , referenceFilePath(testTonePath)
    , trainingWrapper(training != nullptr ? std::move(training) : std::make_unique<UnavailableCaptureTraining>())
    , descriptor(&PluginProperties::getInstance())
    , defaultTraceProgram(makeDefaultTraceProgram())
    , traceBanks(makeDefaultTraceBanks(defaultTraceProgram, descriptor))
    , userTracesFolder(ostrumText(tracesFolder))
    , traceExtension(ostrumText(extension))
    , relay(std::move(parameterRelay))
    , property(std::move(propertyCallback))
    , runSignedIn(std::move(signedIn))
    , showAlert(showMessageBox)
    , self(std::make_shared<NeuralTraceManager*>(this))
{
    currentTrace.setName(text(""));
    currentTrace.storeAsDefaults();
    resetCurrentTrace();
}

NeuralTraceManager::~NeuralTraceManager()
{
    // A result posted by the scan finds the token gone and is dropped.
    if (scanThread.joinable())
        scanThread.join();
    self.reset();
}

// ---- user traces --------------------------------------------------------------------------------

void NeuralTraceManager::registerUserTraces()
{
    if (registered)
        return;
    installUserTraces(
        scanUserTraceFolders(userTracesFolder, text(".") + traceExtension, defaultBankName(), defaultTraceProgram, descriptor));
}

void NeuralTraceManager::registerUserTracesInBackground(std::function<void()> finished)
{
    if (registered)
    {
        if (finished)
            finished();
        return;
    }
    waitingForScan.push_back(std::move(finished));
    if (waitingForScan.size() > 1)
        return; // a scan is running; its end serves this call too

    if (scanThread.joinable())
        scanThread.join(); // an earlier scan whose result came after a registration here
    // The thread reads only its own copies; the bank set it makes is handed over whole.
    scanThread = std::thread([folder = userTracesFolder, extension = text(".") + traceExtension, trace = defaultTraceProgram,
                              descriptor = descriptor, owner = std::weak_ptr<NeuralTraceManager*>(self)] {
        auto banks =
            std::make_shared<std::unique_ptr<ProgramStore>>(scanUserTraceFolders(folder, extension, defaultBankName(), trace, descriptor));
        juce::MessageManager::callAsync([owner, banks] {
            const std::shared_ptr<NeuralTraceManager*> manager = owner.lock();
            if (manager == nullptr)
                return;
            NeuralTraceManager& m = **manager;
            m.scanThread.join();
            if (!m.registered)
                m.installUserTraces(std::move(*banks));
            std::vector<std::function<void()>> waiting;
            waiting.swap(m.waitingForScan);
            for (auto& call : waiting)
                if (call)
                    call();
        });
    });
}

void NeuralTraceManager::installUserTraces(std::unique_ptr<ProgramStore> banks)
{
    // The new set moves into the store the views already hold: the sharing page's and the
    // wizard's managers and the browsers keep a pointer to the set, which must stay valid; the
    // trees they show are made again when the generation moves on.
    Ostrum::ProgramBankAggregator& kept = traceBanks->getBanks();
    Ostrum::ProgramBankAggregator& scanned = banks->getBanks();
    kept.banks = std::move(scanned.banks);
    kept.defaultBankIndex = scanned.defaultBankIndex;
    registered = true;
    ++banksGeneration;
}

juce::StringArray NeuralTraceManager::getUserTraceFolderNames() const
{
    juce::StringArray names;
    const ProgramBankAggregator& banks = getTraceBanks();
    for (int i = 0; i < banks.banks.getCount(); ++i)
        if (!(banks.banks[i].name == defaultBankName()))
            names.add(juce_ext::toJuceString(banks.banks[i].name));
    names.sortNatural();
    return names;
}

// ---- the current trace --------------------------------------------------------------------------

void NeuralTraceManager::resetCurrentTrace()
{
    currentTrace = defaultTraceProgram;
    currentTrace.setName(text(""));
    currentTrace.bank = text("");
    processedFilePath.clear();
    saveFolderName.clear();
    saveTraceName.clear();
    trainedModel.clear();
    backend = static_cast<int32_t>(TrainingBackend::graphicsCard);
    tracingMode = 0;
    sampleRate = 48000;
    levelsAccepted = false;
    levelMessage.clear();
    levelStatus = CaptureLevelReport::levelsGood;
    configIndex = standardConfigIndex;
    trainingWrapper->forgetRun();
    previewEnabled = true;
    applyTraceMetadata();
}

void NeuralTraceManager::applyTraceMetadata()
{
    if (relay)
        for (int32_t i = 0; i < currentTrace.getParameterCount(); ++i)
            relay(i, currentTrace.getParameter(i).value);
    if (property)
        for (int key = 0; key < tv::traceKeyCount; ++key)
        {
            const String& k = tv::traceKey(static_cast<tv::TraceKey>(key));
            property(k, currentTrace.metadataValue(k));
        }
}

void NeuralTraceManager::setTraceParameter(int32_t index, float value)
{
    if (!currentTrace.isValidIndex(index))
        return;
    currentTrace.setValue(index, value);
    if (relay)
        relay(index, value);
}

void NeuralTraceManager::setTraceMetadata(const String& key, const Variant& value)
{
    currentTrace.setMetadataValue(key, value);
    if (property)
        property(key, value);
}

void NeuralTraceManager::setTrainedModel(nlohmann::json model)
{
    trainedModel.swap(model);
    if (property)
    {
        // A model from outside may carry text that is not UTF-8: it is replaced rather than
        // thrown at the caller.
        const std::string json =
            trainedModel.is_null() ? std::string() : trainedModel.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        property(tv::traceKey(tv::traceDataKey), Variant::fromUTF8(json.c_str()));
    }
    const String& compensation = tv::traceKey(tv::compensationSpectrumKey);
    currentTrace.setMetadataValue(compensation, Variant::fromUTF8(""));
    if (property)
        property(compensation, Variant::fromUTF8(""));
}

void NeuralTraceManager::setTraceType() { settleTraceType(currentTrace); }

const tv::TonestackModelEntry& NeuralTraceManager::getTonestackModel(const Program& trace)
{
    return tv::findTonestackModelEntry(trace.metadataValue(tv::traceKey(tv::tonestackModelKey)).toString());
}

std::optional<juce::String> NeuralTraceManager::decryptTraceData(const juce::MemoryBlock& bytes)
{
    const juce::String text = bytes.toString();
    if (!isTraceFileText(ostrumText(text)))
        return std::nullopt;
    return text;
}

// ---- level check and training -------------------------------------------------------------------

void NeuralTraceManager::checkTracingLevels()
{
    levelsAccepted = false;
    if (!isExistingFile(referenceFilePath) || !isExistingFile(processedFilePath))
        return;
    // The check reads the files itself: the session of a running training stays as it is.
    const std::unique_ptr<CaptureData> data =
        check_capture_levels(referenceFilePath.toStdString(), processedFilePath.toStdString(), segmentLengthAt(sampleRate), sampleRate);
    const CaptureLevelReport& report = data->report;
    levelsAccepted = report.ok;
    levelMessage = juce::String::fromUTF8(report.message.c_str());
    levelStatus = report.advice;
    // The number's text in the "C" locale, six decimals ("0" for no headroom at all).
    currentTrace.setMetadataValue(tv::traceKey(tv::processedMimeonAudioFileHeadroomDbKey),
                                  Variant::fromString(Variant::fromDouble(report.headroom).toString()));
}

void NeuralTraceManager::startTracing(juce::Component* parent)
{
    if (!isExistingFile(processedFilePath))
    {
        alert(parent, "Please load a processed audio file");
        return;
    }
    setTrainedModel(nlohmann::json());

    CaptureTrainingRequest request;
    request.referencePath = referenceFilePath.toStdString();
    request.processedPath = processedFilePath.toStdString();
    request.sampleRate = sampleRate;
    request.configurationName = predefinedConfigName(configIndex);
    request.backendMode = backend;
    request.stoppingScenario = tracingMode == 1 ? stoppingScenarioAlways170 : stoppingScenarioAlways50;

    if (backend != static_cast<int32_t>(TrainingBackend::cloud))
    {
        startTraining(parent, request);
        return;
    }
    // The service trains with one scenario only, whatever the training mode.
    request.stoppingScenario = stoppingScenarioCloud;
    if (!runSignedIn)
    {
        alert(parent, "Cloud training needs the sharing service, which is not available");
        return;
    }
    juce::Component::SafePointer<juce::Component> safeParent(parent);
    runSignedIn(parent, [owner = std::weak_ptr<NeuralTraceManager*>(self), safeParent, request] {
        if (const std::shared_ptr<NeuralTraceManager*> manager = owner.lock())
            (*manager)->startTraining(safeParent.getComponent(), request);
    });
}

void NeuralTraceManager::startTraining(juce::Component* parent, const CaptureTrainingRequest& request) const
{
    CaptureTrainingRequest run = request;
    // What the run says later goes over the same component while the manager exists; once that
    // component (the editor) is closed, nobody is there to read it.
    run.tellUser = [owner = std::weak_ptr<NeuralTraceManager*>(self), safeParent = juce::Component::SafePointer<juce::Component>(parent),
                    hadParent = parent != nullptr](const std::string& message) {
        const std::shared_ptr<NeuralTraceManager*> manager = owner.lock();
        if (manager != nullptr && (!hadParent || safeParent != nullptr))
            (*manager)->alert(safeParent.getComponent(), juce::String::fromUTF8(message.c_str()));
    };
    const std::string error = trainingWrapper->start(run);
    if (!error.empty())
        alert(parent, juce::String::fromUTF8(error.c_str()));
}

void NeuralTraceManager::alert(juce::Component* parent, const juce::String& message) const
{
    if (showAlert)
        showAlert(parent, "Error", message);
}
