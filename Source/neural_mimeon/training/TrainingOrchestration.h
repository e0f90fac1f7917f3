#pragma once

// Runs one training of a capture at a time for the trace manager: locally on a training session
// (processor or graphics card) or as the cloud job of the sharing service. Every start checks the
// recording's levels, builds the training settings and keeps the shared state that the capture
// wizard shows. A local run pushes its results from the session's worker; a cloud run is followed
// by a 5000 ms timer on the message thread, whose ticks hand the job's requests to its workers
// and go on when the answers come back (a tick skips while a request is still out).
//
// A cloud run whose session is lost (the service refused the token and no new sign-in could be
// made) ends with the sign-in's text and keeps the job: the next cloud start, signed in again,
// follows that job instead of starting another.
//
// The toolkit stays outside: the owner gives the way to post a call to the message thread and
// to start and stop the timer (the toolkit's message manager and timer in the plug-in, a queue
// and a flag in tests). A finished session is deleted by a posted call, never on its own worker;
// the call holds a weak reference to the state and the session's generation, so it does nothing
// once the state is gone or the session has been replaced.

#include "Source/neural_mimeon/training/CaptureTraining.h"
#include "Source/neural_mimeon/training/TrainingJobState.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ostrum
{

class TrainingOrchestration : public CaptureTraining
{
public:
    using Poster = std::function<void(std::function<void()> call)>;
    /** true: (re)start the 5000 ms timer; false: stop it. */
    using TimerControl = std::function<void(bool run)>;

    static constexpr int timerIntervalMs = 5000;
    static constexpr double lowPrecisionGradientScale = 2560000.0;

    /** The text of a cloud run while its job is followed without trouble. */
    static constexpr const char* cloudRunningText = "Cloud Tracing in progress...";
    /** Added to the sign-in's text when a cloud run lost its session. */
    static constexpr const char* jobKeptText = "Sign in, then press Start Tracing to follow or cancel the cloud job.";

    /** The client serves the cloud job (null: cloud starts fail); requestWorker runs its requests
        (empty: the job's own threads). */
    TrainingOrchestration(std::shared_ptr<Rigvale::Sharing::TraceJobRequests> client, Poster post, TimerControl timer,
                          CloudTraceJob::Clock clock = {}, TrainingSession::EngineFactory engineFactory = {}, int threads = 4,
                          CloudTraceJob::Runner requestWorker = {});
    ~TrainingOrchestration() override;

    /** Message thread. The error text, empty when the run started; throws nothing. */
    std::string start(const CaptureTrainingRequest& request) override;
    /** Message thread. Deletes the session and returns the state to idle (the last result
        stays); a cloud job keeps running at the service. */
    void forgetRun() override;

    /** Message thread: the wizard's stop. A cloud job is cancelled, a local run asked to stop
        after the epoch in progress; stop requested stays set until the run has ended. */
    void requestStop();

    /** Message thread: the timer's tick; works only while a cloud run is busy and no request of
        its job is out. */
    void timerTick();

    TrainingJobState& getState() noexcept { return *state; }
    const TrainingJobState& getState() const noexcept { return *state; }

    /** The settings a run of the request starts with (before any check of the mode). */
    static nlohmann::json trainingSettings(const CaptureTrainingRequest& request);

private:
    std::string startCloud(const CaptureTrainingRequest& request, const nlohmann::json& settings);
    std::string startLocal(const CaptureTrainingRequest& request, nlohmann::json settings);
    void installCallbacks(TrainingSession& session, uint64_t generation);

    // The steps of a cloud run, each on the message thread when the answer it waits for came.
    bool followsCloudRun() const;
    void beginCloudRun(double progress);
    void cloudStartAnswered(const CloudTraceJob::Outcome& started);
    void followCloudJob(const CloudTraceJob::Outcome& polled);
    void cloudResultAnswered(const CloudTraceJob::Outcome& fetched, const std::vector<uint8_t>& bytes);
    void keepCloudJobForSignIn(const std::string& signInError);
    void endCloudRun(bool succeeded, std::string text);

    const Poster post;
    const TimerControl timer;
    const TrainingSession::EngineFactory engineFactory;
    const int threadCount;
    const std::shared_ptr<TrainingJobState> state;
    /** The cloud run's way to the user (message thread). */
    std::function<void(const std::string&)> tellUser;
};

} // namespace Ostrum
