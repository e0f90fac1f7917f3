#include "framework/core/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs for a fixed time, or until its thread is asked to stop when it polls.
struct TimedTask : Ostrum::Runnable
{
    TimedTask(std::chrono::milliseconds length_, bool polls_) : length(length_), polls(polls_) {}

    void run() override
    {
        runs.fetch_add(1);
        const auto end = Clock::now() + length;
        while (Clock::now() < end)
        {
            if (polls && Ostrum::Thread::currentThreadShouldStop())
            {
                stoppedEarly = true;
                return;
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    std::chrono::milliseconds length;
    bool polls;
    std::atomic<int> runs{ 0 };
    std::atomic<bool> stoppedEarly{ false };
};

TEST(ThreadConcurrency, StopOfAThreadNeverStartedSucceedsAtOnce)
{
    TimedTask task(0ms, false);
    Ostrum::Thread thread(Ostrum::String::fromUTF8("idle"), &task);
    EXPECT_TRUE(thread.stop(0));
    EXPECT_FALSE(thread.isStopRequested());
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(task.runs.load(), 0);
}

TEST(ThreadConcurrency, ZeroTimeOutOnABusyTaskReturnsAtOnceAndReportsFailure)
{
    TimedTask task(1000ms, false);
    Ostrum::Thread thread(Ostrum::String::fromUTF8("busy"), &task);
    thread.start();
    std::this_thread::sleep_for(20ms);

    const auto start = Clock::now();
    EXPECT_FALSE(thread.stop(0));
    EXPECT_LT(millisecondsSince(start), 100);
    EXPECT_TRUE(thread.isStopRequested());

    // Nothing was killed: the task goes on to its end, and a later stop waits for it.
    EXPECT_TRUE(thread.isRunning());
    EXPECT_NE(thread.getThreadId(), 0u);
    EXPECT_TRUE(thread.stop(-1));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.getThreadId(), 0u);
    EXPECT_EQ(task.runs.load(), 1);
}

TEST(ThreadConcurrency, LongTimeOutReturnsWhenTheTaskEnds)
{
    TimedTask task(100ms, false);
    Ostrum::Thread thread(Ostrum::String::fromUTF8("short"), &task);
    const auto start = Clock::now();
    thread.start();
    EXPECT_TRUE(thread.stop(5000));
    const auto elapsed = millisecondsSince(start);
    EXPECT_GE(elapsed, 100);
    EXPECT_LT(elapsed, 1000); // about 100 ms, nowhere near the 5000 ms time-out
    EXPECT_FALSE(thread.isRunning());
}

TEST(ThreadConcurrency, PollingTaskEndsEarlyOnStop)
{
    TimedTask task(10000ms, true);
    Ostrum::Thread thread(Ostrum::String::fromUTF8("polling"), &task);
    thread.start();
    std::this_thread::sleep_for(20ms);
    const auto start = Clock::now();
    EXPECT_TRUE(thread.stop(5000));
    EXPECT_LT(millisecondsSince(start), 1000);
    EXPECT_TRUE(task.stoppedEarly.load());

    // A restart clears the old stop request, so the task runs again until asked once more.
    thread.start();
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_TRUE(thread.stop(5000));
    EXPECT_EQ(task.runs.load(), 2);
}

TEST(ThreadConcurrency, StartWhileRunningStartsOneThreadOnly)
{
    TimedTask task(50ms, false);
    {
        Ostrum::Thread thread(Ostrum::String::fromUTF8("twice"), &task);
        thread.start();
        thread.start();
        // Starting from other threads at the same time starts nothing more either.
        std::thread a([&] { thread.start(); });
        std::thread b([&] { thread.start(); });
        a.join();
        b.join();
    } // the destructor waits for the task
    EXPECT_EQ(task.runs.load(), 1);
}

TEST(ThreadConcurrency, CriticalSectionIsReentrantAndExcludesOtherThreads)
{
    Ostrum::CriticalSection section;
    long long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i)
        {
            section.enter();
            section.enter(); // re-entered by its owner
            ++counter;
            section.exit();
            section.exit();
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 60000);
}
} // namespace
