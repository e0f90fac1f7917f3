/*
 * Sets up a real trace manager over a temporary folder and a real training orchestration, with
 * callbacks that write preview changes to a text log. Tests then read or change the current trace
 * through the manager.
 */
#include "tests/ui/harness/CaptureBench.h"

#include "framework/core/juce_ext/JuceString.h"

namespace UiHarness
{

CaptureBench::CaptureBench()
{
    // The temporary file object only picks a path; the folder itself has to be made.
    tracesFolder.getFile().createDirectory();
    auto run = std::make_unique<Ostrum::TrainingOrchestration>(
        nullptr, [](std::function<void()> call) { juce::MessageManager::callAsync(std::move(call)); }, [](bool) {});
    // Taken before ownership moves to the manager, so the pointer is valid only as long as the
    // manager is.
    training = run.get();
    manager = std::make_unique<NeuralTraceManager>(
        tracesFolder.getFile().getFullPathName(), "kvntrc", fixture("reference.wav").getFullPathName(),
        [this](int32_t index, float value) { preview.push_back("P" + std::to_string(index) + "=" + std::to_string(value)); },
        [this](const Ostrum::String& key, const Ostrum::Variant& value) {
            preview.push_back(Ostrum::juce_ext::toJuceString(key).toStdString() + "="
                              + Ostrum::juce_ext::toJuceString(value.toString()).toStdString());
        },
        std::move(run), NeuralTraceManager::SignedInRunner{});
    manager->setAlertPresenter([](juce::Component*, const juce::String&, const juce::String&) {});
    manager->resetCurrentTrace();
    // Drops whatever the setup logged, so a test starts with an empty log.
    preview.clear();
}

CaptureBench::~CaptureBench() { tracesFolder.getFile().deleteRecursively(); }

juce::File CaptureBench::fixture(const juce::String& name) { return juce::File(RIGVALE_CAPTURE_FIXTURES).getChildFile(name); }

juce::String CaptureBench::metadata(const char* key) const
{
    return Ostrum::juce_ext::toJuceString(manager->currentTrace.metadataValue(Ostrum::String::fromUTF8(key)).toString());
}

void CaptureBench::setMetadata(const char* key, const char* value)
{
    manager->currentTrace.setMetadataValue(Ostrum::String::fromUTF8(key), Ostrum::Variant::fromUTF8(value));
}

void CaptureBench::importRecording(const juce::String& fixtureName)
{
    // The old run and model go first, so that nothing from the previous recording is left beside
    // the new one.
    manager->trainingWrapper->forgetRun();
    manager->setTrainedModel({});
    manager->processedFilePath = fixture(fixtureName).getFullPathName();
    manager->checkTracingLevels();
}

} // namespace UiHarness
