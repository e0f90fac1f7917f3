#include "Source/neural_mimeon/training/juce_ext/GlobalTrainingWrapper.h"

GlobalTrainingWrapper::GlobalTrainingWrapper(Rigvale::Sharing::TraceJobRequests* client)
    : orchestration(
        client, [](std::function<void()> call) { juce::MessageManager::callAsync(std::move(call)); },
        [this](bool run) {
            if (run)
                startTimer(Ostrum::TrainingOrchestration::timerIntervalMs);
            else
                stopTimer();
        },
        [] { return juce::Time::getMillisecondCounterHiRes(); })
{
}

GlobalTrainingWrapper::~GlobalTrainingWrapper() { stopTimer(); }
