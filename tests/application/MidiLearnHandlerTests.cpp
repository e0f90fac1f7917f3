// MIDI learn driven by MIDI messages, binding queries, removal, limits and listeners.
#include "tests/application/MidiLearnTestSupport.h"

#include <gtest/gtest.h>

using namespace Ostrum;
using namespace midi_test;

namespace
{
constexpr int P = MidiBinding::ScopeProgram;
constexpr int G = MidiBinding::ScopeGlobal;
constexpr int Gain = 0;
constexpr int Bass = 1;

struct Step
{
    char op = 'm'; // 'a' arm learn, 'm' a MIDI message, 'x' a message of another kind
    int scope = P;
    int target = -1;
    float min = 0.0f;
    float max = 1.0f;
    const char* data = nullptr;
    bool tap = false;
    int replacedKind = MidiBinding::KindNone;
    int replacedNumber = -1;
    int kind = 0;
    int number = 0;
};

Step arm(int scope, int target, float min = 0.0f, float max = 1.0f, const char* data = nullptr, bool tap = false)
{
    Step s;
    s.op = 'a';
    s.scope = scope;
    s.target = target;
    s.min = min;
    s.max = max;
    s.data = data;
    s.tap = tap;
    return s;
}

Step rearm(int scope, int target, int replacedKind, int replacedNumber)
{
    Step s = arm(scope, target);
    s.replacedKind = replacedKind;
    s.replacedNumber = replacedNumber;
    return s;
}

Step cc(int number)
{
    Step s;
    s.kind = 0;
    s.number = number;
    return s;
}

Step pc(int number)
{
    Step s;
    s.kind = 1;
    s.number = number;
    return s;
}

Step otherKind(int number)
{
    Step s;
    s.op = 'x';
    s.kind = 2;
    s.number = number;
    return s;
}

/** Plays the steps as the application would: learn is armed on the control thread; every MIDI
    message goes to captureLearnMessage first (on a changing channel, with some value), and a
    kept message is finished on the control thread. */
void play(MidiLearnHandler& handler, const std::vector<Step>& steps)
{
    int channel = 1;
    for (const Step& s : steps)
    {
        if (s.op == 'a')
        {
            MidiBinding learn;
            learn.scope = s.scope;
            learn.target = s.target;
            learn.min = s.min;
            learn.max = s.max;
            learn.tap = s.tap;
            if (s.data != nullptr)
                learn.data = parse(s.data);
            MidiBinding replaced;
            replaced.target = s.target;
            replaced.kind = s.replacedKind;
            replaced.number = s.replacedNumber;
            handler.armLearn(learn, replaced);
            continue;
        }
        channel = channel % 16 + 1;
        if (handler.captureLearnMessage(s.kind, channel, s.number, 64))
        {
            EXPECT_TRUE(handler.hasCapturedLearnMessage());
            EXPECT_TRUE(handler.processCapturedLearn().has_value());
        }
    }
}

struct Scenario
{
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> tables;
};
} // namespace

TEST(MidiLearn, ScenarioTable)
{
    const char* presetA = "{ \"Bank\" : \"User Presets 1\", \"Preset\" : \"A\" }";
    const char* presetB = "{ \"Bank\" : \"User Presets 1\", \"Preset\" : \"B\" }";
    const Scenario scenarios[] = {
        { "a message while learn is not armed changes nothing", { cc(7), pc(3) }, {} },
        { "a parameter learned on a control change", { arm(P, Gain, 0.2f, 0.8f), cc(7) }, { "P CC 7 Gain 0.2 0.8" } },
        { "learn ends with its message", { arm(P, Gain), cc(7), cc(8) }, { "P CC 7 Gain 0 1" } },
        { "other kinds of message are never learned", { arm(P, Gain), otherKind(5), pc(9) }, { "P PC 9 Gain 0 1" } },
        { "learning the same parameter on the same message again keeps the new range",
          { arm(P, Gain, 0.2f, 0.8f), cc(7), arm(P, Gain, 0.1f, 0.9f), cc(7) },
          { "P CC 7 Gain 0.1 0.9" } },
        { "adding keeps the parameter's bindings on other messages",
          { arm(P, Gain), cc(7), arm(P, Gain), cc(8) },
          { "P CC 7 Gain 0 1", "P CC 8 Gain 0 1" } },
        { "re-learning moves the binding from the replaced message",
          { arm(P, Gain), cc(7), arm(P, Gain), cc(8), rearm(P, Gain, 0, 7), pc(3) },
          { "P CC 8 Gain 0 1", "P PC 3 Gain 0 1" } },
        { "a global action takes the message over from every global binding",
          { arm(G, Gain), cc(7), arm(G, Bass), cc(7), arm(P, Bass), cc(7), arm(G, TunerShowHide), cc(7) },
          { "G CC 7 Tuner - Show/Hide 0 1", "P CC 7 Bass 0 1" } },
        { "a global action keeps one binding per scope",
          { arm(G, PresetNext), cc(20), arm(G, PresetNext), cc(21), arm(P, PresetNext), cc(22), arm(G, PresetNext), pc(5) },
          { "G PC 5 Preset - Next 0 1", "P CC 22 Preset - Next 0 1" } },
        { "a parameter learned globally removes the global actions on that message",
          { arm(G, PresetNext), cc(20), arm(G, TapTempo, 200, 2000), pc(20), arm(G, Gain), cc(20) },
          { "G CC 20 Gain 0 1", "G PC 20 Tap Tempo 200 2000 tap" } },
        { "a parameter learned for the program leaves the global actions",
          { arm(G, PresetPrevious), cc(20), arm(P, Gain), cc(20) },
          { "G CC 20 Preset - Previous 0 1", "P CC 20 Gain 0 1" } },
        { "each preset keeps one binding; learning it again moves it",
          { arm(G, PresetUserSelected, 0, 1, presetA), pc(1), arm(G, PresetUserSelected, 0, 1, presetB), pc(2),
            arm(G, PresetUserSelected, 0, 1, presetA), pc(3) },
          { std::string("G PC 2 Preset - User selected 0 1 ") + presetB, std::string("G PC 3 Preset - User selected 0 1 ") + presetA } },
        { "tap tempo is always learned as a tap",
          { arm(G, TapTempo, 250, 1500, nullptr, false), cc(64) },
          { "G CC 64 Tap Tempo 250 1500 tap" } },
    };

    for (const Scenario& s : scenarios)
    {
        SCOPED_TRACE(s.name);
        MidiLearnHandler handler(parameterProgram(), str(freshPath("scenario")), str("MIDI Bindings"));
        play(handler, s.steps);
        EXPECT_EQ(dump(handler), s.tables);
        EXPECT_FALSE(handler.isLearning());
    }
}

TEST(MidiLearn, ListenersHearWhatTheTableHolds)
{
    const std::string file = freshPath("heard");
    MidiLearnHandler handler(parameterProgram(), str(file), str("MIDI Bindings"));
    RecordingListener listener;
    handler.addListener(&listener);
    handler.addListener(&listener);

    play(handler, { arm(P, Gain, 0.2f, 0.8f), cc(7), arm(P, Gain, 0.1f, 0.9f), cc(7), arm(G, Bass), pc(4) });
    EXPECT_EQ(listener.heard, (std::vector<std::string>{ "added P CC 7 0 0.2 0.8", "added P CC 7 0 0.1 0.9", "added G PC 4 1 0 1" }));
    const std::optional<MidiBinding> stored = handler.getBinding(P, 0, Gain, 7);
    ASSERT_TRUE(stored.has_value());
    EXPECT_FLOAT_EQ(stored->min, 0.1f);
    EXPECT_FLOAT_EQ(stored->max, 0.9f);

    // Global learning saved the file; program-scope learning did not touch it.
    EXPECT_NE(readFile(file).find("\"4\" : \"Bass\""), std::string::npos);
    EXPECT_EQ(readFile(file).find("Gain"), std::string::npos);
    EXPECT_TRUE(handler.getLastSaveResult().ok);

    // A binding of another scope reaches nobody.
    MidiBinding odd;
    odd.scope = 2;
    handler.sendBindingChange(odd, BindingAdded);
    EXPECT_EQ(listener.heard.size(), 3u);

    handler.removeListener(&listener);
    play(handler, { arm(P, Bass), cc(1) });
    EXPECT_EQ(listener.heard.size(), 3u);
}

TEST(MidiLearn, DirectLearnAndAnUnarmedHandler)
{
    MidiLearnHandler handler(parameterProgram(), str(freshPath("direct")), str("MIDI Bindings"));
    EXPECT_FALSE(handler.handleLearnMessage({ 0, 7 }).has_value());
    EXPECT_FALSE(handler.captureLearnMessage(0, 1, 7, 100));
    EXPECT_FALSE(handler.processCapturedLearn().has_value());

    MidiBinding learn;
    learn.target = Gain;
    handler.armLearn(learn, MidiBinding());
    EXPECT_TRUE(handler.isLearning());
    const std::optional<MidiBinding> learned = handler.handleLearnMessage({ 1, 12 });
    ASSERT_TRUE(learned.has_value());
    EXPECT_EQ(learned->kind, 1);
    EXPECT_EQ(learned->number, 12);
    EXPECT_FALSE(handler.isLearning());
    EXPECT_EQ(dump(handler), (std::vector<std::string>{ "P PC 12 Gain 0 1" }));
}

TEST(MidiLearn, ProgramBindingsHideGlobalOnes)
{
    MidiLearnHandler handler(parameterProgram(), str(freshPath("hide")), str("MIDI Bindings"));
    play(handler, { arm(G, Bass), cc(7), arm(P, Gain), cc(7) });

    ASSERT_TRUE(handler.hasCCBindings(7));
    MidiBindingSet answering = handler.getCCBindings(7);
    ASSERT_EQ(answering.getCount(), 1);
    EXPECT_EQ(answering[0].target, Gain);
    {
        const MidiLearnHandler::BindingsReader reader(handler);
        ASSERT_TRUE(reader.hasCCBindings(7));
        ASSERT_EQ(reader.getCCBindings(7).getCount(), 1);
        EXPECT_EQ(reader.getCCBindings(7)[0].target, Gain);
        EXPECT_FALSE(reader.hasPCBindings(7));
        EXPECT_EQ(reader.getPCBindings(7).getCount(), 0);
    }

    // With the program-scope set emptied, the global binding answers again.
    EXPECT_EQ(handler.takeBinding(Gain, { 0, 7 }, true).target, Gain);
    answering = handler.getCCBindings(7);
    ASSERT_EQ(answering.getCount(), 1);
    EXPECT_EQ(answering[0].target, Bass);
    const MidiLearnHandler::BindingsReader reader(handler);
    ASSERT_TRUE(reader.hasCCBindings(7));
    EXPECT_EQ(reader.getCCBindings(7)[0].target, Bass);
    EXPECT_FALSE(handler.hasCCBindings(8));
    EXPECT_EQ(handler.getCCBindings(8).getCount(), 0);
}

TEST(MidiLearn, TakeRemoveAndLimits)
{
    const std::string file = freshPath("edit");
    MidiLearnHandler handler(parameterProgram(), str(file), str("MIDI Bindings"));
    RecordingListener listener;
    handler.addListener(&listener);
    play(handler, { arm(P, Gain), pc(2), arm(P, Gain), cc(7), arm(G, Bass), cc(9), arm(G, Bass), pc(9) });
    listener.heard.clear();

    // No match: the empty binding, nothing changes.
    const MidiBinding none = handler.takeBinding(Gain, { 0, 8 }, true);
    EXPECT_EQ(none.target, -1);
    EXPECT_EQ(none.kind, 3);
    EXPECT_EQ(none.number, -1);
    EXPECT_EQ(none.min, 0.0f);
    EXPECT_EQ(none.max, 1.0f);
    EXPECT_TRUE(none.data.isNull());
    EXPECT_FALSE(none.tap);

    // Limits: the first binding met, CC before PC; only that one changes.
    handler.setBindingLimit(Gain, 0.3f, true, 0);
    handler.setBindingLimit(Bass, 0.6f, false, 1);
    handler.setBindingLimit(2, 0.5f, false, 0); // Treble has no binding
    EXPECT_EQ(dump(handler), (std::vector<std::string>{ "G CC 9 Bass 0 0.6", "G PC 9 Bass 0 1", "P CC 7 Gain 0.3 1", "P PC 2 Gain 0 1" }));
    EXPECT_EQ(listener.heard, (std::vector<std::string>{ "min P CC 7 0 0.3 1", "max G CC 9 1 0 0.6" }));
    EXPECT_NE(readFile(file).find("\"Max\" : 0.6"), std::string::npos);

    // Removal acts on the global tables only, and tells listeners only when it removed something.
    listener.heard.clear();
    handler.removeBinding(Gain, { 0, 7 });
    EXPECT_TRUE(listener.heard.empty());
    handler.removeBinding(Bass, { 1, 9 });
    EXPECT_EQ(listener.heard, (std::vector<std::string>{ "removed G PC 9 1 0 1" }));
    EXPECT_EQ(dump(handler), (std::vector<std::string>{ "G CC 9 Bass 0 0.6", "P CC 7 Gain 0.3 1", "P PC 2 Gain 0 1" }));
    EXPECT_EQ(readFile(file).find("\"PC\" : [ {"), std::string::npos);
}
