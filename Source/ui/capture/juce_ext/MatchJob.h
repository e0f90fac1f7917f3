#pragma once

// The match of the preview player to the capture: the player matches its tone stack, cabinet and
// equalisation to the recording (from the white noise, the recording and the test tone), and the
// compensation spectrum and the recording's spectrum it derives go into the current trace. It
// takes seconds, so it runs on a thread of its own behind a progress window that shows only its
// title (no progress bar, no cancel button: it cannot be interrupted) and that blocks the editor
// while it is up. No modal loop runs: the job calls back on the message thread when it has
// ended and then deletes itself.

#include "Source/ui/capture/juce_ext/CaptureWizardHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MatchJob : public juce::ThreadWithProgressWindow
{
public:
    using Finished = std::function<void(const Ostrum::Result& result)>;

    /** The three files are taken now: the job reads nothing of the host on its thread but the
        player. */
    MatchJob(CaptureWizardHost& host, const juce::String& title, juce::Component* centreAround, Finished finished);

    void run() override;

    /** The thread has ended (message thread): the result goes to the callback, then the job is
        deleted. */
    void threadComplete(bool userPressedCancel) override;

    /** Before the thread has run: failure, code 0, "Thread never called". */
    Ostrum::Result result;

private:
    Ostrum::NeuralTracePlayer& player;
    const Ostrum::String whiteNoise, recording, testTone;
    const Finished finished;
};

/** Starts the match with the window title; on success copies the player's "CompensationSpectrum"
    and "ProcessedMimeonAudioFileSpectrum" into the current trace, on failure shows the player's
    message in an "Error" box over the component's top-level component. Then done runs, unless
    the component has gone meanwhile. Returns at once. */
void runMatchJob(CaptureWizardHost& host, const juce::String& title, juce::Component& over, std::function<void()> done);
