#include "tests/application/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
using namespace app_test;

/** Bank "User Presets 1": A, B, C, D and the bank's Default; CC 64 is "Preset - Next", CC 65
    "Preset - Previous", CC 66 "Tuner - Show/Hide". */
void startWithPresets(TestApplication& app)
{
    const std::string root = freshFolder("turns");
    for (const char* name : { "A", "B", "C", "D" })
        writeFile(root + "/presets/User Presets 1/" + name + ".rvup", programJson(name, "User Presets 1"));
    app.start(root);
    ASSERT_TRUE(app.getMidiLearnHandler()
                    ->fromJson(json(R"({ "CC" : [ { "64" : "Preset - Next", "Min" : 0, "Max" : 1 },
                                                 { "65" : "Preset - Previous", "Min" : 0, "Max" : 1 },
                                                 { "66" : "Tuner - Show/Hide", "Min" : 0, "Max" : 1 } ] })"),
                               false)
                    .ok);
    app.selectProgramByName(str("A"), true);
    app.programChanges = 0;
}

void press(TestApplication& app, char key) { app.dispatchMidiMessage(0xB0, key == 'N' ? 64 : key == 'P' ? 65 : 66, 127); }

// Jobs waiting one after another as the same step ("Next" or "Previous") are one run: every step
// moves the current program as it would alone, but only the program the run ends on is loaded.
TEST(JobTurns, RunsOfPresetStepsLoadOnlyTheProgramTheyEndOn)
{
    struct Case
    {
        const char* keys;
        int loads;
    };
    const Case cases[] = { { "NNN", 1 }, { "NNNNN", 1 }, { "NNPP", 2 }, { "NPNP", 4 }, { "NTN", 2 }, { "PPPPPPP", 1 } };
    for (const Case& c : cases)
    {
        TestApplication merged;
        startWithPresets(merged);
        TestApplication oneByOne;
        startWithPresets(oneByOne);
        const int jobs = static_cast<int>(std::string(c.keys).size());
        for (int i = 0; i < jobs; ++i)
        {
            press(merged, c.keys[i]);
            press(oneByOne, c.keys[i]);
            oneByOne.dispatchPendingJobs();
        }
        EXPECT_EQ(merged.dispatchPendingJobs(), jobs) << c.keys;
        EXPECT_EQ(merged.currentName(), oneByOne.currentName()) << c.keys;
        EXPECT_EQ(merged.programChanges, c.loads) << c.keys;
        // The product's job hook still hears every job.
        EXPECT_EQ(merged.actionJobs, oneByOne.actionJobs) << c.keys;
    }
}

/** Every tuner job posts another one, as a controller streaming messages bound to it would (while
    stream is on). */
class StreamingApplication : public TestApplication
{
public:
    void globalActionJob(int32_t target, const Variant& data) override
    {
        TestApplication::globalActionJob(target, data);
        if (stream && target == TunerShowHide)
            dispatchMidiMessage(0xB0, 66, 127);
        if (jobTime.count() > 0)
            std::this_thread::sleep_for(jobTime);
    }

    bool stream = true;
    std::chrono::microseconds jobTime{ 0 };
};

TEST(JobTurns, ATurnRunsOnlyTheJobsWaitingWhenItBegan)
{
    StreamingApplication app;
    startWithPresets(app);
    for (int i = 0; i < 3; ++i)
        press(app, 'T');
    EXPECT_EQ(app.dispatchPendingJobs(), 3);
    EXPECT_EQ(app.dispatchPendingJobs(), 3);
    EXPECT_EQ(app.actionJobs.size(), 6u);
}

TEST(JobTurns, ATurnEndsOnceItHasRunForItsBudget)
{
    StreamingApplication app;
    startWithPresets(app);
    app.stream = false;
    app.setJobTurnBudget(ApplicationJobQueue::defaultTurnBudget);
    // Each job takes 40 % of a turn's budget: the third one starts after 80 % and ends the turn.
    app.jobTime = std::chrono::duration_cast<std::chrono::microseconds>(ApplicationJobQueue::defaultTurnBudget) * 2 / 5;
    for (int i = 0; i < 8; ++i)
        press(app, 'T');
    const int first = app.dispatchPendingJobs();
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 3);
    // What the turn left waits, in order, for the next turns; nothing is lost.
    int total = first;
    for (int turn = 0; turn < 8 && total < 8; ++turn)
        total += app.dispatchPendingJobs();
    EXPECT_EQ(total, 8);
    EXPECT_EQ(app.getDroppedJobCount(), 0u);
}

} // namespace
