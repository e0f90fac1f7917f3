#pragma once

#include "framework/core/String.h"
#include "framework/core/Uncopyable.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Ostrum
{

// A task that a Thread runs: run() holds its whole work.
class Runnable
{
public:
    virtual ~Runnable() = default;
    virtual void run() = 0;
};

// Runs one Runnable on its own thread of the operating system.
//
// Stopping is cooperative: stop() asks the task to end (isStopRequested(), or
// Thread::currentThreadShouldStop() from inside the task) and waits for it up to a time-out. A
// thread is never killed: when the task does not end in time, stop() returns false and the task
// goes on running; the Thread then stays running until the task ends, and the destructor waits
// for it. A task that may be stopped with a time-out must poll the stop request.
//
// A class that overrides run() must stop the thread in its own destructor, while its run() is
// still alive.
class Thread : private Uncopyable
{
public:
    // The task is not owned; its creator deletes it after the thread.
    Thread(const String& name, Runnable* task);

    // Waits without limit for a running task (stop with -1).
    virtual ~Thread();

    // Calls the task's run(). Runs on the thread.
    virtual void run();

    // Starts the thread when none runs; does nothing while one runs. When the system cannot create
    // a thread, the Thread stays idle. A new start clears an earlier stop request.
    void start();

    // Asks the task to stop and waits for it to end: true when no thread was running or it ended
    // within timeoutMs milliseconds (a negative time-out waits for ever), false when it was still
    // running at the time-out. start() calls made meanwhile wait until the stop is over.
    bool stop(int timeoutMs);

    bool isRunning() const;
    bool isStopRequested() const { return stopRequested.load(); }

    // True when the Thread running the calling code has been asked to stop; false on threads
    // that no Thread runs.
    static bool currentThreadShouldStop();

    const String& getName() const { return name; }

    // The system's id of the running thread (as gettid gives it), 0 when no thread runs.
    uint32_t getThreadId() const { return id.load(); }

private:
    void threadRoutine();

    std::atomic<uint32_t> id{ 0 };
    String name;
    std::thread handle;
    std::mutex lock; // serialises start and stop
    std::atomic<bool> stopRequested{ false };
    Runnable* task;

    mutable std::mutex stateLock;
    std::condition_variable finished;
    bool running = false;
};

// The framework's lock: re-entrant for the thread that holds it.
class CriticalSection : private Uncopyable
{
public:
    CriticalSection() = default;
    ~CriticalSection() = default;

    void enter() { mutex.lock(); }
    void exit() { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
};

} // namespace Ostrum
