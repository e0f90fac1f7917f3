// Where each host parameter goes, seen from the units: every one of the 180 set from the host
// side, the unit parameter its row names (and, in the rig, the inner parameter the chain's row
// names) checked, and the parameters and statuses of every unit of the rig (the chain's inner
// units and the cores' own parts included) compared before and after. With RIGVALE_REACH_RECORD
// naming a file, the test also writes every change it saw there, one line each, so that two
// builds can be compared line for line.
#include "Source/processor/HostParameterTable.h"
#include "Source/processor/chain/ChainParameters.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "tests/application/TemporaryRoots.h"
#include "tests/processor/juce_ext/FactoryPack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

using namespace Ostrum;
namespace hp = RigvaleHostParameters;

namespace
{
const bool factoryPackInstalled = rig_test::installFactoryPack();

std::string s(const String& text) { return std::string(text.toUTF8()); }

/** One observed value of a unit: a parameter, a status, or a value a unit keeps outside its
    parameters. */
struct Probe
{
    std::string label;
    std::function<float()> read;
};

/** Every value the host parameters can move, unit by unit in a fixed order. */
class RigProbes
{
public:
    explicit RigProbes(RigvaleProfilerAudioProcessor& processor)
    {
        const RigvaleUnits units = processor.getUnits();
        for (const RigvaleUnits::Role& role : RigvaleUnits::roles)
        {
            const RigvaleUnit& unit = units.*role.member;
            addParameters(role.name, unit.parameters);
            addStatus(role.name, unit.processing);
        }
        probes.push_back({ "outputGain", [&processor] { return processor.getOutputGain(); } });

        RigvaleMimeon& rig = processor.getRig();
        for (int c = 0; c < 2; ++c)
        {
            const std::string side = c == 0 ? "Left" : "Right";
            addUnit("rig/octaver" + side, rig.getOctaver(c));
            addUnit("rig/volumePedal" + side, rig.getVolumePedal(c));
            addUnit("rig/wah" + side, rig.getWah(c));
            addUnit("rig/compressor" + side, rig.getCompressor(c));
        }
        for (int i = 0; i < RigvaleMimeon::stompPlayerCount; ++i)
            addUnit("rig/stompPlayer" + std::to_string(i + 1), rig.getStompPlayer(i));
        for (int c = 0; c < 2; ++c)
        {
            const std::string core = c == 0 ? "rig/coreLeft" : "rig/coreRight";
            ChainCore& unit = rig.getCore(c);
            addUnit(core, unit);
            for (int slot = 0; slot < RigvaleCore::stompCount; ++slot)
                addUnit(core + "/stomp" + std::to_string(slot), unit.getStomp(slot));
            addUnit(core + "/preEq", unit.getPreEq());
            for (int slot = 0; slot < RigvaleCore::tonestackSlotCount; ++slot)
                for (int knob = 0; knob < 5; ++knob)
                    probes.push_back({ core + "/tonestack" + std::to_string(slot) + "[" + std::to_string(knob) + "]",
                                       [&unit, slot, knob] { return unit.getTonestack(slot).getTarget(knob); } });
        }
        addUnit("rig/ampPlayer", rig.getAmpPlayer());
        for (int c = 0; c < 2; ++c)
        {
            const std::string side = c == 0 ? "Left" : "Right";
            ChainNeuralCabinet& neural = rig.getNeuralCabinet(c);
            addStatus("rig/neuralCabinet" + side, &neural);
            probes.push_back({ "rig/neuralCabinet" + side + ".balance", [&neural] { return neural.getBalance(); } });
            for (int slot = 0; slot < 2; ++slot)
            {
                const std::string name = "rig/neuralCabinet" + side + "/slot" + std::to_string(slot);
                probes.push_back({ name + ".enabled", [&neural, slot] { return neural.isSlotEnabled(slot) ? 1.0f : 0.0f; } });
                addUnit(name, neural.getCabinet(slot));
            }
            addUnit("rig/postEq" + side, rig.getPostEq(c));
            addUnit("rig/compensation" + side, rig.getCompensation(c));
            ChainCabinet& cabinet = rig.getCabinet(c);
            addStatus("rig/cabinet" + side, &cabinet);
            probes.push_back({ "rig/cabinet" + side + ".micAngle", [&cabinet] { return cabinet.getMicAngle(); } });
            addUnit("rig/cabinet" + side + "/cabinetUnit", cabinet.getCabinetUnit());
        }
        probes.push_back({ "rig.referenceGain", [&rig] { return static_cast<float>(rig.getReferenceGain()); } });
        probes.push_back({ "rig.directInputGain", [&rig] { return static_cast<float>(rig.getDirectInputGain()); } });
        probes.push_back({ "rig.directOutputGain", [&rig] { return static_cast<float>(rig.getDirectOutputGain()); } });
    }

    std::vector<float> read() const
    {
        std::vector<float> values;
        values.reserve(probes.size());
        for (const Probe& p : probes)
            values.push_back(p.read());
        return values;
    }

    const std::string& label(std::size_t i) const { return probes[i].label; }

private:
    template <typename U>
    void addUnit(const std::string& name, U& unit)
    {
        if constexpr (std::is_base_of_v<ProgrammableComponent, U>)
            addParameters(name, &unit);
        if constexpr (std::is_base_of_v<AudioProcessor, U>)
            addStatus(name, &unit);
    }

    void addParameters(const std::string& name, const ProgrammableComponent* unit)
    {
        if (unit == nullptr)
            return;
        for (int i = 0; i < unit->getParameterCount(); ++i)
            probes.push_back({ name + "[" + std::to_string(i) + " " + s(unit->getParameter(i).name) + "]",
                               [unit, i] { return unit->getParameterValue(i); } });
    }

    void addStatus(const std::string& name, const AudioProcessor* unit)
    {
        if (unit == nullptr)
            return;
        probes.push_back({ name + ".status", [unit] { return static_cast<float>(unit->getStatus()); } });
        probes.push_back({ name + ".groupStatus", [unit] { return static_cast<float>(unit->getGroupStatus()); } });
    }

    std::vector<Probe> probes;
};

/** The changes between two readings, one text each. */
std::vector<std::string> changes(const RigProbes& probes, const std::vector<float>& before, const std::vector<float>& after)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
        {
            char values[64];
            std::snprintf(values, sizeof(values), " %.9g -> %.9g", before[i], after[i]);
            lines.push_back(probes.label(i) + values);
        }
    return lines;
}

/** The units of a reach, as the processor holds them. */
std::vector<const ProgrammableComponent*> unitsOf(const RigvaleUnits& u, hp::Unit unit)
{
    using U = hp::Unit;
    std::vector<const RigvaleUnit*> units;
    switch (unit)
    {
        case U::none: break;
        case U::tuner: units = { &u.tuner }; break;
        case U::rig: units = { &u.rig }; break;
        case U::delays: units = { &u.preDelayLeft, &u.preDelayRight, &u.postDelay }; break;
        case U::reverbs: units = { &u.preReverbLeft, &u.preReverbRight, &u.postReverb }; break;
        case U::spaceReverb: units = { &u.spaceReverb }; break;
        case U::choruses: units = { &u.chorusLeft, &u.chorusRight }; break;
        case U::flangers: units = { &u.flangerLeft, &u.flangerRight }; break;
        case U::phasers: units = { &u.phaserLeft, &u.phaserRight }; break;
        case U::tremolos: units = { &u.tremoloLeft, &u.tremoloRight }; break;
        case U::doubler: units = { &u.doubler }; break;
    }
    std::vector<const ProgrammableComponent*> components;
    for (const RigvaleUnit* r : units)
        components.push_back(r->parameters);
    return components;
}

/** The inner units a rig slot's row sends its change to hold it. */
void expectChainRoute(RigvaleMimeon& rig, int slot, float expected)
{
    namespace P = ChainParameters;
    using R = P::Route;
    const P::Declaration& d = P::declaration(slot);
    SCOPED_TRACE(d.name != nullptr ? d.name : "placeholder");
    for (int c = 0; c < 2; ++c)
    {
        const ProgrammableComponent* inner = nullptr;
        switch (d.route)
        {
            case R::stompsStatus:
            case R::preEqStatus:
            case R::core:
            case R::coreAndAmpPlayer: inner = &rig.getCore(c); break;
            case R::octaver: inner = &rig.getOctaver(c); break;
            case R::volumePedal: inner = &rig.getVolumePedal(c); break;
            case R::wah: inner = &rig.getWah(c); break;
            case R::compressor: inner = &rig.getCompressor(c); break;
            case R::postEq: inner = &rig.getPostEq(c); break;
            case R::stompPlayer: inner = &rig.getStompPlayer(d.slot); break;
            default: break;
        }
        if (inner != nullptr)
        {
            EXPECT_EQ(inner->getParameterValue(d.inner), expected) << "inner " << d.inner;
        }
    }
    if (d.player >= 0)
    {
        EXPECT_EQ(rig.getAmpPlayer().getParameterValue(d.player), expected) << "amplifier player " << d.player;
    }
}

/** The unit parameter the entry's row names holds what the router gives it, on every unit of the
    reach, down to the rig's inner units. */
void expectReach(RigvaleProfilerAudioProcessor& processor, const hp::Entry& e, float x)
{
    using Rule = hp::Rule;
    if (e.reach == hp::Unit::none
        || (e.rule != Rule::route && e.rule != Rule::forcedOff && e.rule != Rule::stompSwitch && e.rule != Rule::effectSwitch))
        return;
    const float expected = e.rule == Rule::forcedOff ? 0.0f : x;
    for (const ProgrammableComponent* unit : unitsOf(processor.getUnits(), e.reach))
        EXPECT_EQ(unit->getParameterValue(e.reachParameter), expected) << s(unit->getName()) << " " << e.reachParameter;
    if (e.reach == hp::Unit::rig)
        expectChainRoute(processor.getRig(), e.reachParameter, expected);
}

class HostParameterReachTest : public ::testing::Test
{
protected:
    const juce::ScopedJuceInitialiser_GUI toolkit;
};
} // namespace

TEST_F(HostParameterReachTest, EveryHostParameterReachesTheUnits)
{
    RigvaleProfilerAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 64);
    processor.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    // A block lets the units take the statuses that were queued for them.
    auto settle = [&] {
        buffer.clear();
        processor.processBlock(buffer, midi);
    };
    settle();

    const RigProbes probes(processor);
    std::vector<std::string> record;
    std::set<int> reachNothing;
    auto& parameters = processor.getParameters();
    ASSERT_EQ(parameters.size(), hp::count);
    for (int index = 0; index < hp::count; ++index)
    {
        const float original = processor.getHostParameterValue(index);
        bool reached = false;
        // Off the switches' midpoint on both sides, then back to where it was.
        for (const float x : { 0.3f, 0.8f, original })
        {
            const std::vector<float> before = probes.read();
            parameters[index]->setValueNotifyingHost(x);
            settle();
            char head[96];
            std::snprintf(head, sizeof(head), "%d %s = %.9g: ", index, hp::entry(index).id, x);
            {
                SCOPED_TRACE(head);
                expectReach(processor, hp::entry(index), x);
            }
            for (const std::string& line : changes(probes, before, probes.read()))
            {
                record.push_back(head + line);
                reached = true;
            }
        }
        if (!reached)
            reachNothing.insert(index);
    }

    // Only an entry the router leaves alone, a switch that keeps a unit this product does not
    // offer off (off already), or a placement while its effect is off moves nothing; an entry the
    // router leaves alone never moves anything.
    for (int index = 0; index < hp::count; ++index)
    {
        const hp::Rule rule = hp::entry(index).rule;
        const bool mayStay = rule == hp::Rule::ignored || rule == hp::Rule::forcedOff || rule == hp::Rule::delayPlacement
                             || rule == hp::Rule::reverbPlacement;
        if (reachNothing.count(index) != 0)
        {
            EXPECT_TRUE(mayStay) << index << " " << hp::entry(index).id;
        }
        if (rule == hp::Rule::ignored)
        {
            EXPECT_EQ(reachNothing.count(index), 1u) << index << " " << hp::entry(index).id;
        }
    }

    if (const char* path = std::getenv("RIGVALE_REACH_RECORD"))
    {
        std::ofstream file(path);
        for (const std::string& line : record)
            file << line << '\n';
    }
}
