/*
 * Runs version queries on one worker thread, which sleeps on a condition variable until a check is
 * queued or the checker is being destroyed. A request raises the checking flag and queues the
 * work; the worker then asks over the transport, follows redirects, stores the version text and
 * tells the listeners, after which the flag drops. Two mutexes split the state: workLock covers
 * the queue and stop flags, lock covers the listener list and the latest version. The outcome and
 * the download link are worked out on demand from the stored text.
 */
#include "Source/content/SoftwareUpdateChecker.h"

#include <algorithm>
#include <chrono>

// latestVersion copies from the member settings, since s has been moved from by then; this relies
// on settings being declared before it. Until a query ends, the installed version stands as the
// latest.
SoftwareUpdateChecker::SoftwareUpdateChecker(Settings s, std::unique_ptr<Rigvale::Sharing::SharingTransport> t, bool checkNow)
    : settings(std::move(s)), transport(std::move(t)), latestVersion(settings.installedVersion)
{
    worker = std::thread([this] { runWorker(); });
    if (checkNow)
        checkForUpdate();
}

SoftwareUpdateChecker::~SoftwareUpdateChecker()
{
    {
        // Set under workLock so that the worker cannot test its condition, miss the notification
        // and then sleep for good.
        const std::lock_guard<std::mutex> guard(workLock);
        stopping = true;
    }
    workToDo.notify_one();
    worker.join();
}

void SoftwareUpdateChecker::addListener(Listener* listener)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    if (listener == nullptr || std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
        return;
    listeners.push_back(listener);
    if (!checking.load())
        listener->updateCheckFinished();
}

void SoftwareUpdateChecker::removeListener(Listener* listener)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void SoftwareUpdateChecker::checkForUpdate()
{
    // exchange returns the old value, so of several simultaneous callers just one queues a check.
    // The flag stays up until the listeners have been told, so a request made from inside a
    // callback is dropped.
    if (checking.exchange(true))
        return;
    {
        const std::lock_guard<std::mutex> guard(workLock);
        checkQueued = true;
    }
    workToDo.notify_one();
}

void SoftwareUpdateChecker::runWorker()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard(workLock);
            workToDo.wait(guard, [this] { return checkQueued || stopping; });
            // Tested ahead of the queued check: one that has not started yet is given up on
            // destruction.
            if (stopping)
                return;
            checkQueued = false;
        }
        queryLatestVersion();
        notifyListeners();
    }
}

void SoftwareUpdateChecker::notifyListeners()
{
    // Under the lock: a listener that is being removed waits until the walk is over, so none is
    // told after its destructor ran. Checking ends inside the lock, so a listener added after the
    // walk is told by addListener itself.
    const std::lock_guard<std::recursive_mutex> guard(lock);
    // The size is read anew on each turn, so a listener added from within a callback is still
    // reached, and an index survives the vector's reallocation.
    for (std::size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->updateCheckFinished();
    checking.store(false);
}

std::string SoftwareUpdateChecker::queryAddress() const
{
    return settings.serviceAddress.empty() ? std::string() : settings.serviceAddress + std::to_string(settings.productNumber);
}

std::string SoftwareUpdateChecker::queryLatestVersion()
{
    using Rigvale::Sharing::SharingRequest;
    using Rigvale::Sharing::SharingResponse;
    using Clock = std::chrono::steady_clock;
    // One deadline for all hops: with a limit of 10000 ms, a first answer after 4000 ms leaves
    // about 6000 ms for the next request.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(settings.timeLimitMs);

    // This reading stands when the loop ends without an answer: no transport, no address, no time
    // left or a failed send.
    RigvaleUpdates::VersionReading reading{ {}, RigvaleUpdates::noStreamError };
    std::string address = queryAddress();
    for (int redirects = 0; transport != nullptr && !address.empty(); ++redirects)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        SharingRequest request;
        request.url = address;
        request.headers = { { "Content-Type", "application/json" } };
        request.collectsAnswerHeaders = true;
        request.connectTimeoutMs = settings.connectTimeoutMs;
        request.timeLimitMs = static_cast<int32_t>(left);
        request.answerLimitBytes = settings.answerLimitBytes;
        const SharingResponse response = transport->send(request);
        if (response.outcome == SharingResponse::Outcome::noAnswer)
            break;
        if (response.outcome == SharingResponse::Outcome::tooLarge)
        {
            reading = { {}, RigvaleUpdates::unexpectedAnswerError };
            break;
        }
        // With redirectsToFollow at 5, up to six requests go out; a sixth redirect is read as a
        // plain answer, and its status makes it unexpected.
        if (RigvaleUpdates::isRedirectStatus(response.statusCode) && redirects < settings.redirectsToFollow)
        {
            const std::string* location = response.findHeader("Location");
            address = location != nullptr ? RigvaleUpdates::redirectTarget(address, *location) : std::string();
            if (!address.empty())
                continue;
        }
        reading = RigvaleUpdates::readVersionAnswer(response.statusCode, response.body);
        break;
    }
    // Taken only after the network work, so a view reading the version does not wait for the
    // query.
    const std::lock_guard<std::recursive_mutex> guard(lock);
    latestVersion = reading.latestVersion;
    return reading.error;
}

std::string SoftwareUpdateChecker::getLatestVersion() const
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    return latestVersion;
}

RigvaleUpdates::Outcome SoftwareUpdateChecker::getOutcome() const
{
    return RigvaleUpdates::outcomeFor(settings.installedVersion, getLatestVersion());
}

std::string SoftwareUpdateChecker::getDownloadUrl(int operatingSystemType) const
{
    return RigvaleUpdates::downloadLink(getLatestVersion(), operatingSystemType, settings.downloads);
}
