#include "framework/core/PagePrefaulter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Ostrum::PagePrefaulter
{

namespace
{
struct Region
{
    char* next;
    char* end;
    std::chrono::steady_clock::time_point due;
};

// Configuration often replaces a buffer at once (a unit made at one rate is prepared at another):
// a region is brought in only once it has lasted this long, so a replaced one costs nothing.
constexpr std::chrono::milliseconds settleTime{ 250 };

// The worker brings a region in a chunk at a time and looks at the queue between chunks, so that
// a withdrawal waits for one chunk at most.
constexpr std::size_t chunk = std::size_t(2) << 20;

class Worker
{
public:
    void post(void* start, std::size_t bytes)
    {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            if (stopped)
                return;
            queue.push_back(
                Region{ static_cast<char*>(start), static_cast<char*>(start) + bytes, std::chrono::steady_clock::now() + settleTime });
            if (!started)
            {
                thread = std::thread([this] { run(); });
                started = true;
            }
        }
        wake.notify_all();
    }

    void withdraw(void* start) noexcept
    {
        std::unique_lock<std::mutex> lock(mutex);
        queue.erase(std::remove_if(queue.begin(), queue.end(), [start](const Region& r) { return r.next == start; }), queue.end());
        settled.notify_all();
        // The region under way stops after its current chunk.
        if (busyWith == start)
            stopBusy = true;
        settled.wait(lock, [this, start] { return busyWith != start; });
    }

    void waitUntilIdle()
    {
        std::unique_lock<std::mutex> lock(mutex);
        settled.wait(lock, [this] { return stopped || (queue.empty() && busyWith == nullptr); });
    }

    /** Ends the thread (its code may be unloaded with the module next): what is queued stays
        to be faulted in by its first touch. */
    void stop() noexcept
    {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            stopped = true;
            queue.clear();
            stopBusy = true;
        }
        wake.notify_all();
        settled.notify_all();
        if (thread.joinable())
            thread.join();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            wake.wait(lock, [this] { return stopped || !queue.empty(); });
            if (stopped)
                return;
            // Regions are queued in the order they fall due; the front may be withdrawn meanwhile.
            if (const auto due = queue.front().due; std::chrono::steady_clock::now() < due)
            {
                wake.wait_until(lock, due);
                continue;
            }
            Region region = queue.front();
            queue.pop_front();
            busyWith = region.next;
            stopBusy = false;
            while (region.next < region.end)
            {
                const std::size_t length = std::min(chunk, static_cast<std::size_t>(region.end - region.next));
                lock.unlock();
                const bool brought = bringIn(region.next, length);
                lock.lock();
                region.next += length;
                if (!brought || stopBusy)
                    break;
            }
            busyWith = nullptr;
            settled.notify_all();
        }
    }

    static bool bringIn(char* start, std::size_t length) noexcept
    {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
        return madvise(start, length, MADV_POPULATE_WRITE) == 0;
#else
        (void)start;
        (void)length;
        return false;
#endif
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable settled;
    std::deque<Region> queue;
    void* busyWith = nullptr; // the start the region under way was posted with
    bool stopBusy = false;
    bool started = false;
    bool stopped = false;
    std::thread thread;
};

Worker& worker()
{
    // Never destroyed: buffers may be released by static destructors after the thread ended.
    static Worker* const instance = new Worker();
    return *instance;
}

// The thread ends with the program or the module (a host unloads a plug-in's library, and a
// thread left running its code would then crash).
struct WorkerStop
{
    ~WorkerStop() { worker().stop(); }
} const workerStop;
} // namespace

void post(void* start, std::size_t bytes) { worker().post(start, bytes); }

void withdraw(void* start) noexcept { worker().withdraw(start); }

void waitUntilIdle() { worker().waitUntilIdle(); }

} // namespace Ostrum::PagePrefaulter
