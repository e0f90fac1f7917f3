/*
 * Trains a network on recorded audio on a worker thread that sleeps until a run is requested, then
 * works through it one epoch at a time. The owner loads the capture data first, since that sets
 * the segment length, then configures the engine, installs callbacks and starts the run. Control
 * passes through runCount: -1 trains until the stopping criteria are met, a positive number is a
 * count of epochs left, and 0 is idle. runOpen remembers that a run's end is still to be reported;
 * both change under controlLock. Each finished epoch hands over its result first and its status
 * afterwards, and a failure on the graphics card moves training to the processor.
 */
#include "Source/neural_mimeon/training/TrainingSession.h"

#include "Source/neural/NamModelSlot.h"
#include "Source/neural_mimeon/training/TensorSampleView.h"
#include "Source/neural_mimeon/training/TrainingSettings.h"
#include "Source/neural_mimeon/training/ggml/ggml-assert.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <numeric>

namespace Ostrum
{
namespace
{

std::unique_ptr<TrainingWrapper> makeTrainingWrapper(const nlohmann::json& settings, int64_t length, int64_t batch, bool graphicsCard,
                                                     int threads)
{
    return std::make_unique<TrainingWrapper>(settings, length, batch, graphicsCard, threads);
}

/** The settings of a processor engine: the processor trains at full precision only. */
nlohmann::json processorSettings(nlohmann::json settings)
{
    // Only the low flag goes; a gradient_scale beside it stays, and settings without a precision
    // object pass through unchanged.
    if (const auto precision = settings.find("precision"); precision != settings.end() && precision->is_object())
        precision->erase("low");
    return settings;
}

// The pointer must hold an exception, because rethrowing a null one is undefined. The text is
// copied out, so it outlives the exception.
std::string exceptionText(std::exception_ptr caught)
{
    try
    {
        std::rethrow_exception(caught);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "unknown exception";
    }
}

} // namespace

TrainingSession::TrainingSession(int threads, EngineFactory factory)
    : threadCount(threads), makeEngine(factory ? std::move(factory) : EngineFactory(makeTrainingWrapper))
{
    // A failed check of the tensor library must end this run, never the host's process.
    ggml_set_assert_mode(ggml_assert_mode::throw_exception);
    // Started last, once the assert mode is set and the members the loop uses are built.
    worker = std::thread([this] { workerLoop(); });
}

// The flag is read between turns of the loop, so the join waits for an epoch in progress and its
// callbacks may still run. Deleting the session on its own worker would make the thread join
// itself, which throws inside a destructor and ends the process.
TrainingSession::~TrainingSession()
{
    stopFlag.store(true);
    if (worker.joinable())
        worker.join();
}

// Call this while no run is open: the worker uses the engine, the generator and the criteria
// without a lock. The segment length must be final before buildEngine, which sizes the engine from
// it.
void TrainingSession::configure(nlohmann::json settings, bool graphicsCard)
{
    uint64_t length = segmentLength;
    completeTrainingSettings(settings, length);
    segmentLength = length;
    engine = buildEngine(settings, graphicsCard);
    const TrainingRunState state = readRunState(settings, criteria);
    if (state.shuffleGenerator)
        shuffleGenerator = *state.shuffleGenerator;
    epochCount.store(state.epochs);
    criteria = state.criteria;

    history.clear();
    lastValidationLoss = 999999999.0;
    epochProgress.store(0.0);
    // Settings that carry earlier epochs start part of the way: 85 of 170 gives 0.5. A maximum of
    // 0 gives 0 instead of a division by zero.
    overallProgress.store(criteria.maximumEpochs > 0 ? static_cast<double>(state.epochs) / static_cast<double>(criteria.maximumEpochs)
                                                     : 0.0);
    setStatusText(backendNote.empty() ? std::string() : "on the processor: " + backendNote);
    finished.store(false);
}

std::unique_ptr<TrainingWrapper> TrainingSession::buildEngine(const nlohmann::json& settings, bool graphicsCard)
{
    // Kept for fallBackToProcessor, which builds its replacement engine from these settings in the
    // middle of a run.
    engineSettings = settings;
    backendNote.clear();
    onGraphicsCard.store(false);
    if (!graphicsCard)
        return makeEngine(settings, static_cast<int64_t>(segmentLength), batchSize, false, threadCount);
    std::string failure;
    try
    {
        std::unique_ptr<TrainingWrapper> built = makeEngine(settings, static_cast<int64_t>(segmentLength), batchSize, true, threadCount);
        // Set only once the build has succeeded, because runEpoch takes this flag as its sign that
        // a failure can still be answered by moving to the processor.
        onGraphicsCard.store(true);
        return built;
    }
    catch (const std::exception& e)
    {
        failure = e.what();
    }
    // Settings the processor cannot build either are the settings' fault: that error is thrown.
    std::unique_ptr<TrainingWrapper> built =
        makeEngine(processorSettings(settings), static_cast<int64_t>(segmentLength), batchSize, false, threadCount);
    backendNote = "the graphics back end is not available (" + failure + ")";
    return built;
}

void TrainingSession::fallBackToProcessor(const std::string& reason)
{
    // The parameters in host memory are those read back after the last finished epoch; the
    // optimiser moments stayed on the device and start again from zero.
    std::vector<float> weights;
    engine->network().collectWeights(weights);
    nlohmann::json settings = processorSettings(engineSettings);
    settings["weights"] = weights;
    // Optimiser data in the settings belongs to the weights the run began with, not to the newer
    // ones just stored.
    settings.erase("optimizer_data");
    // The weights are already copied out, so the old engine can go before its replacement is built
    // and the two never exist together. If that build throws, engine stays null, the worker ends
    // the run with the error, and a later run stops at runEpoch's first check.
    engine.reset();
    onGraphicsCard.store(false);
    engine = makeEngine(settings, static_cast<int64_t>(segmentLength), batchSize, false, threadCount);
    engineSettings = std::move(settings);
    backendNote = "the graphics back end failed (" + reason + ")";
}

void TrainingSession::prepareCaptureData(CaptureLevelReport& report, const std::string& referencePath, const std::string& processedPath,
                                         int32_t sampleRate)
{
    // Keeps a segment at about the same duration for any rate: 48000 gives 8192 samples, 96000
    // gives 16384, and 44100 gives 7526 after the fraction is cut off.
    segmentLength = static_cast<uint64_t>(static_cast<double>(sampleRate) / 48000.0 * 8192.0);
    data = check_capture_levels(referencePath, processedPath, segmentLength, sampleRate);
    report = data->report;
}

void TrainingSession::setCaptureData(std::unique_ptr<CaptureData> captureData, uint64_t length)
{
    data = std::move(captureData);
    segmentLength = length;
}

// Set these before run(), since the worker reads them without a lock. Both are called on the
// worker thread.
void TrainingSession::setCallbacks(ResultCallback onResult, StatusCallback onStatus)
{
    resultCallback = std::move(onResult);
    statusCallback = std::move(onStatus);
}

void TrainingSession::run(int32_t epochs)
{
    const std::lock_guard<std::mutex> lock(controlLock);
    runCount.exchange(epochs);
    // A run of 0 epochs opens nothing, and a call during an open run only replaces the count, so
    // one end is reported for both.
    runOpen = runOpen || epochs != 0;
}

// The epoch in progress is completed and still delivers its result. The lock keeps the 0 from
// landing between runEpoch's test of the count and its decrement, which would turn it into -1, a
// run without a count.
void TrainingSession::stop()
{
    const std::lock_guard<std::mutex> lock(controlLock);
    runCount.exchange(0);
}

std::string TrainingSession::getStatusText() const
{
    const std::lock_guard<std::mutex> lock(statusLock);
    return statusText;
}

void TrainingSession::setStatusText(std::string text)
{
    const std::lock_guard<std::mutex> lock(statusLock);
    statusText = std::move(text);
}

// Call this with neither lock held: the callback may call stop() or getStatusText(), and these
// mutexes are not recursive.
void TrainingSession::notifyStatus(bool runEnded)
{
    if (statusCallback)
        statusCallback(TrainingStatus{ getStatusText(), runEnded, finished.load() });
}

// The caller holds controlLock. Clearing runOpen makes this true once per run, so the end is not
// reported again on the idle turns that follow.
bool TrainingSession::closeRunIfIdle()
{
    if (runCount.load() != 0 || !runOpen)
        return false;
    runOpen = false;
    return true;
}

void TrainingSession::workerLoop()
{
    while (!stopFlag.load())
    {
        bool due = false;
        bool stoppedBetweenEpochs = false;
        {
            const std::lock_guard<std::mutex> lock(controlLock);
            due = runCount.load() != 0;
            stoppedBetweenEpochs = !due && closeRunIfIdle();
        }
        if (due)
        {
            try
            {
                // Runs outside the lock, so run() and stop() do not wait for a whole epoch.
                runEpoch();
            }
            catch (...)
            {
                const std::exception_ptr caught = std::current_exception();
                reportCaughtException(caught);
                endRunWithError(exceptionText(caught));
            }
        }
        else if (stoppedBetweenEpochs)
        {
            // An exception that left the thread function would terminate the process, so one from
            // the callback is caught here.
            try
            {
                notifyStatus(true);
            }
            catch (...)
            {
                reportCaughtException(std::current_exception());
            }
        }
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TrainingSession::endRunWithError(const std::string& what)
{
    {
        const std::lock_guard<std::mutex> lock(controlLock);
        runCount.exchange(0);
        // Closed here because this method reports the end itself; left open, the next idle turn
        // would report it a second time.
        runOpen = false;
    }
    setStatusText("ERROR OCCURED: " + what);
    try
    {
        notifyStatus(true);
    }
    catch (...)
    {
        reportCaughtException(std::current_exception());
    }
}

void TrainingSession::runEpoch()
{
    if (data == nullptr || engine == nullptr || data->training == nullptr || data->validation == nullptr)
    {
        {
            const std::lock_guard<std::mutex> lock(controlLock);
            runCount.exchange(0);
            runOpen = false;
        }
        setStatusText("ERROR OCCURED");
        notifyStatus(true);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const int64_t length = static_cast<int64_t>(segmentLength);
    const int64_t batch = static_cast<int64_t>(batchSize);
    // Rounded up, while the batches below are rounded down: 20000 samples in segments of 8192 make
    // 3 segments, and with a batch of 2 that is one batch with a segment left over.
    const int64_t segments = (data->training->size() + length - 1) / length;
    const int64_t batches = segments / batch;
    const std::vector<int64_t> order = shuffledSegmentOrder(segments, batch * batches);
    const uint64_t epochsBefore = epochCount.load();
    // The learning rate shrinks by 0.7 percent per finished epoch: after 50 epochs the factor is
    // about 0.70, so 0.004 becomes about 0.0028.
    const float decay = static_cast<float>(std::pow(static_cast<double>(0.993f), static_cast<double>(epochsBefore)));
    double v = 0.0;
    try
    {
        for (int64_t i = 0; i < batches; ++i)
        {
            // Adam's step number counts from 1 across epochs: with 10 batches, the first step
            // after two finished epochs is 21. Starting at 0 would make both divisors below zero.
            const int32_t t = static_cast<int32_t>(static_cast<int64_t>(epochsBefore) * batches + i + 1);
            const float tf = static_cast<float>(t);
            // The first two values carry Adam's bias correction, which is largest at the start: at
            // step 1 they are 0.004 / 0.1 = 0.04 and 1 / 0.001 = 1000.
            engine->setAdamParameters(decay * 0.004f / (1.0f - std::pow(0.9f, tf)), 1.0f / (1.0f - std::pow(0.999f, tf)),
                                      1.0f / engine->gradientScale());
            for (int64_t j = 0; j < batch; ++j)
                copy_training_batch(*data->training, tensorSampleView(engine->input()), tensorSampleView(engine->target()), j,
                                    order[static_cast<size_t>(batch * i + j)]);
            engine->computeTrainingStep();
            epochProgress.store((static_cast<double>(i) + 0.99) / static_cast<double>(batches));
        }
        // Inside the try as well, so a graphics failure during validation also discards this
        // epoch's steps and repeats it.
        v = validationLoss();
    }
    catch (...)
    {
        if (!onGraphicsCard.load())
            throw;
        // The epoch is run again on the processor at the next turn.
        fallBackToProcessor(exceptionText(std::current_exception()));
        // Neither epochCount nor runCount has changed yet, so the repeated epoch is not counted
        // twice. It draws a new segment order.
        return;
    }

    lastValidationLoss = v;
    const bool numericalError = !std::isfinite(v);
    history.push_back(static_cast<float>(v));
    const uint64_t epochs = epochCount.fetch_add(1) + 1;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count() / 1000000000;
    overallProgress.store(criteria.maximumEpochs > 0 ? static_cast<double>(epochs) / static_cast<double>(criteria.maximumEpochs) : 0.0);
    char loss[64];
    std::snprintf(loss, sizeof(loss), "%f", v);
    std::string line = std::to_string(elapsed) + " seconds for step, validation loss: " + loss + ", steps: " + std::to_string(epochs);
    if (!backendNote.empty())
        line += " (on the processor: " + backendNote + ")";

    bool runEnded = false;
    {
        const std::lock_guard<std::mutex> lock(controlLock);
        // A loss that is not finite ends any kind of run, and its result is withheld below, so the
        // receiver keeps the last good one.
        if (numericalError)
        {
            runCount.exchange(0);
            line = "Numerical error occurred during tracing";
        }
        else if (runCount.load() == -1 && epochs >= criteria.minimumEpochs
                 && (v < criteria.minimumValidationLoss || epochs >= criteria.maximumEpochs))
        {
            // Only an open-ended run gets here. With a minimum of 50, a maximum of 170 and a limit
            // of 0.012, a loss of 0.011 ends it at epoch 50, while 0.013 lets it go on, to epoch
            // 170 at the latest.
            runCount.exchange(0);
            finished.store(true);
            overallProgress.store(1.0);
        }
        if (runCount.load() > 0)
            runCount.fetch_sub(1);
    }
    setStatusText(std::move(line));
    if (resultCallback && !numericalError)
        resultCallback(trainingResult());
    // A stop asked for until now, from the result callback too, ends the run with this epoch.
    {
        // Taken a second time because the lock has to be free while the result callback runs,
        // which may call stop().
        const std::lock_guard<std::mutex> lock(controlLock);
        runEnded = closeRunIfIdle();
    }
    notifyStatus(runEnded);
}

double TrainingSession::validationLoss()
{
    if (data == nullptr || engine == nullptr || data->training == nullptr || data->validation == nullptr)
        return 1000000000.0;
    const int64_t length = static_cast<int64_t>(segmentLength);
    const int64_t batch = static_cast<int64_t>(batchSize);
    const int64_t batches = ((data->validation->size() + length - 1) / length) / batch;
    const SampleView target = tensorSampleView(engine->target());
    double lossSum = 0.0;
    double squares = 0.0;
    double count = 0.0;
    for (int64_t i = 0; i < batches; ++i)
    {
        for (int64_t j = 0; j < batch; ++j)
        {
            copy_training_batch(*data->validation, tensorSampleView(engine->input()), target, j, batch * i + j);
            for (int64_t s = 0; s < length; ++s)
            {
                const double y = target.at(s, 0, j);
                squares += y * y;
            }
            count += static_cast<double>(length);
        }
        lossSum += engine->computeLoss() / engine->gradientScale();
    }
    // Relates the average batch loss to the target's mean square, so the figure does not depend on
    // level alone: 0.0005 over 0.05 is 0.01. A silent target, or too few segments for one batch,
    // divides by zero, and runEpoch treats the outcome as a numerical error.
    return static_cast<float>((lossSum / static_cast<double>(batches)) / (squares / count));
}

std::vector<int64_t> TrainingSession::shuffledSegmentOrder(int64_t n, int64_t length)
{
    std::vector<int64_t> order(static_cast<size_t>(std::max<int64_t>(n, 0)));
    std::iota(order.begin(), order.end(), int64_t{ 0 });
    for (int64_t k = 1; k < n; ++k)
    {
        // The range includes k itself, so an entry may stay in place; without that, not every
        // order could occur.
        std::uniform_int_distribution<int64_t> draw(0, k);
        std::swap(order[static_cast<size_t>(k)], order[static_cast<size_t>(draw(shuffleGenerator))]);
    }
    // Cutting after the shuffle lets different segments sit out from epoch to epoch.
    order.resize(static_cast<size_t>(std::max<int64_t>(length, 0)), 0);
    return order;
}

nlohmann::json TrainingSession::trainingResult() const
{
    if (engine == nullptr)
        return nullptr;
    nlohmann::json result = engine->network().toModelJson();
    result["validation_loss"] = lastValidationLoss;
    // Covers the epochs since configure(), so it can be shorter than the epochs value, which
    // includes those the settings brought along.
    result["validation_loss_history"] = history;
    result["epochs"] = epochCount.load();
    if (data != nullptr)
    {
        result["samplerate"] = data->report.targetSampleRate;
        result["ref_file_path"] = data->report.referencePath;
        result["proc_file_path"] = data->report.processedPath;
    }
    return result;
}

} // namespace Ostrum
