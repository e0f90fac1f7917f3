#pragma once

// A capture wizard page's surroundings in tests and pictures: the stand-in processor, a trace
// manager over a temporary user traces folder whose test tone is the capture fixtures'
// reference, a log of what reached the preview player, and the desktop services answered by the
// test.

#include "tests/ui/harness/FakeDesktopServices.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include "Source/neural_mimeon/training/TrainingOrchestration.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"

#include <memory>
#include <string>
#include <vector>

namespace UiHarness
{

class CaptureBench
{
public:
    /** The capture's training is a real orchestration whose posted calls go to the message
        thread (no cloud client, no timer). */
    CaptureBench();
    ~CaptureBench();

    /** A capture fixture by file name ("good.wav"). */
    static juce::File fixture(const juce::String& name);

    /** The current trace's metadata entry as text. */
    juce::String metadata(const char* key) const;
    /** Sets a metadata entry of the current trace behind the pages' backs, as another page or a
        loaded trace would. */
    void setMetadata(const char* key, const char* value);

    /** Imports the recording as the setup page does after its chooser. */
    void importRecording(const juce::String& fixtureName);

    FakeRigProcessor processor;
    juce::TemporaryFile tracesFolder;
    std::unique_ptr<NeuralTraceManager> manager;
    /** The manager's training; tests may set its state's flags as a run would. */
    Ostrum::TrainingOrchestration* training = nullptr;
    /** "key=value" and "P<index>=<value>" lines, in order. */
    std::vector<std::string> preview;
    FakeDesktopServices::Installed desktop;
};

} // namespace UiHarness
