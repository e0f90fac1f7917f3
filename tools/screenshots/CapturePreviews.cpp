// The capture wizard's pages for the screenshot tool, each on the harness's stand-in processor
// with a trace manager over the capture fixtures, in the state a user sees most: a type chosen,
// an accepted recording, a filled form, the routing diagram open.

#include "tools/screenshots/CaptureBoard.h"
#include "tools/screenshots/Previews.h"

#include "Source/neural_mimeon/training/TrainingOrchestration.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSaveComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSetupComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageTracingComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageWelcomeComponent.h"
#include "tests/ui/harness/MessagePump.h"

namespace Screenshots
{
namespace
{
// The click is posted as a message rather than handled on the spot, so the queue is run before
// returning. Without that, a caller would go on with the page as it was before the choice.
void chooseType(NeuralMimeonPageWelcomeComponent& page, int type)
{
    page.getTypeButton(type).triggerClick();
    UiHarness::dispatchPendingMessages();
}

// One page serves two pictures: the diagram variant picks type 4 and then presses the hardware
// setup button, the plain one picks type 1 and stops. The raw pointer is taken before the board
// gets ownership and stays good while the board keeps the page.
std::unique_ptr<juce::Component> welcome(bool dark, bool diagram)
{
    auto board = std::make_unique<CaptureBoard>(dark);
    auto page = std::make_unique<NeuralMimeonPageWelcomeComponent>(board->bench.processor, *board->bench.manager, 0);
    auto* welcomePage = page.get();
    board->place(std::move(page));
    chooseType(*welcomePage, diagram ? 4 : 1);
    if (diagram)
    {
        // This click is posted too, so it needs its own run of the queue.
        welcomePage->getHardwareSetupButton().triggerClick();
        UiHarness::dispatchPendingMessages();
    }
    return board;
}

std::unique_ptr<juce::Component> setup(bool dark, const char* recording)
{
    auto board = std::make_unique<CaptureBoard>(dark);
    // Imported before the page is made, so the page is built over a bench that already holds the
    // recording.
    board->bench.importRecording(recording);
    board->place(std::make_unique<NeuralMimeonPageSetupComponent>(board->bench.processor, *board->bench.manager, 0));
    return board;
}

// The mode goes to the page and also decides the folder: 0 leaves the folder name empty, another
// value names "Leads". The page is built last, over the finished values.
std::unique_ptr<juce::Component> save(bool dark, int mode)
{
    auto board = std::make_unique<CaptureBoard>(dark);
    UiHarness::CaptureBench& bench = board->bench;
    // The folders have to be on disk before registerUserTraces runs.
    for (const char* folder : { "Cleans", "Leads" })
        bench.tracesFolder.getFile().getChildFile(folder).createDirectory();
    bench.manager->registerUserTraces();
    auto& trace = bench.manager->currentTrace;
    // Captured by reference, so each call edits the manager's own current trace and not a copy.
    const auto put = [&trace](const char* key, const char* value) {
        trace.setMetadataValue(Ostrum::String::fromUTF8(key), Ostrum::Variant::fromUTF8(value));
    };
    put("TraceType", "Stomp + Amp + Cab");
    put("InstrumentType", "Guitar");
    put("GainType", "High Gain");
    put("Notes", "Bridge pickup, tone knob at 8");
    put("Amplifier", "Korvane Dodar 100");
    put("Cabinet", "Korvane 4x12 Closed Back");
    put("Microphone", "Dynamic 57, on axis");
    put("Stomp", "Green Overdrive");
    trace.setName(Ostrum::String::fromUTF8("Crunch Rig"));
    bench.manager->saveFolderName = mode == 0 ? "" : "Leads";
    bench.manager->newFolderName = "Crunch";
    board->place(std::make_unique<NeuralMimeonPageSaveComponent>(bench.processor, *bench.manager, mode));
    return board;
}
/** The tracing page during a run that went to the processor (the graphics card has no adapter
    here), or after the run finished. */
std::unique_ptr<juce::Component> tracing(bool dark, bool finished)
{
    auto board = std::make_unique<CaptureBoard>(dark);
    UiHarness::CaptureBench& bench = board->bench;
    bench.importRecording("good.wav");
    bench.manager->tracingMode = finished ? 1 : 0;
    // No training is started here; the job state is written by hand. Running means busy, no
    // success and progress 0.46; finished means not busy, success and progress 1.0 with an empty
    // status.
    Ostrum::TrainingJobState& state = bench.training->getState();
    state.busy.store(!finished);
    state.success.store(finished);
    state.progress.store(finished ? 1.0 : 0.46);
    state.setStatusText(finished ? "" : "12 seconds for step, validation loss: 0.031, steps: 23 (on the processor: no graphics adapter)");
    auto page = std::make_unique<NeuralMimeonPageTracingComponent>(bench.processor, *bench.manager, *bench.training, 0);
    auto* tracingPage = page.get();
    board->place(std::move(page));
    tracingPage->refreshView();
    // The bars follow their values on their own timer.
    UiHarness::pumpFor(std::chrono::milliseconds(300));
    // Lowered by hand, as no job was started that would do it. No messages are run after this, so
    // the page has not yet reacted when the board is returned.
    state.busy.store(false);
    return board;
}

/** The tracing page after a cloud run whose session was lost: the service's text and what to do. */
std::unique_ptr<juce::Component> cloudJobKept(bool dark)
{
    auto board = std::make_unique<CaptureBoard>(dark);
    UiHarness::CaptureBench& bench = board->bench;
    bench.importRecording("good.wav");
    Ostrum::TrainingJobState& state = bench.training->getState();
    // Only the mode and the text are set; busy, success and progress stay as the bench left them.
    state.mode.store(static_cast<int32_t>(Ostrum::TrainingBackend::cloud));
    state.setStatusText(std::string("Cannot reach the account service. Please check your internet connection.\n")
                        + Ostrum::TrainingOrchestration::jobKeptText);
    auto page = std::make_unique<NeuralMimeonPageTracingComponent>(bench.processor, *bench.manager, *bench.training, 0);
    auto* tracingPage = page.get();
    board->place(std::move(page));
    tracingPage->refreshView();
    UiHarness::pumpFor(std::chrono::milliseconds(300));
    return board;
}
} // namespace

// Names are matched exactly, and one that matches nothing ends in the save page. For example,
// "info" gives mode 1, while a misspelt name gives mode 0.
std::unique_ptr<juce::Component> capturePage(bool dark, const juce::String& which)
{
    if (which == "welcome")
        return welcome(dark, false);
    if (which == "routing")
        return welcome(dark, true);
    if (which == "tracing" || which == "tracing-done")
        return tracing(dark, which == "tracing-done");
    if (which == "tracing-cloud-kept")
        return cloudJobKept(dark);
    if (which == "setup")
        return setup(dark, "good.wav");
    if (which == "setup-advice")
        return setup(dark, "quiet.wav");
    if (which == "setup-rejected")
        return setup(dark, "short.wav");
    return save(dark, which == "info" ? 1 : 0);
}

} // namespace Screenshots
