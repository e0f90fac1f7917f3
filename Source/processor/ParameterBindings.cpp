#include "Source/processor/ParameterBindings.h"

#include "Source/content/MasterProgramTable.h"
#include "Source/neural/NeuralTracePlayer.h"
#include "Source/processor/chain/ChainParameters.h"

#include <cstring>
#include <initializer_list>

using namespace Ostrum;

namespace
{
/** The host entry whose id is name, or null. */
const RigvaleHostParameters::Entry* hostEntryNamed(const char* name)
{
    for (const auto& e : RigvaleHostParameters::entries)
        if (std::strcmp(e.id, name) == 0)
            return &e;
    return nullptr;
}

/** The rig parameter named name, or -1. */
int rigParameterNamed(const char* name)
{
    for (int i = 0; i < ChainParameters::count; ++i)
        if (const char* rigName = ChainParameters::declaration(i).name; rigName != nullptr && std::strcmp(rigName, name) == 0)
            return i;
    return -1;
}

void bindSameNames(ParameterBinder& binder, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        binder.bindNames(String::fromUTF8(name), String::fromUTF8(name));
}
} // namespace

RigvaleParameterBindings::RigvaleParameterBindings()
{
    for (const auto& e : RigvaleHostParameters::entries)
    {
        if (ParameterBinder* binder = unitBinder(e.reach); binder != nullptr && e.reachParameter >= 0)
            binder->bind(e.index, e.reachParameter);
        if (ParameterBinder* binder = traceBinder(e.traceSlot))
            binder->bind(e.traceParameter, e.index);
        sections[static_cast<size_t>(e.index)] = e.section;
    }

    // Pack presets: a name joins the host parameter of the same id, unless the host parameter is
    // the player's own (the gate threshold and output level), and otherwise the rig parameter of
    // the same name (the pre-equaliser and the direct dry level, which have no host parameter).
    for (int p = 0; p < packParameterCount; ++p)
    {
        const char* name = masterParameterTable[p].name;
        const auto* host = hostEntryNamed(name);
        if (host != nullptr && host->setByPacks)
            pack.bind(p, host->index);
        else if (const int rigIndex = rigParameterNamed(name); host == nullptr && rigIndex >= 0)
            packRig.bind(p, rigIndex);
    }
    bindSameNames(pack, { "ReverbAlgorithm" });
    bindSameNames(packRig, { "PreampModel", "TonestackModel", "PowerampModel", "PowerampTubes", "MatchingEq" });

    // The preview player's parameter 0 is its status; the trace's parameters follow in their order.
    for (int t = 0; t < traceParameterCount; ++t)
        preview.bind(t, NeuralTracePlayer::gainParameter + t);
}

ParameterBinder* RigvaleParameterBindings::unitBinder(RigvaleHostParameters::Unit unit) noexcept
{
    using U = RigvaleHostParameters::Unit;
    switch (unit)
    {
        case U::rig: return &rig;
        case U::delays: return &delay;
        case U::reverbs: return &reverb;
        case U::spaceReverb: return &spaceReverb;
        case U::choruses: return &chorus;
        case U::flangers: return &flanger;
        case U::phasers: return &phaser;
        case U::tremolos: return &tremolo;
        case U::doubler: return &doubler;
        case U::none:
        case U::tuner: break;
    }
    return nullptr;
}

ParameterBinder* RigvaleParameterBindings::traceBinder(RigvaleHostParameters::TraceSlot slot) noexcept
{
    using S = RigvaleHostParameters::TraceSlot;
    switch (slot)
    {
        case S::amp: return &ampTrace;
        case S::stomp1: return &stomp1Trace;
        case S::stomp2: return &stomp2Trace;
        case S::stomp3: return &stomp3Trace;
        case S::none: break;
    }
    return nullptr;
}

const String& RigvaleParameterBindings::packParameterName(int index)
{
    static const auto names = [] {
        std::array<String, packParameterCount> made;
        for (int i = 0; i < packParameterCount; ++i)
            made[static_cast<size_t>(i)] = String::fromUTF8(masterParameterTable[i].name);
        return made;
    }();
    return names[static_cast<size_t>(index)];
}

RigvaleSection RigvaleParameterBindings::sectionOf(int hostIndex) const noexcept
{
    if (hostIndex < 0 || hostIndex >= RigvaleHostParameters::count)
        return RigvaleSection::none;
    return sections[static_cast<size_t>(hostIndex)];
}
