/*
 * Checks how host parameter changes are turned into unit parameters, section switch requests,
 * resets, group status and output gain. Rig builds fake units that write into one shared log, a
 * fake host backed by an array, and the router between them. A route case puts host values and
 * program values in place first, then applies one change, and compares the log, the requested
 * switches and, after the reset requests are served, the units that were reset. Separate tests
 * cover what one change on a fresh rig cannot show: repeated changes, served requests, the preview
 * relay and a router without units.
 */
#include "Source/processor/ParameterRouter.h"
#include "Source/processor/chain/ChainParameters.h"

#include "framework/application/units/ProgrammableSpecializedAudioProcessor.h"
#include "tests/processor/RigUnitsKit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrum;
namespace hp = RigvaleHostParameters;
namespace P = Ostrum::ChainParameters;

namespace
{
/** A parameter change as a unit received it. */
struct Change
{
    std::string unit;
    int index;
    float value;
    // Floats compare exactly here, with no tolerance. That works because the expected values are
    // either the input itself or a plain 0 or 1.
    bool operator==(const Change&) const = default;
};

// GoogleTest finds this operator through the type's namespace and prints failed comparisons as,
// for example, tuner[0]=0.7 instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Change& c) { return os << c.unit << "[" << c.index << "]=" << c.value; }

/** A unit with enough parameters for any route, which logs what reaches it. */
class FakeUnit : public ProgrammableSpecializedAudioProcessor<float>
{
public:
    // The log is kept by reference, so the vector passed in must outlive the unit.
    FakeUnit(const std::string& unitName, std::vector<Change>& changeLog)
        : ProgrammableSpecializedAudioProcessor<float>(String::fromUTF8(unitName.c_str()), 142, 2, 2, 44100.0f)
        , id(unitName)
        , log(changeLog)
    {
    }

    // All units append to the same vector, so the log also records the order of changes between
    // units, not just within one.
    void parameterChanged(int index, float value) override { log.push_back({ id, index, value }); }

    int resets = 0;
    int groupChanges = 0;
    // Holds the flag of the latest group change and starts as false. A false here therefore proves
    // nothing alone, which is why the group test also checks the status.
    bool lastImmediate = false;

protected:
    void onReset() override { ++resets; }
    // The new status is not recorded; tests read it back through getGroupStatus and use the
    // counter to tell a real change from a repeated one.
    void onGroupStatusChanging(UnitStatus, bool immediate) override
    {
        ++groupChanges;
        lastImmediate = immediate;
    }

private:
    std::string id;
    std::vector<Change>& log;
};

// Stands in for the host. A request to switch a parameter on is only noted and is not written back
// into values, so the router goes on reading that section as off until a test sets it.
class FakeHost : public RigvaleParameterRouter::Host
{
public:
    // There is no bounds check, so the index must lie between 0 and hp::count - 1.
    float getHostParameterValue(int index) const override { return values[static_cast<size_t>(index)]; }
    void switchHostParameterOn(int index) override { switchedOn.push_back(index); }

    std::array<float, hp::count> values{};
    std::vector<int> switchedOn;
};

/** The processor's units as fakes, wired to a router. */
struct Rig
{
    // The factory lambda hands every unit the rig's log. The units have to exist before the
    // router, which receives them already wired.
    Rig()
    {
        const RigvaleUnits wired = makeFakeUnits(units, [this](const std::string& name) { return std::make_unique<FakeUnit>(name, log); });
        host.values.fill(0.0f);
        router = std::make_unique<RigvaleParameterRouter>(bindings, wired, host);
    }

    // Uses at, so a misspelt name throws and fails the test instead of adding an empty entry to
    // the map and dereferencing null.
    FakeUnit& unit(const char* name) { return *units.at(name); }

    // Member order matters: the log is declared before the units that refer to it, and the router
    // comes last, so it is destroyed before the bindings, units and host it was given.
    std::vector<Change> log;
    std::map<std::string, std::unique_ptr<FakeUnit>> units;
    RigvaleParameterBindings bindings;
    FakeHost host;
    std::unique_ptr<RigvaleParameterRouter> router;
};

// Expands one change to several units in the order of the names, for example delays with index 1
// and 0.4 gives preDelayLeft, preDelayRight, then postDelay.
std::vector<Change> onAll(std::initializer_list<const char*> names, int index, float value)
{
    std::vector<Change> changes;
    for (const char* name : names)
        changes.push_back({ name, index, value });
    return changes;
}

// Joins expected lists in order; the tail spill-over case uses it to put the delays before the
// reverbs and the space reverb last.
std::vector<Change> operator+(std::vector<Change> a, const std::vector<Change>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The order of names is part of the expectation, both for logged changes and for resets. These
// lists must stay above routeCases, which reads them while it is being initialised.
const std::initializer_list<const char*> delays = { "preDelayLeft", "preDelayRight", "postDelay" };
const std::initializer_list<const char*> reverbs = { "preReverbLeft", "preReverbRight", "postReverb" };

struct RouteCase
{
    const char* what;
    int index;
    // The value applied to index. Switch cases treat 0.5 as on, and values such as 0.2 or 0.3 as
    // off.
    float x;
    std::vector<std::pair<int, float>> host;   // host values before the change
    std::vector<std::pair<int, float>> stored; // the program's delay and reverb switches and positions
    bool applyingProgram;
    bool loadingPackPreset;
    std::vector<Change> changes;    // in order
    std::vector<int> switchedOn;    // section switches turned on through the host
    // Must follow the order of RigvaleUnits::roles, because the test gathers the reset units in
    // that order.
    std::vector<const char*> reset; // units reset at the next block
};

// Three rules run through the switch cases. A switch turned on requests its section only if the
// host reads that section as off and neither a program nor a pack preset is being applied. A delay
// or reverb turned on sends 1 to the chosen position and 0 to the other, with 0.5 already counting
// as post, while turning it off sends the raw value to all three units: 0.3 arrives as 0.3.
// Turning one on without spill-over also requests a reset of all three, but moving its position
// does not.
const RouteCase routeCases[] = {
    { "unused and the amplifier section switches do nothing", hp::unused, 1.0f, {}, {}, false, false, {}, {}, {} },
    { "PreEq Status does nothing", hp::preEqStatus, 1.0f, {}, {}, false, false, {}, {}, {} },
    { "Cab Status does nothing", hp::cabStatus, 0.0f, {}, {}, false, false, {}, {}, {} },
    { "tuner status", hp::tunerStatus, 0.7f, {}, {}, false, false, { { "tuner", 0, 0.7f } }, {}, {} },
    { "gate at the bottom switches both gates off",
      hp::noiseGateThreshold,
      0.0f,
      {},
      {},
      false,
      false,
      { { "noiseGateLeft", 1, 0.0f },
        { "noiseGateLeft", 0, 0.0f },
        { "noiseGateRight", 1, 0.0f },
        { "noiseGateRight", 0, 0.0f },
        { "rig", P::noiseGateThreshold, 0.0f },
        { "previewPlayer", 16, 0.0f } },
      {},
      {} },
    { "gate above the bottom switches them on",
      hp::noiseGateThreshold,
      0.25f,
      {},
      {},
      false,
      false,
      { { "noiseGateLeft", 1, 0.25f },
        { "noiseGateLeft", 0, 1.0f },
        { "noiseGateRight", 1, 0.25f },
        { "noiseGateRight", 0, 1.0f },
        { "rig", P::noiseGateThreshold, 0.25f },
        { "previewPlayer", 16, 0.25f } },
      {},
      {} },
    { "compressor on switches the stomps on",
      hp::compStatus,
      1.0f,
      {},
      {},
      false,
      false,
      { { "rig", P::compressorStatus, 1.0f } },
      { hp::stompsStatus },
      {} },
    { "compressor on with the stomps on",
      hp::compStatus,
      1.0f,
      { { hp::stompsStatus, 1.0f } },
      {},
      false,
      false,
      { { "rig", P::compressorStatus, 1.0f } },
      {},
      {} },
    { "compressor on while a program applies",
      hp::compStatus,
      1.0f,
      {},
      {},
      true,
      false,
      { { "rig", P::compressorStatus, 1.0f } },
      {},
      {} },
    { "compressor on while a pack preset loads",
      hp::compStatus,
      1.0f,
      {},
      {},
      false,
      true,
      { { "rig", P::compressorStatus, 1.0f } },
      {},
      {} },
    { "compressor off", hp::compStatus, 0.2f, {}, {}, false, false, { { "rig", P::compressorStatus, 0.2f } }, {}, {} },
    { "capture stomp 3 on", hp::stomp3Status, 0.9f, {}, {}, false, false, { { "rig", P::stomp3Status, 0.9f } }, { hp::stompsStatus }, {} },
    { "overdrive 1 (Od2) with the stomps on",
      hp::od2Status,
      1.0f,
      { { hp::stompsStatus, 1.0f } },
      {},
      false,
      false,
      { { "rig", P::od2Status, 1.0f } },
      {},
      {} },
    { "Od1 is forced off", hp::od1Status, 1.0f, {}, {}, false, false, { { "rig", P::od1Status, 0.0f } }, {}, {} },
    { "the octaver is forced off", hp::octaverStatus, 1.0f, {}, {}, false, false, { { "rig", P::octaverStatus, 0.0f } }, {}, {} },
    { "the wah is forced off", hp::wahStatus, 1.0f, {}, {}, false, false, { { "rig", P::wahStatus, 0.0f } }, {}, {} },
    { "the chorus is forced off", hp::chorusStatus, 1.0f, {}, {}, false, false, onAll({ "chorusLeft", "chorusRight" }, 0, 0.0f), {}, {} },
    { "the phaser is forced off", hp::phaserStatus, 1.0f, {}, {}, false, false, onAll({ "phaserLeft", "phaserRight" }, 0, 0.0f), {}, {} },
    { "the space reverb is forced off", hp::spaceReverbStatus, 1.0f, {}, {}, false, false, { { "spaceReverb", 0, 0.0f } }, {}, {} },
    { "the doubler is forced off", hp::doublerStatus, 1.0f, {}, {}, false, false, { { "doubler", 0, 0.0f } }, {}, {} },
    { "tremolo on switches the effects on",
      hp::tremoloStatus,
      1.0f,
      {},
      {},
      false,
      false,
      onAll({ "tremoloLeft", "tremoloRight" }, 0, 1.0f),
      { hp::effectsStatus },
      {} },
    { "delay on at post, no spill-over: post only, all three start empty",
      hp::delayStatus,
      1.0f,
      {},
      { { hp::delayPosition, 1.0f } },
      false,
      false,
      { { "preDelayLeft", 0, 0.0f }, { "preDelayRight", 0, 0.0f }, { "postDelay", 0, 1.0f } },
      { hp::effectsStatus },
      delays },
    { "delay on at pre with spill-over: pre pair only, nothing reset",
      hp::delayStatus,
      1.0f,
      { { hp::effectsStatus, 1.0f }, { hp::effectsTailSpillover, 1.0f } },
      { { hp::delayPosition, 0.0f } },
      false,
      false,
      { { "preDelayLeft", 0, 1.0f }, { "preDelayRight", 0, 1.0f }, { "postDelay", 0, 0.0f } },
      {},
      {} },
    { "delay on while a program applies",
      hp::delayStatus,
      1.0f,
      { { hp::effectsTailSpillover, 1.0f } },
      { { hp::delayPosition, 1.0f } },
      true,
      false,
      { { "preDelayLeft", 0, 0.0f }, { "preDelayRight", 0, 0.0f }, { "postDelay", 0, 1.0f } },
      {},
      {} },
    { "delay off", hp::delayStatus, 0.3f, {}, { { hp::delayPosition, 1.0f } }, false, false, onAll(delays, 0, 0.3f), {}, {} },
    { "delay position while the delay is off",
      hp::delayPosition,
      0.0f,
      {},
      { { hp::delayStatus, 0.0f } },
      false,
      false,
      onAll(delays, 0, 0.0f),
      {},
      {} },
    { "delay position pre while on",
      hp::delayPosition,
      0.0f,
      {},
      { { hp::delayStatus, 1.0f } },
      false,
      false,
      { { "preDelayLeft", 0, 1.0f }, { "preDelayRight", 0, 1.0f }, { "postDelay", 0, 0.0f } },
      {},
      {} },
    { "delay position post while on",
      hp::delayPosition,
      0.5f,
      {},
      { { hp::delayStatus, 0.5f } },
      false,
      false,
      { { "preDelayLeft", 0, 0.0f }, { "preDelayRight", 0, 0.0f }, { "postDelay", 0, 1.0f } },
      {},
      {} },
    { "reverb on at pre",
      hp::reverbStatus,
      1.0f,
      { { hp::effectsStatus, 1.0f } },
      { { hp::reverbPosition, 0.0f } },
      false,
      false,
      { { "preReverbLeft", 0, 1.0f }, { "preReverbRight", 0, 1.0f }, { "postReverb", 0, 0.0f } },
      {},
      reverbs },
    { "reverb position post while on",
      hp::reverbPosition,
      1.0f,
      {},
      { { hp::reverbStatus, 1.0f } },
      false,
      false,
      { { "preReverbLeft", 0, 0.0f }, { "preReverbRight", 0, 0.0f }, { "postReverb", 0, 1.0f } },
      {},
      {} },
    { "reverb position reads the reverb's switch, not the delay's",
      hp::reverbPosition,
      1.0f,
      {},
      { { hp::delayStatus, 1.0f }, { hp::reverbStatus, 0.0f } },
      false,
      false,
      onAll(reverbs, 0, 0.0f),
      {},
      {} },
    { "tail spill-over reaches every delay and reverb",
      hp::effectsTailSpillover,
      1.0f,
      {},
      {},
      false,
      false,
      onAll(delays, 7, 1.0f) + onAll(reverbs, 10, 1.0f) + std::vector<Change>{ { "spaceReverb", 27, 1.0f } },
      {},
      {} },
    { "output level reaches no unit", hp::outputLevel, 0.75f, {}, {}, false, false, {}, {}, {} },
    { "delay time through the delay binder", hp::delayTime, 0.4f, {}, {}, false, false, onAll(delays, 1, 0.4f), {}, {} },
    { "reverb time through the reverb binder", hp::reverbTime, 0.4f, {}, {}, false, false, onAll(reverbs, 5, 0.4f), {}, {} },
    { "spaceReverb reverb time", hp::spaceReverbTime, 0.4f, {}, {}, false, false, { { "spaceReverb", 6, 0.4f } }, {}, {} },
    { "amplifier gain through the rig binder", hp::preampGain, 0.6f, {}, {}, false, false, { { "rig", P::preampGain, 0.6f } }, {}, {} },
    { "Effects Status slot 9 of the rig is never reached", hp::effectsStatus, 1.0f, {}, {}, false, false, {}, {}, {} },
    { "chorus rate", hp::chorusRate, 0.6f, {}, {}, false, false, onAll({ "chorusLeft", "chorusRight" }, 3, 0.6f), {}, {} },
    { "flanger rate", hp::flangerRate, 0.6f, {}, {}, false, false, onAll({ "flangerLeft", "flangerRight" }, 4, 0.6f), {}, {} },
    { "phaser rate", hp::phaserRate, 0.6f, {}, {}, false, false, onAll({ "phaserLeft", "phaserRight" }, 3, 0.6f), {}, {} },
    { "tremolo rate", hp::tremoloRate, 0.6f, {}, {}, false, false, onAll({ "tremoloLeft", "tremoloRight" }, 3, 0.6f), {}, {} },
    { "doubler tightness", hp::doublerTightness, 0.6f, {}, {}, false, false, { { "doubler", 1, 0.6f } }, {}, {} },
    { "stomp 3 gain, above the rule table", hp::stomp3Gain, 0.6f, {}, {}, false, false, { { "rig", P::stomp3Gain, 0.6f } }, {}, {} },
    { "an index outside the table", hp::count, 0.6f, {}, {}, false, false, {}, {}, {} },
    { "a negative index", -1, 0.6f, {}, {}, false, false, {}, {}, {} },
};

// Builds a program holding the given index and value pairs, to be handed to takeProgramValues.
Program programWith(const std::vector<std::pair<int, float>>& values)
{
    Program program(String::fromUTF8("P"), hp::count, String());
    // The parameters are declared before any value is set, so that the listed values are the last
    // ones written.
    hp::declareAll(program, {});
    for (const auto& [index, value] : values)
        program.setValue(index, value);
    return program;
}
} // namespace

TEST(ParameterRouter, RouteTable)
{
    // Every case gets a fresh rig, so no log entry, stored switch or pending reset carries over to
    // the next.
    for (const RouteCase& c : routeCases)
    {
        // Adds the case's description to any failure below, since all cases share the same
        // expectations.
        SCOPED_TRACE(c.what);
        Rig rig;
        for (const auto& [index, value] : c.host)
            rig.host.values[static_cast<size_t>(index)] = value;
        // Must come before the change, because delay and reverb placement depends on the stored
        // switch and position. The log is not cleared afterwards, so a change sent to a unit by
        // this call would fail the comparison too.
        rig.router->takeProgramValues(programWith(c.stored));
        rig.router->applyingProgram = c.applyingProgram;
        rig.router->loadingPackPreset = c.loadingPackPreset;

        rig.router->applyHostParameter(c.index, c.x);
        // Compares order as well as content: for a gate, the threshold at index 1 has to arrive
        // before the switch at index 0.
        EXPECT_EQ(rig.log, c.changes);
        EXPECT_EQ(rig.host.switchedOn, c.switchedOn);

        // Applying a change only requests resets; they are carried out here, which is why the
        // counters are read after this call.
        rig.router->serveResetRequests();
        std::vector<std::string> reset;
        for (const auto& role : RigvaleUnits::roles)
            if (rig.unit(role.name).resets > 0)
                reset.push_back(role.name);
        // The names are converted to std::string so that the comparison is by text and not by
        // pointer.
        EXPECT_EQ(reset, std::vector<std::string>(c.reset.begin(), c.reset.end()));
    }
}

// The effects section acts through the units' group status and not through a parameter, so the log
// must stay empty while the status changes.
TEST(ParameterRouter, EffectsStatusSetsTheGroupStatusOfEveryEffect)
{
    Rig rig;
    rig.router->applyHostParameter(hp::effectsStatus, 0.2f);
    EXPECT_TRUE(rig.log.empty());
    // Delays and reverbs may leave a tail; the modulation effects and the doubler stop at once.
    for (const char* name :
         { "preDelayLeft", "preDelayRight", "postDelay", "preReverbLeft", "preReverbRight", "postReverb", "spaceReverb" })
    {
        EXPECT_EQ(rig.unit(name).getGroupStatus(), UnitStatus::Bypassed) << name;
        EXPECT_FALSE(rig.unit(name).lastImmediate) << name;
    }
    for (const char* name : { "chorusLeft", "chorusRight", "flangerLeft", "flangerRight", "phaserLeft", "phaserRight", "tremoloLeft",
                              "tremoloRight", "doubler" })
    {
        EXPECT_EQ(rig.unit(name).getGroupStatus(), UnitStatus::Bypassed) << name;
        EXPECT_TRUE(rig.unit(name).lastImmediate) << name;
    }
    // Units outside the effects section must not receive a group change at all, not even one that
    // leaves their status as it was.
    for (const char* name : { "tuner", "noiseGateLeft", "noiseGateRight", "rig", "previewPlayer" })
        EXPECT_EQ(rig.unit(name).groupChanges, 0) << name;

    // The same state again changes nothing; 0.5 is on.
    rig.router->applyHostParameter(hp::effectsStatus, 0.0f);
    // Both 0.2 and 0.0 mean off, so the second call must not notify the units again and the count
    // stays at 1.
    EXPECT_EQ(rig.unit("doubler").groupChanges, 1);
    rig.router->applyHostParameter(hp::effectsStatus, 0.5f);
    for (const char* name : { "postDelay", "tremoloRight", "doubler" })
    {
        EXPECT_EQ(rig.unit(name).getGroupStatus(), UnitStatus::On) << name;
        // Two changes in total: the first to Bypassed at 0.2 and the second to On at 0.5.
        EXPECT_EQ(rig.unit(name).groupChanges, 2) << name;
    }
}

// Delay placement combines two parameters that arrive one at a time, so the router has to remember
// the other one. The test follows that memory through a program and then through single changes.
TEST(ParameterRouter, PlacementFollowsTheLastRoutedSwitchAndPosition)
{
    Rig rig;
    rig.router->takeProgramValues(programWith({ { hp::delayStatus, 0.0f }, { hp::delayPosition, 1.0f } }));
    // A program applied in index order: the switch sees the program's position ...
    rig.router->takeProgramValues(programWith({ { hp::delayStatus, 1.0f }, { hp::delayPosition, 0.0f } }));
    rig.router->applyHostParameter(hp::delayStatus, 1.0f);
    rig.router->applyHostParameter(hp::delayPosition, 0.0f);
    // Switch on and position 0 select the pre pair, so the pre unit holds 1 and the post unit 0.
    EXPECT_EQ(rig.unit("preDelayLeft").getParameterValue(0), 1.0f);
    EXPECT_EQ(rig.unit("postDelay").getParameterValue(0), 0.0f);
    // ... and a later position change alone sees the switch routed before.
    rig.router->applyHostParameter(hp::delayPosition, 1.0f);
    EXPECT_EQ(rig.unit("preDelayLeft").getParameterValue(0), 0.0f);
    EXPECT_EQ(rig.unit("postDelay").getParameterValue(0), 1.0f);
    rig.router->applyHostParameter(hp::delayStatus, 0.0f);
    // The program taken last still has the delay switched on. The zeros expected below show that
    // the switch routed just before takes precedence over it.
    rig.router->applyHostParameter(hp::delayPosition, 0.0f);
    for (const char* name : delays)
        EXPECT_EQ(rig.unit(name).getParameterValue(0), 0.0f) << name;
}

TEST(ParameterRouter, OutputLevel)
{
    Rig rig;
    // The expected gains fit 10^(2.4 * (x - 0.5)), which is -24 dB to +24 dB with unity in the
    // middle. For x = 0.75 the exponent is 0.6, giving about 3.981.
    const std::pair<float, float> cases[] = { { 0.5f, 1.0f }, { 1.0f, 15.848932f }, { 0.0f, 0.0630957f }, { 0.75f, 3.9810717f } };
    for (const auto& [x, gain] : cases)
    {
        rig.router->applyHostParameter(hp::outputLevel, x);
        // The tolerance scales with the expected gain, so the smallest value, about 0.063, is
        // checked as strictly as the largest.
        EXPECT_NEAR(rig.router->getOutputGain(), gain, gain * 1e-5f) << x;
    }
}

// Spill-over reads off in the fake host, so both switches request resets. Serving must clear the
// requests: the second call finds nothing to do and the counters stay at 1.
TEST(ParameterRouter, ResetRequestsAreServedOnce)
{
    Rig rig;
    rig.router->applyHostParameter(hp::delayStatus, 1.0f);
    rig.router->applyHostParameter(hp::reverbStatus, 1.0f);
    rig.router->serveResetRequests();
    rig.router->serveResetRequests();
    for (const char* name : { "preDelayLeft", "preDelayRight", "postDelay", "preReverbLeft", "preReverbRight", "postReverb" })
        EXPECT_EQ(rig.unit(name).resets, 1) << name;
    EXPECT_EQ(rig.unit("spaceReverb").resets, 0);
}

// Indices 0 to 14 go to the preview player one slot higher, and both ends of that range are
// tested. 15 and -1 lie just outside and must be dropped; shifted, 15 would land on slot 16, where
// the route table expects the gate threshold.
TEST(ParameterRouter, PreviewRelayShiftsTraceIndicesByOne)
{
    Rig rig;
    rig.router->relayParameterToPreview(0, 0.3f);
    rig.router->relayParameterToPreview(6, 0.4f);
    rig.router->relayParameterToPreview(14, 0.5f);
    rig.router->relayParameterToPreview(15, 0.6f);
    rig.router->relayParameterToPreview(-1, 0.7f);
    EXPECT_EQ(rig.log, (std::vector<Change>{ { "previewPlayer", 1, 0.3f }, { "previewPlayer", 7, 0.4f }, { "previewPlayer", 15, 0.5f } }));
}

TEST(ParameterRouter, MissingUnitsArePassedOver)
{
    RigvaleParameterBindings bindings;
    FakeHost host;
    RigvaleParameterRouter router(bindings, RigvaleParameterRouter::Units{}, host);
    // Sends every parameter at full value, so each route meets the absent units at least once.
    for (int i = 0; i < hp::count; ++i)
        router.applyHostParameter(i, 1.0f);
    router.serveResetRequests();
    router.relayParameterToPreview(0, 1.0f);
    // The section switches still reach the host (its values all read off here).
    const int stomps = hp::stompsStatus, effects = hp::effectsStatus;
    // The requests come in index order. The fake host never stores a switch as on, so every stomp
    // or effect that asks for its section repeats the request instead of only the first one doing
    // so.
    EXPECT_EQ(host.switchedOn, (std::vector<int>{ stomps, stomps, stomps, effects, effects, effects, stomps, stomps, stomps }));
}
