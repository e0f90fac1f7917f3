// One capture through the plug-in's own editor on a display, from the welcome page to a saved
// trace that plays: the device is the project's own rig, rendered offline from the installed
// test tone; the training is a real run of the smallest network for the fewest epochs the
// wizard offers, on the processor; the match is the preview player's. Every page is written as
// a picture (capture-run/*.png beside the test) to be looked at.
#include "Source/neural/NamModelSlot.h"
#include "Source/neural/NeuralTracePlayer.h"
#include "Source/neural_mimeon/training/juce_ext/GlobalTrainingWrapper.h"
#include "Source/processor/chain/ChainVocabulary.h"
#include "Source/processor/juce_ext/ProcessorEditorHost.h"
#include "Source/ui/browsers/juce_ext/NeuralTraceBrowserComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSaveComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSetupComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageTracingComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageWelcomeComponent.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"
#include "tests/ui/desktop/XTestKeyboard.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/CaptureWizardBench.h"
#include "tests/ui/harness/FakeDesktopServices.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/Snapshots.h"

#include "framework/application/PluginProperties.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

using Wizard = NeuralMimeonComponent;
using namespace std::chrono_literals;

// The bound of each wait for what the wizard does after a step (reading the recording, ending the
// training, matching, saving): generous, because the whole test suite runs beside this test; a
// wait still returns as soon as its condition holds.
constexpr auto patient = 60s;

namespace
{
juce::AudioBuffer<float> readMono(const juce::File& file, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer(1, static_cast<int>(reader->lengthInSamples));
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, false);
    return buffer;
}

/** The first channel of x played through a fresh rig processor at its default program. */
juce::AudioBuffer<float> throughTheRig(RigvaleProfilerAudioProcessor& rig, const juce::AudioBuffer<float>& x, double rate)
{
    constexpr int block = 512;
    rig.setPlayConfigDetails(2, 2, rate, block);
    rig.prepareToPlay(rate, block);
    juce::AudioBuffer<float> y(1, x.getNumSamples()), io(2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < x.getNumSamples(); start += block)
    {
        const int n = std::min(block, x.getNumSamples() - start);
        io.setSize(2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            io.copyFrom(c, 0, x, 0, start, n);
        rig.processBlock(io, midi);
        y.copyFrom(0, start, io, 0, 0, n);
    }
    rig.releaseResources();
    return y;
}

void writeWav(const juce::AudioBuffer<float>& x, double rate, const juce::File& target);

/** The device's recording of the test tone: the rig's output brought to a peak of 0.5, as a
    recording level would, written as 32-bit float. */
juce::File recordDevice(const juce::File& tone, const juce::File& target)
{
    double rate = 0.0;
    const juce::AudioBuffer<float> x = readMono(tone, rate);
    RigvaleProfilerAudioProcessor device;
    juce::AudioBuffer<float> y = throughTheRig(device, x, rate);
    const float peak = y.getMagnitude(0, 0, y.getNumSamples());
    if (peak > 0.0f)
        y.applyGain(0.5f / peak);
    writeWav(y, rate, target);
    return target;
}

juce::String md5sum(const juce::File& file)
{
    juce::ChildProcess md5;
    if (!md5.start(juce::StringArray{ "md5sum", file.getFullPathName() }))
        return {};
    return md5.readAllProcessOutput().upToFirstOccurrenceOf(" ", false, false);
}

double rmsDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double sum = 0.0;
    for (int i = 0; i < a.getNumSamples(); ++i)
        sum += std::pow(static_cast<double>(a.getSample(0, i) - b.getSample(0, i)), 2.0);
    return std::sqrt(sum / a.getNumSamples());
}

std::vector<double> samplesOf(const juce::AudioBuffer<float>& x)
{
    std::vector<double> v(static_cast<std::size_t>(x.getNumSamples()));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = x.getSample(0, static_cast<int>(i));
    return v;
}

double rmsOf(const std::vector<double>& x)
{
    double sum = 0.0;
    for (double v : x)
        sum += v * v;
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

constexpr int offlineBlock = 512;

/** x through a mono processor (a model slot, a player) in place, block by block. */
template <typename Mono>
std::vector<double> inOfflineBlocks(Mono& mono, const juce::AudioBuffer<float>& x)
{
    std::vector<double> y = samplesOf(x);
    for (std::size_t i = 0; i < y.size(); i += offlineBlock)
        mono.processMono(y.data() + i, y.data() + i, static_cast<int>(std::min<std::size_t>(offlineBlock, y.size() - i)));
    return y;
}

/** x through the trained model alone, at unity gain and without a gate. */
std::vector<double> throughTheModel(const nlohmann::json& model, const juce::AudioBuffer<float>& x, double rate)
{
    Ostrum::NamModelSlot slot;
    slot.setHostSampleRate(rate);
    slot.setMaximumBlockSize(offlineBlock);
    slot.setGateOn(false);
    slot.loadModelText(model.dump());
    return inOfflineBlocks(slot, x);
}

/** x through a fresh player that holds the trace keys of the given player. */
std::vector<double> throughAPlayerOf(const Ostrum::NeuralTracePlayer& source, const juce::AudioBuffer<float>& x, double rate)
{
    Ostrum::NeuralTracePlayer player(Ostrum::String::fromUTF8("Level Check"), static_cast<float>(rate));
    player.setBlockSize(offlineBlock);
    for (const char* key : { "TraceType", "TonestackModel", "NamModelData", "CompensationSpectrum" })
        player.setMetadata(Ostrum::String::fromUTF8(key), source.getMetadata(Ostrum::String::fromUTF8(key)));
    return inOfflineBlocks(player, x);
}

/** Writes the first seconds of x as a 32-bit float WAV file. */
void writeWav(const juce::AudioBuffer<float>& x, double rate, const juce::File& target)
{
    target.deleteFile();
    target.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(target.createOutputStream().release(), rate, 1, 32, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer(x, 0, x.getNumSamples());
}

/** An installation of the product's data whose test tone is the installed tone's first seconds
    (enough for the level check, which needs more than 9 s after alignment): the training of
    the capture then takes seconds per run rather than minutes. The other files are the
    installed ones. Made before the product first asks where its data is. */
struct ShortToneInstallation
{
    static constexpr double toneSeconds = 12.0;

    ShortToneInstallation()
    {
        const juce::File installed = juce::File(juce::SystemStats::getEnvironmentVariable("RIGVALE_DATA_DIR", {}))
                                         .getChildFile("Korvane")
                                         .getChildFile("Rigvale Sola");
        const juce::File product = root.getFile().getChildFile("Korvane").getChildFile("Rigvale Sola");
        product.getChildFile("Audio").createDirectory();
        installed.getChildFile("Resources").createSymbolicLink(product.getChildFile("Resources"), true);
        installed.getChildFile("Audio")
            .getChildFile("WhiteNoise.wav")
            .createSymbolicLink(product.getChildFile("Audio").getChildFile("WhiteNoise.wav"), true);
        double rate = 0.0;
        juce::AudioBuffer<float> tone = readMono(installed.getChildFile("Audio").getChildFile("MimeonTone.wav"), rate);
        tone.setSize(1, static_cast<int>(toneSeconds * rate), true, false, false);
        writeWav(tone, rate, product.getChildFile("Audio").getChildFile("MimeonTone.wav"));
        setenv("RIGVALE_DATA_DIR", root.getFile().getFullPathName().toRawUTF8(), 1);
    }
    ~ShortToneInstallation() { root.getFile().deleteRecursively(); }

    juce::TemporaryFile root;
};

/** The plug-in's editor in a window of the display. */
struct Window
{
    explicit Window(RigvaleProfilerAudioProcessor& p) : processor(p)
    {
        editor.reset(dynamic_cast<RigvaleProfilerAudioProcessorEditor*>(processor.createEditorIfNeeded()));
        editor->addToDesktop(0);
        editor->setVisible(true);
        editor->toFront(true);
    }
    ~Window() { editor.reset(); }

    Wizard& wizard() { return dynamic_cast<Wizard&>(editor->getCaptureWizard()); }

    void shoot(const juce::String& name)
    {
        // A few ticks so that every view has refreshed what it shows.
        UiHarness::pumpFor(150ms);
        UiHarness::writePng(UiHarness::snapshot(*editor),
                            juce::File::getCurrentWorkingDirectory().getChildFile("capture-run").getChildFile(name + ".png"));
    }

    RigvaleProfilerAudioProcessor& processor;
    std::unique_ptr<RigvaleProfilerAudioProcessorEditor> editor;
};

/** The trace browser over the processor's user traces (the editor's own when it has one). */
class ProcessorTraces : public UiHarness::FakeBrowserHost
{
public:
    explicit ProcessorTraces(NeuralTraceManager& m) : FakeBrowserHost(none), manager(m) {}
    const Ostrum::ProgramBankAggregator& getUserTraceBanks() override { return manager.getTraceBanks(); }

private:
    UiHarness::TraceLibrary none{};
    NeuralTraceManager& manager;
};

bool listsTrace(NeuralTraceBrowserComponent& browser, const juce::String& folder, const juce::String& name)
{
    browser.rebuildTraceData();
    return browser.getRows().findShownTrace(folder, name) >= 0;
}

/** The editor's trace browser when it has a real one. */
NeuralTraceBrowserComponent* findTraceBrowser(juce::Component& root)
{
    if (auto* found = dynamic_cast<NeuralTraceBrowserComponent*>(&root))
        return found;
    for (juce::Component* child : root.getChildren())
        if (auto* found = findTraceBrowser(*child))
            return found;
    return nullptr;
}
} // namespace

TEST(CaptureEndToEnd, ACaptureFromTheWelcomePageToASavedTraceThatPlays)
{
    const auto started = std::chrono::steady_clock::now();
    ShortToneInstallation installation;
    UiHarness::FakeDesktopServices::Installed desktop;
    const juce::File tone = PluginProperties::getMimeonToneFile();
    ASSERT_TRUE(tone.existsAsFile());
    ASSERT_TRUE(tone.isAChildOf(installation.root.getFile())) << "the product asked for its data too early";
    const juce::File recording = recordDevice(tone, installation.root.getFile().getChildFile("device-take.wav"));
    ASSERT_TRUE(recording.existsAsFile());

    RigvaleProfilerAudioProcessor processor;
    NeuralTraceManager& manager = processor.getTraceManager();
    auto window = std::make_unique<Window>(processor);
    Wizard* wizard = &window->wizard();
    const auto forward = [&](int page) {
        wizard->getForwardButton().triggerClick();
        return UiHarness::pumpUntil([&] { return wizard->getCurrentPageIndex() == page && !wizard->isMatchRunning(); }, 60s);
    };
    wizard->setVisible(true);

    // Welcome: the amplifier type.
    auto& welcome = dynamic_cast<NeuralMimeonPageWelcomeComponent&>(wizard->getPage(0));
    welcome.getTypeButton(0).triggerClick();
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return wizard->getForwardButton().isEnabled(); }, patient));
    EXPECT_FALSE(wizard->getBackButton().isEnabled());
    window->shoot("1-welcome");
    ASSERT_TRUE(forward(1));

    // Setup: the device's recording imported and its levels accepted.
    auto& setup = dynamic_cast<NeuralMimeonPageSetupComponent&>(wizard->getPage(1));
    setup.getImportButton().triggerClick();
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !desktop.fake.choosers().empty(); }, patient));
    desktop.fake.answerChooser({ recording });
    ASSERT_TRUE(manager.levelsAccepted) << manager.levelMessage;
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return wizard->getForwardButton().isEnabled(); }, patient));
    window->shoot("2-setup");
    ASSERT_TRUE(forward(2));

    // Tracing: the smallest network, the default (shortest) mode, on the processor.
    auto& tracing = dynamic_cast<NeuralMimeonPageTracingComponent&>(wizard->getPage(2));
    manager.configIndex = 0;
    tracing.getBackendBox().setSelectedId(1, juce::sendNotificationSync); // "CPU"
    ASSERT_EQ(manager.backend, 0);
    ASSERT_EQ(manager.tracingMode, 0);
    tracing.getStartButton().triggerClick();
    Ostrum::TrainingJobState& state = dynamic_cast<GlobalTrainingWrapper&>(*manager.trainingWrapper).getOrchestration().getState();
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return state.busy.load() && state.progress.load() > 0.0; }, 240s));
    // While it runs the editor is blocked and the wizard cannot be left.
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return wizard->isCurrentlyModal(); }, patient));
    for (juce::Button* b : std::initializer_list<juce::Button*>{ &wizard->getBackButton(), &wizard->getForwardButton(),
                                                                 &wizard->getRestartButton(), &wizard->getCloseButton() })
        EXPECT_FALSE(b->isEnabled()) << b->getName();
    window->shoot("3-tracing-running");
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !state.busy.load(); }, 240s)) << state.progress.load();
    std::printf("training done after %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    ASSERT_TRUE(state.success.load()) << state.getStatusText();
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !wizard->isCurrentlyModal() && wizard->getForwardButton().isEnabled(); }, patient));
    window->shoot("3-tracing-finished");
    const nlohmann::json result = state.getResult();

    // The match, then the settings page.
    ASSERT_TRUE(forward(3));
    EXPECT_TRUE(desktop.fake.dialogs().empty()) << desktop.fake.dialogs().front().message();
    EXPECT_EQ(manager.trainedModel, result);
    EXPECT_FALSE(
        processor.getTraceManager().currentTrace.metadataValue(Ostrum::String::fromUTF8("CompensationSpectrum")).toString().isEmpty());
    window->shoot("4-settings");

    // The window closed on the settings page opens there again.
    window.reset();
    UiHarness::dispatchPendingMessages();
    window = std::make_unique<Window>(processor);
    wizard = &window->wizard();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->getCurrentPageIndex(), Wizard::settingsPage);
    ASSERT_TRUE(forward(4));

    // Save: the name, a new folder and the description.
    using Save = NeuralMimeonPageSaveComponent;
    auto& save = dynamic_cast<Save&>(wizard->getPage(4));
    save.getField(Save::nameField).setText("Device Crunch");
    save.commitField(Save::nameField);
    save.getBox(Save::folderBox).setSelectedId(Save::createNewFolderId, juce::sendNotificationSync);
    save.getField(Save::newFolderField).setText("Captures");
    save.commitField(Save::newFolderField);
    save.getBox(Save::instrumentBox).setSelectedItemIndex(0, juce::sendNotificationSync);
    save.getBox(Save::gainTypeBox).setSelectedItemIndex(2, juce::sendNotificationSync);
    EXPECT_TRUE(UiHarness::pumpUntil([&] { return wizard->getForwardButton().getButtonText() == "Save"; }, patient));
    window->shoot("5-save");
    const std::string modelText = manager.trainedModel.dump();
    wizard->getForwardButton().triggerClick();
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !wizard->isVisible(); }, patient));
    EXPECT_TRUE(desktop.fake.dialogs().empty()) << desktop.fake.dialogs().front().message();

    // The trace file: the model as compact JSON in Base64, the checksums of the two files.
    const juce::File file = PluginProperties::getUserTracesFolder().getChildFile("Captures").getChildFile("Device Crunch.kvntrc");
    ASSERT_TRUE(file.existsAsFile());
    const UiHarness::SavedTrace saved = UiHarness::readSavedTrace(file);
    const nlohmann::json& meta = saved.metadata;
    EXPECT_EQ(saved.model, modelText);
    EXPECT_EQ(nlohmann::json::parse(saved.model), result);
    EXPECT_EQ(juce::String(meta["UnprocessedMimeonAudioFileChecksum"].get<std::string>()), md5sum(tone));
    EXPECT_EQ(juce::String(meta["ProcessedMimeonAudioFileChecksum"].get<std::string>()), md5sum(recording));
    EXPECT_EQ(juce::String(meta["ProcessedMimeonAudioFilePath"].get<std::string>()), recording.getFullPathName());

    // The wizard is back on the welcome page of a fresh capture.
    EXPECT_EQ(wizard->getCurrentPageIndex(), Wizard::welcomePage);
    EXPECT_TRUE(manager.trainedModel.empty());
    wizard->setVisible(true);
    window->shoot("6-after-save");

    // The trace browser lists the trace.
    if (NeuralTraceBrowserComponent* shown = findTraceBrowser(*window->editor))
    {
        EXPECT_TRUE(listsTrace(*shown, "Captures", "Device Crunch"));
    }
    ProcessorTraces browserHost(manager);
    auto panel = std::make_unique<UiHarness::FakeFilterPanel>();
    panel->setSize(980, 146);
    NeuralTraceBrowserComponent browser(processor, browserHost, std::move(panel));
    EXPECT_TRUE(listsTrace(browser, "Captures", "Device Crunch"));

    // Escape hides the wizard, as its close button does.
    window->editor->grabKeyboardFocus();
    ASSERT_TRUE(UiHarness::tapKey("Escape"));
    EXPECT_TRUE(UiHarness::pumpUntil([&] { return !wizard->isVisible(); }, patient));

    // Loading the trace into the amplifier slot plays the guitar through the trained model.
    // The hidden wizard's preview has ended at the editor's next tick.
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !processor.getSignalPath().previewPlayerActive.load(); }, patient));
    double rate = 0.0;
    const juce::AudioBuffer<float> whole = readMono(tone, rate);
    juce::AudioBuffer<float> take(1, static_cast<int>(2 * rate));
    take.copyFrom(0, 0, whole, 0, static_cast<int>(3 * rate), take.getNumSamples()); // a loud part of the tone
    const juce::AudioBuffer<float> before = throughTheRig(processor, take, rate);
    window->editor->loadTraceAndShowView(Ostrum::String::fromUTF8("Captures"), Ostrum::String::fromUTF8("Device Crunch"), 4);
    UiHarness::pumpFor(300ms);
    EXPECT_EQ(processor.getEditorHost().getAmpTraceUuid().toJuceString(), juce::String(meta["TraceUuid"].get<std::string>()));
    // The rig's amplifier player holds the trained model, and the guitar now sounds through it.
    const Ostrum::Variant& model = processor.getRig().getMetadata(Ostrum::ChainVocabulary::keys().ampNamModelData);
    EXPECT_EQ(nlohmann::json::parse(model.toString().toStdString()), result);
    const juce::AudioBuffer<float> after = throughTheRig(processor, take, rate);
    std::printf("rms before %g after %g\n", before.getRMSLevel(0, 0, before.getNumSamples()),
                after.getRMSLevel(0, 0, after.getNumSamples()));
    // The trace's level data (tonestack, compensation) keep the model's own level: the amplifier
    // slot's trace keys, given to a player of their own, play the take as loud as the model alone.
    const double modelLevel = rmsOf(throughTheModel(result, take, rate));
    const double playerLevel = rmsOf(throughAPlayerOf(processor.getRig().getAmpPlayer(), take, rate));
    std::printf("take %g, model alone %g, its trace in a player %g\n", take.getRMSLevel(0, 0, take.getNumSamples()), modelLevel,
                playerLevel);
    EXPECT_NEAR(20.0 * std::log10(playerLevel / modelLevel), 0.0, 0.5);
    EXPECT_GT(rmsDifference(before, after), 1e-3);
    EXPECT_GT(after.getRMSLevel(0, 0, after.getNumSamples()), 1e-4);
    recording.deleteFile();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("the whole capture took %.1f s\n", seconds);
}
