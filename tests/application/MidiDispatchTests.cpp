#include "tests/application/ApplicationTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace app_test;

/** Bank "User Presets 1": Default, Clean, Lead; bank "Live": Default, Solo. */
class MidiDispatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string root = freshFolder("midi");
        writeFile(root + "/presets/User Presets 1/Clean.rvup", programJson("Clean", "User Presets 1", 0.1f));
        writeFile(root + "/presets/User Presets 1/Lead.rvup", programJson("Lead", "User Presets 1", 0.3f));
        writeFile(root + "/presets/Live/Solo.rvup", programJson("Solo", "Live", 0.8f));
        app.start(root);
        handler = app.getMidiLearnHandler();
        app.selectProgramByName(str("Clean"), true);
    }

    void bind(const std::string& bindings, bool programScope = true) { ASSERT_TRUE(handler->fromJson(json(bindings), programScope).ok); }

    void cc(int number, int value, int channel = 0)
    {
        app.dispatchMidiMessage(static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(number), static_cast<uint8_t>(value));
    }
    void pc(int number, int channel = 0) { app.dispatchMidiMessage(static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(number), 0); }

    TestApplication app;
    MidiLearnHandler* handler = nullptr;
};

TEST_F(MidiDispatch, ControlAndProgramChangeMappingTable)
{
    struct Case
    {
        const char* bindings;
        bool isPC;
        int number;
        int value;
        float before;
        float expected;
    };
    const Case cases[] = {
        { R"({ "CC" : [ { "7" : "Drive", "Min" : 0.2, "Max" : 0.8 } ] })", false, 7, 127, 0.5f, 0.8f },
        { R"({ "CC" : [ { "7" : "Drive", "Min" : 0.2, "Max" : 0.8 } ] })", false, 7, 0, 0.5f, 0.2f },
        { R"({ "CC" : [ { "7" : "Drive", "Min" : 0.8, "Max" : 0.2 } ] })", false, 7, 127, 0.5f, 0.2f },
        { R"({ "CC" : [ { "7" : "Drive", "Min" : 0, "Max" : 1 } ] })", false, 7, 64, 0.5f, 64.0f / 127.0f },
        { R"({ "PC" : [ { "3" : "Drive", "Min" : 0, "Max" : 1 } ] })", true, 3, 0, 0.3f, 1.0f },
        { R"({ "PC" : [ { "3" : "Drive", "Min" : 0, "Max" : 1 } ] })", true, 3, 0, 1.0f, 0.0f },
        { R"({ "PC" : [ { "3" : "Drive", "Min" : 0.9, "Max" : 0.1 } ] })", true, 3, 0, 0.95f, 0.1f },
    };
    for (const Case& c : cases)
    {
        bind(c.bindings);
        app.setHostParameterValue(1, c.before);
        for (int channel : { 0, 9, 15 })
        {
            app.setHostParameterValue(1, c.before);
            if (c.isPC)
                pc(c.number, channel);
            else
                cc(c.number, c.value, channel);
            EXPECT_FLOAT_EQ(app.getHostParameterValue(1), c.expected) << c.bindings << " channel " << channel;
        }
        // The value reached the product on the calling thread and the program afterwards.
        EXPECT_FLOAT_EQ(app.lastApplied[1].load(), c.expected);
        EXPECT_FLOAT_EQ(app.getActiveProgram()->getParameter(1).value, c.expected);
    }
}

TEST_F(MidiDispatch, ProgramScopeBindingsHideGlobalOnesOfTheirNumber)
{
    bind(R"({ "CC" : [ { "7" : "Gain", "Min" : 0, "Max" : 1 } ] })", false);
    cc(7, 127);
    EXPECT_FLOAT_EQ(app.getHostParameterValue(0), 1.0f);
    bind(R"({ "CC" : [ { "7" : "Mix", "Min" : 0, "Max" : 1 } ] })", true);
    cc(7, 0);
    EXPECT_FLOAT_EQ(app.getHostParameterValue(0), 1.0f);
    EXPECT_FLOAT_EQ(app.getHostParameterValue(2), 0.0f);
}

TEST_F(MidiDispatch, GlobalActionsRunAsJobsOnEveryMessage)
{
    bind(R"({ "CC" : [ { "64" : "Preset - Next", "Min" : 0, "Max" : 1 } ],
              "PC" : [ { "5" : "Preset - Previous", "Min" : 0, "Max" : 1 } ] })",
         false);
    ASSERT_EQ(app.currentName(), "Clean");

    // A footswitch sends one message on press and one on release: two steps.
    cc(64, 127);
    cc(64, 0);
    EXPECT_EQ(app.currentName(), "Clean");
    EXPECT_EQ(app.dispatchPendingJobs(), 2);
    // Clean -> Lead -> (Default skipped) Clean.
    EXPECT_EQ(app.currentName(), "Clean");
    EXPECT_EQ(app.actionJobs, (std::vector<int32_t>{ PresetNext, PresetNext }));

    pc(5);
    app.dispatchPendingJobs();
    EXPECT_EQ(app.currentName(), "Lead");
}

TEST_F(MidiDispatch, NextDropsUnsavedEditsOfTheProgramItLeaves)
{
    bind(R"({ "CC" : [ { "64" : "Preset - Next", "Min" : 0, "Max" : 1 } ] })", false);
    app.setHostParameterValueNotifyingHost(0, 0.99f);
    cc(64, 127);
    app.dispatchPendingJobs();
    EXPECT_EQ(app.currentName(), "Lead");
    const ProgramBank* bank = app.getActiveBank();
    EXPECT_FLOAT_EQ(bank->getProgram(bank->indexOfProgram(str("Clean")))->getParameter(0).value, 0.1f);
}

TEST_F(MidiDispatch, UserSelectedPresetTakesTheDefaultNames)
{
    struct Case
    {
        const char* data;
        const char* bank;
        const char* program;
    };
    const Case cases[] = {
        { R"({ "Bank" : "live", "Preset" : "SOLO" })", "Live", "Solo" },
        { R"({ "Bank" : "default", "Preset" : "Lead" })", "User Presets 1", "Lead" },
        { R"({ "Bank" : "Live", "Preset" : "Missing" })", "User Presets 1", "Lead" },
        { R"({ "Bank" : 3, "Preset" : "Lead" })", "User Presets 1", "Lead" },
    };
    for (const Case& c : cases)
    {
        bind(std::string(R"({ "PC" : [ { "9" : "Preset - User selected", "Min" : 0, "Max" : 1, "Data" : )") + c.data + " } ] }", false);
        pc(9);
        app.dispatchPendingJobs();
        EXPECT_EQ(app.currentBankName(), c.bank) << c.data;
        EXPECT_EQ(app.currentName(), c.program) << c.data;
    }
}

TEST_F(MidiDispatch, ArmedLearnTakesTheMessageInsteadOfTheBindings)
{
    bind(R"({ "CC" : [ { "7" : "Gain", "Min" : 0, "Max" : 1 } ] })");
    app.setHostParameterValue(0, 0.5f);
    app.armMidiLearn(0, 1, 0.0f, 1.0f, Variant(), false);
    cc(7, 127);
    EXPECT_FLOAT_EQ(app.getHostParameterValue(0), 0.5f);
    app.dispatchPendingJobs();
    EXPECT_FALSE(handler->isLearning());
    // The learned binding was written back into the current program.
    EXPECT_NE(text(JSON::write(app.getProgramMetadata(str("MIDI Bindings")))).find("\"7\" : \"Drive\""), std::string::npos);
    cc(7, 127);
    EXPECT_FLOAT_EQ(app.getHostParameterValue(1), 1.0f);

    // A request from a control arms learn only for scope 0 or 1.
    MidiLearnRequest request;
    request.scope = 2;
    request.target = 2;
    app.midiLearnRequested(request);
    EXPECT_FALSE(handler->isLearning());
    request.scope = 1;
    app.midiLearnRequested(request);
    EXPECT_TRUE(handler->isLearning());
}

TEST_F(MidiDispatch, TapBindingsPostTapJobs)
{
    bind(R"({ "CC" : [ { "20" : "Mix", "Min" : 100, "Max" : 1100, "Tap" : true } ] })");
    app.setHostParameterValue(2, 0.3f);
    for (int i = 0; i < 3; ++i)
        cc(20, 0);
    EXPECT_FLOAT_EQ(app.getHostParameterValue(2), 0.3f);
    EXPECT_EQ(app.dispatchPendingJobs(), 3);
    // Three taps within a few microseconds: the interval is below min.
    EXPECT_FLOAT_EQ(app.getHostParameterValue(2), 0.0f);
}

TEST_F(MidiDispatch, AFullQueueDropsJobsAndCountsThem)
{
    AudioApplicationCore::PostedJob job;
    job.kind = AudioApplicationCore::PostedJob::GlobalAction;
    job.target = TunerShowHide;
    for (int i = 0; i < AudioApplicationCore::jobQueueCapacity; ++i)
        EXPECT_TRUE(app.postJob(job));
    EXPECT_FALSE(app.postJob(job));
    EXPECT_EQ(app.getDroppedJobCount(), 1u);
    EXPECT_EQ(app.dispatchPendingJobs(), AudioApplicationCore::jobQueueCapacity);
    EXPECT_TRUE(app.postJob(job));
    EXPECT_EQ(app.dispatchPendingJobs(), 1);
}

TEST_F(MidiDispatch, OtherMessagesAndUnboundNumbersDoNothing)
{
    bind(R"({ "CC" : [ { "7" : "Gain", "Min" : 0, "Max" : 1 } ] })");
    app.setHostParameterValue(0, 0.5f);
    app.dispatchMidiMessage(0x90, 7, 127); // note on
    app.dispatchMidiMessage(0xE0, 7, 127); // pitch bend
    cc(8, 127);
    pc(7);
    EXPECT_FLOAT_EQ(app.getHostParameterValue(0), 0.5f);
    EXPECT_EQ(app.dispatchPendingJobs(), 0);
}

} // namespace
