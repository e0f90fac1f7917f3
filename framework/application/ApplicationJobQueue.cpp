#include "framework/application/ApplicationJobQueue.h"

#include "framework/application/MidiBinding.h"

#include <mutex>

namespace Ostrum
{

bool ApplicationJobQueue::post(const PostedJob& job) noexcept
{
    if (queue.push(job))
        return true;
    dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool ApplicationJobQueue::isMergeable(const PostedJob& job) noexcept
{
    return job.kind == PostedJob::GlobalAction && (job.target == PresetNext || job.target == PresetPrevious);
}

bool ApplicationJobQueue::take(PostedJob& job) noexcept
{
    if (carried)
    {
        job = *carried;
        carried.reset();
        return true;
    }
    return queue.pop(job);
}

int ApplicationJobQueue::runTurn(ApplicationStateLock& stateLock, const Runner& run)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();

    // The jobs waiting now; those posted while the turn runs are the next turn's.
    std::size_t allowance = queue.getClaimedCount() + (carried ? 1 : 0);
    int ran = 0;
    while (allowance > 0)
    {
        if (stateLock.hasWaiters() || (ran > 0 && Clock::now() - start >= turnBudget))
            break;
        const std::unique_lock<ApplicationStateLock> lock(stateLock, std::try_to_lock);
        if (!lock.owns_lock())
            break;

        PostedJob job;
        if (!take(job))
            break;
        --allowance;

        int repeats = 1;
        PostedJob next;
        while (isMergeable(job) && allowance > 0 && take(next))
        {
            --allowance;
            if (next.kind == job.kind && next.target == job.target)
                ++repeats;
            else
            {
                carried = next;
                ++allowance;
                break;
            }
        }

        run(job, repeats);
        ran += repeats;
    }
    return ran;
}

} // namespace Ostrum
