#include "tests/application/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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
        const std::lock_guard<std::recursive_mutex> state(app.getStateLock());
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

} // namespace
