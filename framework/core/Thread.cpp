#include "framework/core/Thread.h"

#include <chrono>
#include <system_error>

#include <unistd.h>

namespace Ostrum
{
namespace
{
thread_local Thread* currentThread = nullptr;
}

Thread::Thread(const String& name_, Runnable* task_) : name(name_), task(task_) {}

Thread::~Thread() { stop(-1); }

void Thread::run()
{
    if (task != nullptr)
        task->run();
}

void Thread::start()
{
    std::lock_guard<std::mutex> control(lock);
    std::unique_lock<std::mutex> state(stateLock);
    if (running)
        return;
    if (handle.joinable())
        handle.join(); // an earlier run that ended by itself

    stopRequested = false;
    running = true;
    try
    {
        handle = std::thread(&Thread::threadRoutine, this);
    }
    catch (const std::system_error&)
    {
        running = false;
    }
}

bool Thread::stop(int timeoutMs)
{
    std::lock_guard<std::mutex> control(lock);
    std::unique_lock<std::mutex> state(stateLock);
    if (running)
    {
        stopRequested = true;
        const auto ended = [this] { return !running; };
        if (timeoutMs < 0)
            finished.wait(state, ended);
        else if (!finished.wait_for(state, std::chrono::milliseconds(timeoutMs), ended))
            return false; // still running: it is never killed
    }
    state.unlock();
    if (handle.joinable())
        handle.join(); // the routine has ended its task; this only waits for its return
    return true;
}

bool Thread::isRunning() const
{
    std::lock_guard<std::mutex> state(stateLock);
    return running;
}

bool Thread::currentThreadShouldStop() { return currentThread != nullptr && currentThread->isStopRequested(); }

void Thread::threadRoutine()
{
    id = static_cast<uint32_t>(::gettid());
    currentThread = this;
    run();
    currentThread = nullptr;

    std::lock_guard<std::mutex> state(stateLock);
    id = 0;
    running = false;
    finished.notify_all();
}

} // namespace Ostrum
