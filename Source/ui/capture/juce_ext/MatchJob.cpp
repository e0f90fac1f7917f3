/*
 * Runs the preview player's match on a thread of its own and brings its outcome back to the
 * message thread. The launcher creates the job with a callback and starts it; the thread only
 * fills in the result, and the completion step passes that to the callback, which updates the
 * current trace or reports the error.
 */
#include "Source/ui/capture/juce_ext/MatchJob.h"

#include "Source/neural_mimeon/training/TraceProgram.h"
#include "Source/ui/platform/juce_ext/DesktopServices.h"

namespace
{
Ostrum::String path(const juce::File& file) { return Ostrum::String::fromJuceString(file.getFullPathName()); }
} // namespace

MatchJob::MatchJob(CaptureWizardHost& host, const juce::String& title, juce::Component* centreAround, Finished whenFinished)
    : juce::ThreadWithProgressWindow(title, false, false, 10000, {}, centreAround)
    , result(false, "Thread never called")
    , player(host.getPreviewPlayer())
    , whiteNoise(path(host.getWhiteNoiseFile()))
    , recording(Ostrum::String::fromJuceString(host.getTraceManager().processedFilePath))
    , testTone(path(host.getTestToneFile()))
    , finished(std::move(whenFinished))
{
}

// The result is written on the job's thread and read only after that thread has ended, so it needs
// no lock.
void MatchJob::run() { result = player.match(whiteNoise, recording, testTone); }

void MatchJob::threadComplete(bool)
{
    // The window was made by this job: it goes with it, after the callback.
    std::unique_ptr<MatchJob> self(this);
    if (finished)
        finished(result);
}

void runMatchJob(CaptureWizardHost& host, const juce::String& title, juce::Component& over, std::function<void()> done)
{
    NeuralTraceManager& manager = host.getTraceManager();
    Ostrum::NeuralTracePlayer& player = host.getPreviewPlayer();
    // The job must come from new, because it deletes itself on completion. The manager and player
    // are captured by reference and must outlive it, while the component may go earlier and is
    // held by a safe pointer.
    auto* job = new MatchJob(host, title, over.getTopLevelComponent(),
                             [&manager, &player, component = juce::Component::SafePointer<juce::Component>(&over),
                              done = std::move(done)](const Ostrum::Result& result) {
                                 // The spectra are stamped even when the component has gone; the
                                 // error box needs the component.
                                 if (result.ok)
                                 {
                                     for (const char* key : { "CompensationSpectrum", "ProcessedMimeonAudioFileSpectrum" })
                                     {
                                         const Ostrum::String k = Ostrum::String::fromUTF8(key);
                                         Ostrum::stampTraceMetadata(manager.currentTrace, k, player.getMetadata(k));
                                     }
                                 }
                                 else if (component != nullptr)
                                     DesktopServices::get().showMessageBox(juce::MessageBoxOptions()
                                                                               .withTitle(juce::translate("Error"))
                                                                               .withMessage(result.message.toJuceString())
                                                                               .withButton(juce::translate("OK"))
                                                                               .withAssociatedComponent(component->getTopLevelComponent()),
                                                                           nullptr);
                                 // This also runs after a failed match, so done must not take
                                 // success for granted.
                                 if (component != nullptr && done)
                                     done();
                             });
    job->launchThread();
}
