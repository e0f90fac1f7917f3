#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace Rigvale::Sharing
{

/** The worker threads of the sharing manager's jobs. A job captures by value what it needs (texts,
    the client as a shared pointer) and hands its result back to the message thread through a weak
    reference, so it never touches its owner. The owner's destruction waits, up to a limit, for
    the jobs still running; a job that outlasts the limit (a request in a stalled transfer) still
    touches nothing that was freed. */
class SharingJobs
{
public:
    explicit SharingJobs(std::chrono::milliseconds destructionWaitLimit) : waitLimit(destructionWaitLimit) {}
    ~SharingJobs();

    SharingJobs(const SharingJobs&) = delete;
    SharingJobs& operator=(const SharingJobs&) = delete;

    /** Runs the job on a thread of its own. */
    void start(std::function<void()> job);

    /** The jobs that have not finished yet. */
    int running() const;

    /** Waits until no job runs or the time passes; true when none runs. */
    bool waitForIdle(std::chrono::milliseconds limit) const;

private:
    struct Board
    {
        mutable std::mutex lock;
        std::condition_variable idle;
        int count = 0;
    };

    const std::chrono::milliseconds waitLimit;
    const std::shared_ptr<Board> board = std::make_shared<Board>();
};

} // namespace Rigvale::Sharing
