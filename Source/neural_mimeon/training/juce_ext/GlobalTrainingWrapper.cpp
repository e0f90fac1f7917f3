/*
 * Hands the orchestration its surroundings as callbacks: posting to the message thread, a timer
 * switch and a millisecond clock.
 */
#include "Source/neural_mimeon/training/juce_ext/GlobalTrainingWrapper.h"

GlobalTrainingWrapper::GlobalTrainingWrapper(std::shared_ptr<Rigvale::Sharing::TraceJobRequests> client)
    : orchestration(
        std::move(client), [](std::function<void()> call) { juce::MessageManager::callAsync(std::move(call)); },
        [this](bool run) {
            if (run)
                startTimer(Ostrum::TrainingOrchestration::timerIntervalMs);
            else
                stopTimer();
        },
        [] { return juce::Time::getMillisecondCounterHiRes(); })
{
}

// The timer stops here because orchestration, which its ticks call, is destroyed before the Timer
// base.
GlobalTrainingWrapper::~GlobalTrainingWrapper() { stopTimer(); }
