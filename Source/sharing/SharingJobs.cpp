#include "Source/sharing/SharingJobs.h"

#include <thread>

namespace Rigvale::Sharing
{

SharingJobs::~SharingJobs() { waitForIdle(waitLimit); }

void SharingJobs::start(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> hold(board->lock);
        ++board->count;
    }
    // The thread holds the board, never the owner: it may finish after the owner is gone.
    std::thread([shared = board, work = std::move(job)]() mutable {
        work();
        work = nullptr; // the job's captures go before the owner learns it finished
        const std::lock_guard<std::mutex> hold(shared->lock);
        --shared->count;
        shared->idle.notify_all();
    }).detach();
}

int SharingJobs::running() const
{
    const std::lock_guard<std::mutex> hold(board->lock);
    return board->count;
}

bool SharingJobs::waitForIdle(std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> hold(board->lock);
    return board->idle.wait_for(hold, limit, [this] { return board->count == 0; });
}

} // namespace Rigvale::Sharing
