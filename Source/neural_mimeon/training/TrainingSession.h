#pragma once

// One local training run: the prepared capture data, the training engine, the shuffle generator,
// the stopping criteria, the progress values and a worker thread that trains one epoch per turn
// while epochs are asked for. After every epoch it validates, records the loss, writes a status
// line, applies the stopping rule and calls its two callbacks (on the worker thread).
//
// Run control. run(n) asks for n more epochs (-1: until the stopping rule), stop() asks for none;
// both are atomic exchanges of the run count under a small control lock that the worker also
// takes once per turn, so every run that was asked for is reported as ended exactly once: by the
// epoch that leaves the count at 0, or, when a stop lands between epochs or before the first one,
// by the worker's next idle turn. A run never stays open silently.
//
// Failures. The tensor library is put in its throwing assertion mode; any exception from an
// epoch or a callback ends the run with "ERROR OCCURED: " and its text (and a "Caught exception"
// line on the standard output) instead of retrying the epoch for ever. When the graphics back end
// cannot start, or fails during an epoch, the run goes on on the processor from the weights of the
// last finished epoch, and every status line says so.

#include "Source/neural_mimeon/training/CaptureLevels.h"
#include "Source/neural_mimeon/training/TrainingConfigurations.h"
#include "Source/neural_mimeon/training/TrainingWrapper.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace Ostrum
{

/** What the status callback receives after an epoch, a failed epoch or a stop between epochs. */
struct TrainingStatus
{
    std::string text;
    /** The run asked for is over: no further epoch runs until run() is called again. */
    bool runEnded = false;
    /** The stopping rule ended it (the session's finished flag). */
    bool finished = false;
};

class TrainingSession
{
public:
    using ResultCallback = std::function<void(nlohmann::json result)>;
    using StatusCallback = std::function<void(const TrainingStatus& status)>;
    /** Builds an engine: settings, segment length, batch size, graphics card, threads. */
    using EngineFactory = std::function<std::unique_ptr<TrainingWrapper>(const nlohmann::json&, int64_t, int64_t, bool, int)>;

    static constexpr uint64_t batchSize = 16;

    /** Starts the worker thread. The factory builds the engines (the real engine by default). */
    explicit TrainingSession(int threads = 4, EngineFactory factory = {});
    /** Stops the worker and waits for it: an epoch in progress is finished first, callbacks
        included. */
    ~TrainingSession();
    TrainingSession(const TrainingSession&) = delete;
    TrainingSession& operator=(const TrainingSession&) = delete;

    /** Reads the settings in their fixed order and builds the engine (graphics card or not),
        then resets the run state. Throws the JSON library's type errors, std::invalid_argument
        and what building the engine throws; the steps before the failing one keep their effect.
        Only while no run is asked for. */
    void configure(nlohmann::json settings, bool graphicsCard);

    /** The level check of the recordings at the rate: the segment length follows the rate, the
        capture data is replaced and its report copied out. Only while no run is asked for. */
    void prepareCaptureData(CaptureLevelReport& report, const std::string& referencePath, const std::string& processedPath,
                            int32_t sampleRate);
    /** Installs capture data prepared elsewhere, with the segment length it was cut for. */
    void setCaptureData(std::unique_ptr<CaptureData> captureData, uint64_t segmentLength);

    /** Only while no run is asked for. Either may be empty. */
    void setCallbacks(ResultCallback onResult, StatusCallback onStatus);

    /** Asks for n more epochs (-1: until the stopping rule; 0 is stop()). Any thread. */
    void run(int32_t epochs);
    /** Asks for no further epoch; the one in progress completes. Any thread. */
    void stop();

    // Any thread.
    int32_t getRunCount() const noexcept { return runCount.load(); }
    bool isFinished() const noexcept { return finished.load(); }
    uint64_t getEpochCount() const noexcept { return epochCount.load(); }
    double getEpochProgress() const noexcept { return epochProgress.load(); }
    double getOverallProgress() const noexcept { return overallProgress.load(); }
    std::string getStatusText() const;
    /** The engine runs on the graphics back end (false after a fall-back to the processor). */
    bool isOnGraphicsCard() const noexcept { return onGraphicsCard.load(); }

    // While no run is asked for (or on the worker).
    const StoppingCriteria& getCriteria() const noexcept { return criteria; }
    uint64_t getSegmentLength() const noexcept { return segmentLength; }
    const std::vector<float>& getValidationLossHistory() const noexcept { return history; }
    double getLastValidationLoss() const noexcept { return lastValidationLoss; }
    const TrainingWrapper* getEngine() const noexcept { return engine.get(); }
    /** The training result: the model object with the validation figures, the epochs and the
        capture's rate and paths; null without an engine. */
    nlohmann::json trainingResult() const;

    /** The indices 0 .. n-1 shuffled by the session's generator, cut or extended with zeros to
        length. */
    std::vector<int64_t> shuffledSegmentOrder(int64_t n, int64_t length);

private:
    void workerLoop();
    void runEpoch();
    double validationLoss();
    std::unique_ptr<TrainingWrapper> buildEngine(const nlohmann::json& settings, bool graphicsCard);
    void fallBackToProcessor(const std::string& reason);
    void endRunWithError(const std::string& what);
    void setStatusText(std::string text);
    void notifyStatus(bool runEnded);
    /** Under the control lock: the run is over when the count is 0. */
    bool closeRunIfIdle();

    const int threadCount;
    EngineFactory makeEngine;

    std::atomic<double> epochProgress{ 0.0 };
    std::atomic<double> overallProgress{ 0.0 };
    mutable std::mutex statusLock;
    std::string statusText;
    std::unique_ptr<CaptureData> data;
    std::unique_ptr<TrainingWrapper> engine;
    /** The completed settings of the last configuration, which a fall-back rebuilds from. */
    nlohmann::json engineSettings;
    std::atomic<bool> onGraphicsCard{ false };
    /** Appended to every status line after a fall-back to the processor. */
    std::string backendNote;
    std::mt19937 shuffleGenerator{ 5489u };
    std::atomic<uint64_t> epochCount{ 0 };
    double lastValidationLoss = 999999999.0;
    std::vector<float> history;
    StoppingCriteria criteria;
    uint64_t segmentLength = 8192;

    std::mutex controlLock;
    std::atomic<int32_t> runCount{ 0 };
    /** A run was asked for and has not been reported as ended (under controlLock). */
    bool runOpen = false;
    std::atomic<bool> stopFlag{ false };
    std::atomic<bool> finished{ false };

    ResultCallback resultCallback;
    StatusCallback statusCallback;
    std::thread worker;
};

} // namespace Ostrum
