#include "tests/application/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace app_test;

// An audio thread sends MIDI through the bindings and automates host parameters, a host thread
// saves and restores the state, and the message thread selects programs, changes metadata,
// undoes and runs the queued jobs, all at once.
TEST(AudioApplicationConcurrency, AudioHostAndMessageThreadsTogether)
{
    const std::string root = freshFolder("concurrency");
    writeFile(root + "/presets/User Presets 1/Clean.rvup", programJson("Clean", "User Presets 1", 0.1f));
    writeFile(root + "/presets/User Presets 1/Lead.rvup", programJson("Lead", "User Presets 1", 0.3f));
    TestApplication app;
    app.recordCalls = false;
    app.start(root);
    ASSERT_TRUE(app.getMidiLearnHandler()
                    ->fromJson(json(R"({ "CC" : [ { "7" : "Gain", "Min" : 0, "Max" : 1 },
                                                 { "64" : "Preset - Next", "Min" : 0, "Max" : 1 },
                                                 { "20" : "Mix", "Min" : 100, "Max" : 900, "Tap" : true } ],
                                        "PC" : [ { "3" : "Switch", "Min" : 0, "Max" : 1 } ] })"),
                               false)
                    .ok);
    const std::vector<char> chunk = app.createStateChunk();

    std::atomic<bool> stop{ false };
    std::atomic<int> audioPasses{ 0 };
    std::thread audio([&] {
        int i = 0;
        while (!stop.load())
        {
            app.dispatchMidiMessage(0xB0, 7, static_cast<uint8_t>(i % 128));
            app.dispatchMidiMessage(0xC0, 3, 0);
            if (i % 50 == 0)
                app.dispatchMidiMessage(0xB0, 64, 127);
            if (i % 7 == 0)
                app.dispatchMidiMessage(0xB0, 20, 1);
            app.setHostParameterValueNotifyingHost(1, static_cast<float>(i % 100) / 100.0f);
            ++i;
            audioPasses.store(i);
        }
    });
    std::thread hostThread([&] {
        for (int i = 0; i < 300; ++i)
        {
            const std::vector<char> saved = app.createStateChunk();
            app.restoreState(i % 2 == 0 ? saved.data() : chunk.data(), i % 2 == 0 ? saved.size() : chunk.size());
        }
    });

    // The message thread goes on until the audio thread has done its share too, however the
    // threads are scheduled.
    for (int i = 0; i < 300 || audioPasses.load() < 2000; ++i)
    {
        app.selectProgram(i % 3, false);
        app.setProgramMetadataUndoable(str("TempoBpm"), Variant::fromDouble(100.0 + i % 50));
        app.getUndoHandler().undo();
        app.hostParameterGestureChanged(2, true);
        app.setHostParameterValueNotifyingHost(2, 0.5f);
        app.hostParameterGestureChanged(2, false);
        app.dispatchPendingJobs();
    }
    hostThread.join();
    stop.store(true);
    audio.join();
    app.dispatchPendingJobs();

    const Program* program = app.getActiveProgram();
    ASSERT_NE(program, nullptr);
    for (int i = 0; i < program->getParameterCount(); ++i)
        EXPECT_FLOAT_EQ(program->getParameter(i).value, app.getHostParameterValue(i)) << i;
}

// The toolkit reports a gesture while it holds the parameter's listener lock, which the audio
// thread also takes when MIDI sets that parameter: a gesture must go through while another thread
// holds the state lock (a host restoring a session), or the audio thread would wait for that
// restore. The gesture's action lands in the history all the same.
TEST(AudioApplicationConcurrency, GesturesNeverWaitForTheStateLock)
{
    TestApplication app;
    app.start(freshFolder("gesture-lock"));

    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    bool gestureDone = false;
    bool release = false;

    std::thread restorer([&] {
        const std::lock_guard<ApplicationStateLock> state(app.getStateLock());
        std::unique_lock<std::mutex> lock(m);
        held = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });

    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return held; });
    }
    std::thread gesture([&] {
        app.hostParameterGestureChanged(1, true);
        app.host[1].store(0.6f);
        app.hostParameterGestureChanged(1, false);
        const std::lock_guard<std::mutex> lock(m);
        gestureDone = true;
        cv.notify_all();
    });

    bool finishedWhileHeld = false;
    {
        std::unique_lock<std::mutex> lock(m);
        // The limit only turns a gesture stuck behind the lock into a failure instead of a hang.
        finishedWhileHeld = cv.wait_for(lock, std::chrono::seconds(120), [&] { return gestureDone; });
        release = true;
        cv.notify_all();
    }
    restorer.join();
    gesture.join();

    EXPECT_TRUE(finishedWhileHeld);
    ASSERT_EQ(app.getUndoHandler().getActionCount(), 1);
    EXPECT_NEAR(app.getUndoHandler().getAction(0).newValue.getDouble(), 0.6, 1e-6);
}

/** A program load takes real time here, and each one notes whether a thread was waiting for the
    state lock when it finished. */
class SlowLoadApplication : public TestApplication
{
public:
    void currentProgramChanged() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (getStateLock().hasWaiters())
            loadsEndedWithAWaiter.fetch_add(1);
        loads.fetch_add(1);
    }

    std::atomic<int> loads{ 0 };
    std::atomic<int> loadsEndedWithAWaiter{ 0 };
};

// An expression pedal bound to global actions streams messages from the audio thread, far more
// than the message thread can load programs, while the host saves its session again and again.
// The message thread's turns give the state lock up to a waiting save: no save waits for more
// than the one program load that was running when it came.
TEST(AudioApplicationConcurrency, AJobFloodLetsEveryStateSaveInAfterOneJob)
{
    const std::string root = freshFolder("flood");
    for (const char* name : { "A", "B", "C" })
        writeFile(root + "/presets/User Presets 1/" + name + ".rvup", programJson(name, "User Presets 1"));
    SlowLoadApplication app;
    app.recordCalls = false;
    app.setJobTurnBudget(ApplicationJobQueue::defaultTurnBudget);
    app.start(root);
    // Next and Previous alternate, so that no two waiting jobs merge: every job is a load.
    ASSERT_TRUE(app.getMidiLearnHandler()
                    ->fromJson(json(R"({ "CC" : [ { "64" : "Preset - Next", "Min" : 0, "Max" : 1 },
                                                 { "65" : "Preset - Previous", "Min" : 0, "Max" : 1 } ] })"),
                               false)
                    .ok);

    std::atomic<bool> stop{ false };
    // Only a limit for a broken build, in which a save would wait for the whole flood.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::thread audio([&] {
        for (int i = 0; !stop.load() && std::chrono::steady_clock::now() < deadline; ++i)
        {
            app.dispatchMidiMessage(0xB0, i % 2 == 0 ? 64 : 65, 127);
            if (i % 64 == 0)
                std::this_thread::yield();
        }
    });
    std::thread message([&] {
        while (!stop.load())
        {
            app.dispatchPendingJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    // Saves start while loads run: wait for the flood to be under way first.
    while (app.loads.load() < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int worst = 0;
    std::vector<char> chunk;
    for (int save = 0; save < 40; ++save)
    {
        const int before = app.loadsEndedWithAWaiter.load();
        chunk = app.createStateChunk();
        worst = std::max(worst, app.loadsEndedWithAWaiter.load() - before);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    stop.store(true);
    audio.join();
    message.join();

    EXPECT_LE(worst, 1);
    EXPECT_GT(app.loads.load(), 40);
    EXPECT_GT(app.getDroppedJobCount(), 0u) << "the audio thread did not flood the queue";
    EXPECT_GT(chunk.size(), 2u);
}

// A turn that finds the state lock held (a host restoring a session) leaves every job for the
// next turn instead of waiting.
TEST(AudioApplicationConcurrency, ATurnLeavesItsJobsWhenTheStateLockIsHeld)
{
    TestApplication app;
    app.start(freshFolder("held"));
    PostedJob job;
    job.kind = PostedJob::GlobalAction;
    job.target = TunerShowHide;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(app.postJob(job));

    std::atomic<bool> held{ false };
    std::atomic<bool> release{ false };
    std::thread restorer([&] {
        const std::lock_guard<ApplicationStateLock> state(app.getStateLock());
        held.store(true);
        while (!release.load())
            std::this_thread::yield();
    });
    while (!held.load())
        std::this_thread::yield();
    EXPECT_EQ(app.dispatchPendingJobs(), 0);
    release.store(true);
    restorer.join();
    EXPECT_EQ(app.dispatchPendingJobs(), 3);
}

} // namespace
