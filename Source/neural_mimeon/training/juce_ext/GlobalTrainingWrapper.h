#pragma once

// The training of a capture inside the plug-in: the orchestration with the toolkit's message
// thread for its posted calls and a toolkit timer of 5000 ms for the cloud job's polling (whose
// requests run on the job's own worker threads).

#include "Source/neural_mimeon/training/TrainingOrchestration.h"

#include <juce_events/juce_events.h>

class GlobalTrainingWrapper final : public Ostrum::CaptureTraining, private juce::Timer
{
public:
    /** The client serves cloud runs (null: they are refused). */
    explicit GlobalTrainingWrapper(std::shared_ptr<Rigvale::Sharing::TraceJobRequests> client);
    /** The session first (its worker stopped and joined), then the timer. */
    ~GlobalTrainingWrapper() override;

    std::string start(const Ostrum::CaptureTrainingRequest& request) override { return orchestration.start(request); }
    void forgetRun() override { orchestration.forgetRun(); }

    /** The sharing service's client, built after the training. */
    void setSharingClient(std::shared_ptr<Rigvale::Sharing::TraceJobRequests> client)
    {
        orchestration.getState().cloudJob.setClient(std::move(client));
    }

    /** The state the capture wizard shows, and its stop. */
    Ostrum::TrainingOrchestration& getOrchestration() noexcept { return orchestration; }

private:
    void timerCallback() override { orchestration.timerTick(); }

    Ostrum::TrainingOrchestration orchestration;
};
