// Where each host parameter goes, seen from the units: every one of the 180 set from the host
// side, and the parameters and statuses of every unit of the rig (the chain's inner units and the
// cores' own parts included) compared before and after. With RIGVALE_REACH_RECORD naming a file,
// the test also writes every change it saw there, one line each, so that two builds can be
// compared line for line.
#include "Source/processor/HostParameterTable.h"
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
            for (const std::string& line : changes(probes, before, probes.read()))
            {
                record.push_back(head + line);
                reached = true;
            }
        }
        if (!reached)
            reachNothing.insert(index);
    }

    // Nothing moves for the indices the router leaves alone, for the switches that keep pedals
    // this product does not offer off (they are off already), and for a placement while its
    // effect is off.
    EXPECT_EQ(reachNothing, (std::set<int>{ hp::unused, hp::preEqStatus, hp::preampStatus, hp::tonestackStatus, hp::powerampStatus,
                                            hp::cabStatus, hp::od1Status, hp::delayPosition, hp::reverbPosition, hp::chorusStatus,
                                            hp::flangerStatus, hp::phaserStatus, hp::boost1Status, hp::boost2Status, hp::od4Status,
                                            hp::dist1Status, hp::spaceReverbStatus, hp::doublerStatus }));

    if (const char* path = std::getenv("RIGVALE_REACH_RECORD"))
    {
        std::ofstream file(path);
        for (const std::string& line : record)
            file << line << '\n';
    }
}
