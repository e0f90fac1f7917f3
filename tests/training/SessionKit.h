#pragma once

// The kit of the training session and orchestration tests: a small synthetic capture (a
// saturating device on a swept tone), a recorder of the session's callbacks that a test can wait
// on, and engine factories for the smallest network and for a missing graphics back end.

#include "Source/neural_mimeon/training/TrainingSession.h"
#include "tests/training/TrainingNetworkKit.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace training_test
{

/** A capture whose device is y = tanh(3x) + 0.2 x[n-1] over a tone of rising pitch. */
inline std::unique_ptr<Ostrum::CaptureData> syntheticCapture(int64_t trainingLength, int64_t validationLength)
{
    const auto dataset = [](int64_t n, int64_t offset) {
        std::vector<float> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
        {
            const double t = static_cast<double>(i + offset);
            x[static_cast<size_t>(i)] = static_cast<float>(0.6 * std::sin(0.01 * t + 1e-6 * t * t));
            const double previous = i > 0 ? x[static_cast<size_t>(i - 1)] : 0.0;
            y[static_cast<size_t>(i)] = static_cast<float>(std::tanh(3.0 * x[static_cast<size_t>(i)]) + 0.2 * previous);
        }
        const Ostrum::ConstSampleView in{ { n, 1, 1 }, { 1, n, n }, x.data() };
        const Ostrum::ConstSampleView out{ { n, 1, 1 }, { 1, n, n }, y.data() };
        return std::make_unique<Ostrum::CaptureDataset>(in, out);
    };
    auto data = std::make_unique<Ostrum::CaptureData>();
    data->training = dataset(trainingLength, 0);
    data->validation = dataset(validationLength, trainingLength);
    data->report.targetSampleRate = 48000.0;
    data->report.referencePath = "reference.wav";
    data->report.processedPath = "processed.wav";
    return data;
}

/** Segments of the synthetic captures: 16 x 32 samples a batch. */
inline constexpr uint64_t smallSegment = 32;

/** Settings of the smallest network there is (receptive field 4). */
inline nlohmann::json tinySettings() { return nlohmann::json{ { "config", tinyConfig(false) } }; }

/** Builds engines on the processor and refuses the graphics card as a machine without an
    adapter does. */
inline std::unique_ptr<Ostrum::TrainingWrapper> noAdapterEngine(const nlohmann::json& settings, int64_t length, int64_t batch,
                                                                bool graphicsCard, int threads)
{
    if (graphicsCard)
        throw std::runtime_error("no graphics adapter");
    return std::make_unique<Ostrum::TrainingWrapper>(settings, length, batch, false, threads);
}

/** What a session's callbacks delivered, safe to read while the worker runs. */
class RunRecorder
{
public:
    Ostrum::TrainingSession::ResultCallback results()
    {
        return [this](nlohmann::json result) {
            const std::lock_guard<std::mutex> lock(mutex);
            resultList.push_back(std::move(result));
        };
    }

    Ostrum::TrainingSession::StatusCallback statuses()
    {
        return [this](const Ostrum::TrainingStatus& status) {
            const std::lock_guard<std::mutex> lock(mutex);
            statusList.push_back(status);
            changed.notify_all();
        };
    }

    void install(Ostrum::TrainingSession& session) { session.setCallbacks(results(), statuses()); }

    /** Waits until a run has been reported ended (true) or the limit passed (false). The limit
        is long for the sanitizer builds; a recorder must outlive the session it listens to. */
    bool waitForEnd(std::chrono::seconds limit = std::chrono::seconds(500))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [this] { return endsLocked() > 0; });
    }

    int ends()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return endsLocked();
    }

    std::vector<Ostrum::TrainingStatus> statusCopy()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return statusList;
    }

    std::vector<nlohmann::json> resultCopy()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return resultList;
    }

private:
    int endsLocked() const
    {
        int n = 0;
        for (const Ostrum::TrainingStatus& s : statusList)
            n += s.runEnded ? 1 : 0;
        return n;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Ostrum::TrainingStatus> statusList;
    std::vector<nlohmann::json> resultList;
};

} // namespace training_test
