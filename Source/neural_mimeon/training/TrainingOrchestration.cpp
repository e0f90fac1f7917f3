#include "Source/neural_mimeon/training/TrainingOrchestration.h"

#include "Source/neural_mimeon/training/TrainingNames.h"

#include "framework/core/JSON.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace Ostrum
{
namespace
{

constexpr int32_t cloudMode = static_cast<int32_t>(TrainingBackend::cloud);

/** The text after the last separator: only the name of the reference goes to the service. */
std::string fileNameOf(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

TrainingOrchestration::TrainingOrchestration(std::shared_ptr<Rigvale::Sharing::TraceJobRequests> client, Poster poster,
                                             TimerControl timerControl, CloudTraceJob::Clock clock, TrainingSession::EngineFactory factory,
                                             int threads, CloudTraceJob::Runner requestWorker)
    : post(std::move(poster))
    , timer(std::move(timerControl))
    , engineFactory(std::move(factory))
    , threadCount(threads)
    , state(std::make_shared<TrainingJobState>(std::move(client), post, std::move(requestWorker), std::move(clock)))
{
}

TrainingOrchestration::~TrainingOrchestration() { state->session.reset(); }

nlohmann::json TrainingOrchestration::trainingSettings(const CaptureTrainingRequest& request)
{
    return nlohmann::json{ { "predefined_config", request.configurationName },
                           { "samplerate", request.sampleRate },
                           { "predefined_stopping_criteria", request.stoppingScenario },
                           { "ref_file_name", fileNameOf(request.referencePath) } };
}

std::string TrainingOrchestration::start(const CaptureTrainingRequest& request)
{
    if (state->busy.load())
        return "Tracing already in progress";
    state->session.reset();
    state->session = std::make_unique<TrainingSession>(threadCount, engineFactory);
    ++state->sessionGeneration;
    CaptureLevelReport report;
    try
    {
        state->session->prepareCaptureData(report, request.referencePath, request.processedPath, request.sampleRate);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    if (!report.ok)
        return report.message;
    const nlohmann::json settings = trainingSettings(request);
    return request.backendMode == cloudMode ? startCloud(request, settings) : startLocal(request, settings);
}

std::string TrainingOrchestration::startCloud(const CaptureTrainingRequest& request, const nlohmann::json& settings)
{
    if (request.stoppingScenario != stoppingScenarioCloud)
        return "Cloud training only supports Auto mode";
    const std::string reference = settings["ref_file_name"].get<std::string>();
    if (reference != "v1_5_4.wav" && reference != "MimeonTone.wav")
        return "Cloud training only supports v1_5_4.wav/MimeonTone.wav";
    CloudTraceJob& job = state->cloudJob;
    if (state->resumeCloudJob && job.getJob())
    {
        // The job whose session was lost, followed again with the sign-in this start was given.
        tellUser = request.tellUser;
        state->resumeCloudJob = false;
        beginCloudRun(job.getJob()->progress / 100.0);
        if (timer)
            timer(true);
        return {};
    }
    std::optional<std::vector<uint8_t>> recording = readWholeFile(request.processedPath);
    if (!recording)
        return "Failed to load audio file";
    Variant parameters;
    const std::string text = settings.dump();
    if (!JSON::parse(String::fromUTF8Bytes(text.data(), static_cast<int64_t>(text.size())), parameters).ok)
        return "Failed to prepare the cloud trace parameters";
    const std::string name = std::filesystem::path(request.processedPath).stem().string();
    tellUser = request.tellUser;
    state->resumeCloudJob = false;
    // The run is busy from here: the wizard holds the editor and a second start is refused while
    // the job is registered, its recording uploaded and the job started.
    beginCloudRun(0.0);
    job.start(name, std::move(*recording), std::move(parameters),
              [this](const CloudTraceJob::Outcome& started) { cloudStartAnswered(started); });
    return {};
}

// The job's answers reach these steps only while the job exists, and the job is the state's,
// which the orchestration owns alone: `this` outlives every step that captures it.

bool TrainingOrchestration::followsCloudRun() const { return state->busy.load() && state->mode.load() == cloudMode; }

void TrainingOrchestration::beginCloudRun(double progress)
{
    state->success.store(false);
    state->setStatusText(cloudRunningText);
    state->progress.store(progress);
    state->mode.store(cloudMode);
    state->busy.store(true);
}

void TrainingOrchestration::cloudStartAnswered(const CloudTraceJob::Outcome& started)
{
    if (!followsCloudRun())
        return; // forgotten meanwhile: a started job goes on at the service, unfollowed
    if (!started.error.empty())
    {
        // As a refused start: nothing runs, no timer, and the user learns why.
        endCloudRun(false, started.error);
        if (tellUser)
            tellUser(started.error);
        return;
    }
    if (timer)
        timer(true);
}

std::string TrainingOrchestration::startLocal(const CaptureTrainingRequest& request, nlohmann::json settings)
{
    const bool graphicsCard = request.backendMode == static_cast<int32_t>(TrainingBackend::graphicsCard)
                              || request.backendMode == static_cast<int32_t>(TrainingBackend::graphicsCardLowPrecision);
    if (request.backendMode == static_cast<int32_t>(TrainingBackend::graphicsCardLowPrecision))
        settings["precision"] = { { "low", true }, { "gradient_scale", lowPrecisionGradientScale } };
    TrainingSession& session = *state->session;
    try
    {
        session.configure(std::move(settings), graphicsCard);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    installCallbacks(session, state->sessionGeneration);
    state->busy.store(true);
    state->success.store(false);
    const std::string note = session.getStatusText();
    state->setStatusText(note.empty() ? "Local Tracing in progress..." : "Local Tracing in progress... (" + note + ")");
    state->progress.store(0.0);
    state->mode.store(request.backendMode);
    session.run(-1);
    return {};
}

void TrainingOrchestration::installCallbacks(TrainingSession& session, uint64_t generation)
{
    // The callbacks run on the session's worker, which the state's destructor joins before the
    // state goes: the raw pointers cannot outlive what they point to.
    TrainingJobState* const shared = state.get();
    TrainingSession* const owner = &session;
    session.setCallbacks(
        [shared, owner](nlohmann::json result) {
            shared->setResult(std::move(result));
            shared->progress.store(owner->getOverallProgress());
        },
        [shared, generation, weak = std::weak_ptr<TrainingJobState>(state), post = post](const TrainingStatus& status) {
            // A stop before any epoch has no line of its own: the last text stays.
            if (!status.text.empty())
                shared->setStatusText(status.text);
            if (!status.runEnded)
                return;
            const std::lock_guard<std::mutex> ending(shared->endLock);
            shared->stopRequested.store(false);
            shared->success.store(status.finished);
            if (post)
                post([weak, generation] {
                    if (const std::shared_ptr<TrainingJobState> alive = weak.lock(); alive && alive->sessionGeneration == generation)
                        alive->session.reset();
                });
            // Last: whoever sees the run idle sees its outcome, and its session's deletion posted.
            shared->busy.store(false);
        });
}

void TrainingOrchestration::forgetRun()
{
    state->session.reset();
    state->busy.store(false);
    state->success.store(false);
    state->progress.store(0.0);
    state->setStatusText({});
    state->stopRequested.store(false);
    // A new capture does not take the result of the one before.
    state->resumeCloudJob = false;
}

void TrainingOrchestration::requestStop()
{
    const std::lock_guard<std::mutex> ending(state->endLock);
    if (!state->busy.load())
        return;
    state->stopRequested.store(true);
    if (state->mode.load() == cloudMode)
        state->cloudJob.cancel([this](const CloudTraceJob::Outcome& deleted) {
            // Otherwise the job is gone, and the next tick ends the run.
            if (deleted.sessionLost && followsCloudRun())
                keepCloudJobForSignIn(deleted.error);
        });
    else if (state->session != nullptr)
        state->session->stop();
}

void TrainingOrchestration::timerTick()
{
    // One request at a time: a tick that finds one still out leaves the job to its answer.
    if (!followsCloudRun() || state->cloudJob.isRequesting())
        return;
    state->cloudJob.pollIfDue([this](const CloudTraceJob::Outcome& polled) { followCloudJob(polled); });
}

void TrainingOrchestration::followCloudJob(const CloudTraceJob::Outcome& polled)
{
    if (!followsCloudRun())
        return;
    CloudTraceJob& job = state->cloudJob;
    state->progress.store(job.getJob() ? static_cast<double>(job.getJob()->progress) / 100.0 : 0.0);
    if (polled.sessionLost)
        return keepCloudJobForSignIn(polled.error);
    if (job.isRunning())
    {
        // A poll that failed is tried again at the next tick; meanwhile the user sees why.
        state->setStatusText(polled.error.empty() ? cloudRunningText : polled.error);
        return;
    }
    job.fetchResult([this](const CloudTraceJob::Outcome& fetched, std::vector<uint8_t> bytes) { cloudResultAnswered(fetched, bytes); });
}

void TrainingOrchestration::cloudResultAnswered(const CloudTraceJob::Outcome& fetched, const std::vector<uint8_t>& bytes)
{
    if (!followsCloudRun())
        return;
    if (fetched.sessionLost)
        return keepCloudJobForSignIn(fetched.error);
    if (!fetched.error.empty())
        return endCloudRun(false, fetched.error);
    nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded())
        return endCloudRun(false, "The cloud trace result could not be read");
    state->setResult(std::move(parsed));
    endCloudRun(true, "Cloud Tracing finished");
}

void TrainingOrchestration::keepCloudJobForSignIn(const std::string& signInError)
{
    state->resumeCloudJob = true;
    const std::string text = signInError + "\n" + jobKeptText;
    endCloudRun(false, text);
    if (tellUser)
        tellUser(text);
}

void TrainingOrchestration::endCloudRun(bool succeeded, std::string text)
{
    state->setStatusText(std::move(text));
    state->stopRequested.store(false);
    state->success.store(succeeded);
    if (timer)
        timer(false);
    // Last: whoever sees the run idle sees its outcome.
    state->busy.store(false);
}

} // namespace Ostrum
