#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A job run on a worker thread behind an embedded progress window (a busy bar, no cancel), which
    cleans itself up: the worker deletes the window when the job ends, and a 100 ms timer on the
    message thread deletes this object once the thread has ended (never the thread itself, while
    it is still inside run). Made with new; the caller keeps no pointer after launch. Results
    travel from the job to the message thread through the job's own asynchronous calls. */
class MyThreadWithProgressWindowSelfDestruct : public juce::Thread, private juce::Timer
{
public:
    MyThreadWithProgressWindowSelfDestruct(const juce::String& title, std::function<void()> job, juce::Component* parent);
    ~MyThreadWithProgressWindowSelfDestruct() override;

    /** Starts the job and shows the window modally over the parent. */
    void launch();

    void run() override;

private:
    void timerCallback() override;

    double progress = -1.0; // an endless busy bar
    std::unique_ptr<juce::AlertWindow> window;
    std::unique_ptr<juce::ProgressBar> bar;
    std::function<void()> job;
};
