#pragma once

// What the trace manager asks of the training of a capture: to start a run with the capture's
// recordings and choices, and to forget the run when a new capture begins. The training
// orchestration (local runs on the training session, cloud runs through the sharing service)
// implements it; the trace manager owns one.

#include <cstdint>
#include <functional>
#include <string>

namespace Ostrum
{

/** The backend modes of a run. */
enum class TrainingBackend : int32_t
{
    processor = 0,
    graphicsCard = 1,
    graphicsCardLowPrecision = 2,
    cloud = 3
};

/** One run as the trace manager asks for it. */
struct CaptureTrainingRequest
{
    std::string referencePath; ///< the reference test tone
    std::string processedPath; ///< the device's recording
    int32_t sampleRate = 48000;
    std::string configurationName; ///< one of predefinedConfigNames
    int32_t backendMode = 1;       ///< a TrainingBackend
    std::string stoppingScenario;  ///< one of the stopping scenarios
    /** What the run has to tell the user after the start returned (a cloud job the service
        refused, a sign-in lost meanwhile), on the message thread; may be empty. */
    std::function<void(const std::string& message)> tellUser;
};

class CaptureTraining
{
public:
    virtual ~CaptureTraining() = default;

    /** Message thread. Starts a run; returns the text to show the user when it cannot (for
        example "Tracing already in progress"), the empty text when the run started or goes on
        starting (a cloud job, whose refusal reaches the request's tellUser). Throws nothing. */
    virtual std::string start(const CaptureTrainingRequest& request) = 0;

    /** Message thread. Forgets the run of the current capture: a local session is deleted (its
        worker stopped and joined), the progress is 0, nothing is busy, successful or asked to
        stop, the status text is empty. A cloud job is not cancelled: it keeps running at the
        service and is no longer followed. */
    virtual void forgetRun() = 0;
};

/** The training of a build that has none yet: every start is refused with the reason. */
class UnavailableCaptureTraining final : public CaptureTraining
{
public:
    std::string start(const CaptureTrainingRequest&) override { return "Capture training is not available in this version"; }
    void forgetRun() override {}
};

} // namespace Ostrum
