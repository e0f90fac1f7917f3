/*
 * Turns each host parameter value into settings on the units it drives. The rule in the
 * parameter's table row decides how: many values go straight to a group of units, while switches,
 * placements and section states need other values as well. Delay and reverb each exist as a pre
 * pair and a post unit, and their switch and position are kept in stored so that either can be
 * applied knowing the other. Resets are only requested while routing and are carried out by
 * serveResetRequests. takeProgramValues fills the stored values from a program without touching a
 * unit.
 */
#include "Source/processor/ParameterRouter.h"

#include "Source/neural/NeuralTracePlayer.h"
#include "Source/processor/chain/ChainParameters.h"

#include <cmath>

using namespace Ostrum;
using namespace RigvaleHostParameters;

namespace
{
// A unit without a parameter interface is passed over, so callers need not check for one.
void set(const RigvaleParameterRouter::Unit& unit, int index, float x)
{
    if (unit.parameters != nullptr)
        unit.parameters->setParameter(index, x);
}

void setAll(std::initializer_list<const RigvaleParameterRouter::Unit*> units, int index, float x)
{
    for (const auto* unit : units)
        set(*unit, index, x);
}

float onOff(bool on) { return on ? 1.0f : 0.0f; }

/** The slot of the program values a rule keeps (takeProgramValues), or -1. */
int storedSlot(Rule rule) noexcept
{
    // These numbers index stored. The -1 is for applyHostParameter to test; storedValue and
    // takeProgramValues use the result unchecked and so must be given only parameters with one of
    // these four rules.
    switch (rule)
    {
        case Rule::delaySwitch: return 0;
        case Rule::delayPlacement: return 1;
        case Rule::reverbSwitch: return 2;
        case Rule::reverbPlacement: return 3;
        default: return -1;
    }
}
} // namespace

// Each placement ties together the two host indexes, the pre pair, the post unit and the reset
// flag, so delay and reverb share the same switching code.
RigvaleParameterRouter::RigvaleParameterRouter(const RigvaleParameterBindings& b, const Units& u, Host& h)
    : bindings(b)
    , units(u)
    , host(h)
    , delays{ delayStatus, delayPosition, { &units.preDelayLeft, &units.preDelayRight }, &units.postDelay, &delayResetRequested }
    , reverbs{ reverbStatus, reverbPosition, { &units.preReverbLeft, &units.preReverbRight }, &units.postReverb, &reverbResetRequested }
{
    auto group = [this](RigvaleHostParameters::Unit unit, std::initializer_list<const Unit*> members) {
        Group& g = groups[static_cast<std::size_t>(unit)];
        // Nothing checks the room in members; the largest groups here have three units.
        for (const Unit* member : members)
            g.members[g.size++] = member;
    };
    using U = RigvaleHostParameters::Unit;
    group(U::tuner, { &units.tuner });
    group(U::rig, { &units.rig });
    group(U::delays, { &units.preDelayLeft, &units.preDelayRight, &units.postDelay });
    group(U::reverbs, { &units.preReverbLeft, &units.preReverbRight, &units.postReverb });
    group(U::spaceReverb, { &units.spaceReverb });
    group(U::choruses, { &units.chorusLeft, &units.chorusRight });
    group(U::flangers, { &units.flangerLeft, &units.flangerRight });
    group(U::phasers, { &units.phaserLeft, &units.phaserRight });
    group(U::tremolos, { &units.tremoloLeft, &units.tremoloRight });
    group(U::doubler, { &units.doubler });
}

// x is the normalised value. An index outside the table is ignored.
void RigvaleParameterRouter::applyHostParameter(int index, float x)
{
    if (index < 0 || index >= count)
        return;

    const Entry& e = entry(index);
    switch (e.rule)
    {
        case Rule::ignored: break;
        case Rule::route: setOnReach(e, x); break;

        // Pedals and effects this product does not offer: their switches keep them off.
        case Rule::forcedOff: setOnReach(e, 0.0f); break;

        // The pedal is set first, then its section is switched on if need be, so that turning on a
        // pedal in a section that is off can be heard.
        case Rule::stompSwitch:
            setOnReach(e, x);
            switchOnSection(stompsStatus, x);
            break;
        case Rule::effectSwitch:
            setOnReach(e, x);
            switchOnSection(effectsStatus, x);
            break;

        // One value fans out to both gates, the rig's own threshold and the preview player, which
        // therefore gates like the rig.
        case Rule::gateThreshold:
            // The bottom of the range (shown "OFF") switches both gates off.
            for (const Unit* gate : { &units.noiseGateLeft, &units.noiseGateRight })
            {
                set(*gate, gateThreshold, x);
                set(*gate, unitStatus, onOff(x > 0.0f));
            }
            set(units.rig, Ostrum::ChainParameters::noiseGateThreshold, x);
            set(units.previewPlayer, NeuralTracePlayer::gateThresholdParameter, x);
            break;

        case Rule::effectsSection: setEffectsProcessingState(x); break;
        case Rule::delaySwitch: switchPlacement(delays, x); break;
        case Rule::delayPlacement: place(delays, x); break;
        case Rule::reverbSwitch: switchPlacement(reverbs, x); break;
        case Rule::reverbPlacement: place(reverbs, x); break;

        // x is spread over the entry's range in decibels and turned into a linear factor: 0 dB
        // gives 1, -20 dB gives 0.1.
        case Rule::outputGain: outputGain.store(std::pow(10.0f, (e.min + (e.max - e.min) * x) * 0.05f), std::memory_order_relaxed); break;

        case Rule::tailSpillover:
            setAll({ &units.preDelayLeft, &units.preDelayRight, &units.postDelay }, delayTailSpillover, x);
            setAll({ &units.preReverbLeft, &units.preReverbRight, &units.postReverb }, reverbTailSpillover, x);
            set(units.spaceReverb, spaceReverbTailSpillover, x);
            break;
    }

    // Stored even while the effect is off, so a position chosen then is found by switchPlacement
    // at the next switch-on.
    if (const int slot = storedSlot(e.rule); slot >= 0)
        stored[slot].store(x, std::memory_order_relaxed);
}

// Every unit of the group gets the same value at the same parameter index, which keeps left and
// right in step.
void RigvaleParameterRouter::setOnReach(const Entry& e, float x)
{
    const Group& g = groups[static_cast<std::size_t>(e.reach)];
    for (int i = 0; i < g.size; ++i)
        set(*g.members[i], e.reachParameter, x);
}

void RigvaleParameterRouter::switchPlacement(const Placement& p, float x)
{
    // Switching off reaches all three units whatever the position, and neither requests a reset
    // nor touches the section switch.
    if (x < 0.5f)
    {
        for (const Unit* unit : { p.pre[0], p.pre[1], p.post })
            set(*unit, unitStatus, x);
        return;
    }
    // A stored position of 0.3 turns the pre pair on and the post unit off; 0.5 and above does the
    // reverse.
    const bool pre = storedValue(p.positionIndex) < 0.5f;
    set(*p.pre[0], unitStatus, onOff(pre));
    set(*p.pre[1], unitStatus, onOff(pre));
    set(*p.post, unitStatus, onOff(!pre));
    // Without tail spill-over a switched-on effect starts from silence, not from what it held
    // when it was switched off.
    if (host.getHostParameterValue(effectsTailSpillover) < 0.5f)
        p.resetRequest->store(true, std::memory_order_release);
    switchOnSection(effectsStatus, x);
}

// With the effect on, moving from 0.2 to 0.8 turns the pre pair off and the post unit on. No reset
// is requested for a move.
void RigvaleParameterRouter::place(const Placement& p, float position)
{
    // Exactly one placement runs while the effect is on, none while it is off.
    const bool on = storedValue(p.statusIndex) >= 0.5f;
    set(*p.pre[0], unitStatus, onOff(on && position < 0.5f));
    set(*p.pre[1], unitStatus, onOff(on && position < 0.5f));
    set(*p.post, unitStatus, onOff(on && position >= 0.5f));
}

// Only the group status changes here. The units' own status parameters are not written, so each
// effect's switch keeps its setting while the section is off.
void RigvaleParameterRouter::setEffectsProcessingState(float x)
{
    const UnitStatus s = x < 0.5f ? UnitStatus::Bypassed : UnitStatus::On;
    // Delays and reverbs may ring out when switched off (their own tail spill-over decides), and a
    // running tail or settle finishes first; the modulation effects and the doubler stop at once.
    for (const Unit* unit : { &units.preDelayLeft, &units.preDelayRight, &units.postDelay, &units.preReverbLeft, &units.preReverbRight,
                              &units.postReverb, &units.spaceReverb })
        if (unit->processing != nullptr)
            unit->processing->setGroupStatusAfterTransition(s, false);
    for (const Unit* unit : { &units.chorusLeft, &units.chorusRight, &units.flangerLeft, &units.flangerRight, &units.phaserLeft,
                              &units.phaserRight, &units.tremoloLeft, &units.tremoloRight, &units.doubler })
        if (unit->processing != nullptr)
            unit->processing->setGroupStatus(s, true);
}

// Works in one direction: switching an effect on can turn its section on, but switching one off
// leaves the section as it is.
void RigvaleParameterRouter::switchOnSection(int sectionIndex, float x)
{
    // A program or pack preset sets the section's own switch itself.
    if (applyingProgram.load(std::memory_order_relaxed) || loadingPackPreset.load(std::memory_order_relaxed) || x < 0.5f)
        return;
    // A section that is already on is not switched again, which spares the host a needless change.
    if (host.getHostParameterValue(sectionIndex) < 0.5f)
        host.switchHostParameterOn(sectionIndex);
}

// The binding shifts the index past the player's status, so trace parameter 0 lands on its gain
// parameter. Unbound indexes are ignored.
void RigvaleParameterRouter::relayParameterToPreview(int traceIndex, float value)
{
    if (bindings.preview.isSourceBound(traceIndex))
        set(units.previewPlayer, bindings.preview.target(traceIndex), value);
}

// Run before a program's values are applied one by one, this makes their order harmless: a delay
// switch applied ahead of the delay position already reads the new position. An index the program
// lacks keeps its stored value.
void RigvaleParameterRouter::takeProgramValues(const Program& program)
{
    for (int index : { delayStatus, delayPosition, reverbStatus, reverbPosition })
        if (program.isValidIndex(index))
            stored[storedSlot(entry(index).rule)].store(program.getParameter(index).value, std::memory_order_relaxed);
}

void RigvaleParameterRouter::serveResetRequests()
{
    // The plain load keeps the usual case, no request, free of an atomic write. The exchange pairs
    // with the release store in switchPlacement and clears the flag before the reset, so a request
    // arriving meanwhile is kept for the next call. Several requests between two calls become one
    // reset.
    if (delayResetRequested.load(std::memory_order_relaxed) && delayResetRequested.exchange(false, std::memory_order_acquire))
        for (const Unit* unit : { &units.preDelayLeft, &units.preDelayRight, &units.postDelay })
            if (unit->processing != nullptr)
                unit->processing->reset();
    if (reverbResetRequested.load(std::memory_order_relaxed) && reverbResetRequested.exchange(false, std::memory_order_acquire))
        for (const Unit* unit : { &units.preReverbLeft, &units.preReverbRight, &units.postReverb })
            if (unit->processing != nullptr)
                unit->processing->reset();
}

float RigvaleParameterRouter::storedValue(int index) const noexcept
{
    // The index must be one of the four switch and position parameters; for another, storedSlot
    // gives -1, which is no valid slot.
    return stored[storedSlot(entry(index).rule)].load(std::memory_order_relaxed);
}
