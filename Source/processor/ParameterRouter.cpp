#include "Source/processor/ParameterRouter.h"

#include <cmath>

using namespace Ostrum;
using namespace RigvaleHostParameters;

namespace
{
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

int storedSlot(int index) noexcept
{
    switch (index)
    {
        case delayStatus: return 0;
        case delayPosition: return 1;
        case reverbStatus: return 2;
        case reverbPosition: return 3;
        default: return -1;
    }
}
} // namespace

RigvaleParameterRouter::RigvaleParameterRouter(const RigvaleParameterBindings& b, const Units& u, Host& h)
    : bindings(b)
    , units(u)
    , host(h)
    , delays{ delayStatus, delayPosition, { &units.preDelayLeft, &units.preDelayRight }, &units.postDelay, &delayResetRequested }
    , reverbs{ reverbStatus, reverbPosition, { &units.preReverbLeft, &units.preReverbRight }, &units.postReverb, &reverbResetRequested }
{
}

void RigvaleParameterRouter::applyHostParameter(int index, float x)
{
    if (index < 0 || index >= count)
        return;

    switch (index)
    {
        case unused:
        case preEqStatus:
        case preampStatus:
        case tonestackStatus:
        case powerampStatus:
        case cabStatus: break;

        case tunerStatus: set(units.tuner, unitStatus, x); break;

        case noiseGateThreshold:
            // The bottom of the range (shown "OFF") switches both gates off.
            for (const Unit* gate : { &units.noiseGateLeft, &units.noiseGateRight })
            {
                set(*gate, gateThreshold, x);
                set(*gate, unitStatus, onOff(x > 0.0f));
            }
            set(units.rig, rigNoiseGateThreshold, x);
            set(units.previewPlayer, previewGateThreshold, x);
            break;

        case effectsStatus: setEffectsProcessingState(x); break;

        case compStatus:
        case od2Status:
        case od3Status:
        case stomp1Status:
        case stomp2Status:
        case stomp3Status:
            set(units.rig, bindings.rig.target(index), x);
            switchOnSection(stompsStatus, x);
            break;

        // Pedals this product does not offer: their switches keep them off.
        case od1Status:
        case boost1Status:
        case boost2Status:
        case od4Status:
        case dist1Status:
        case volumePedalStatus:
        case wahStatus:
        case octaverStatus: set(units.rig, bindings.rig.target(index), 0.0f); break;

        case delayStatus: switchPlacement(delays, x); break;
        case delayPosition: place(delays, x); break;
        case reverbStatus: switchPlacement(reverbs, x); break;
        case reverbPosition: place(reverbs, x); break;

        case chorusStatus: setAll({ &units.chorusLeft, &units.chorusRight }, bindings.chorus.target(index), 0.0f); break;
        case flangerStatus: setAll({ &units.flangerLeft, &units.flangerRight }, bindings.flanger.target(index), 0.0f); break;
        case phaserStatus: setAll({ &units.phaserLeft, &units.phaserRight }, bindings.phaser.target(index), 0.0f); break;

        case tremoloStatus:
            setAll({ &units.tremoloLeft, &units.tremoloRight }, bindings.tremolo.target(index), x);
            switchOnSection(effectsStatus, x);
            break;

        case outputLevel: outputGain.store(std::pow(10.0f, (-24.0f + 48.0f * x) * 0.05f), std::memory_order_relaxed); break;

        case spaceReverbStatus: set(units.spaceReverb, bindings.spaceReverb.target(index), 0.0f); break;

        case effectsTailSpillover:
            setAll({ &units.preDelayLeft, &units.preDelayRight, &units.postDelay }, delayTailSpillover, x);
            setAll({ &units.preReverbLeft, &units.preReverbRight, &units.postReverb }, reverbTailSpillover, x);
            set(units.spaceReverb, spaceReverbTailSpillover, x);
            break;

        case doublerStatus: set(units.doubler, bindings.doubler.target(index), 0.0f); break;

        default: routeThroughBinders(index, x); break;
    }

    if (const int slot = storedSlot(index); slot >= 0)
        stored[slot].store(x, std::memory_order_relaxed);
}

void RigvaleParameterRouter::switchPlacement(const Placement& p, float x)
{
    if (x < 0.5f)
    {
        for (const Unit* unit : { p.pre[0], p.pre[1], p.post })
            set(*unit, unitStatus, x);
        return;
    }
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

void RigvaleParameterRouter::place(const Placement& p, float position)
{
    // Exactly one placement runs while the effect is on, none while it is off.
    const bool on = storedValue(p.statusIndex) >= 0.5f;
    set(*p.pre[0], unitStatus, onOff(on && position < 0.5f));
    set(*p.pre[1], unitStatus, onOff(on && position < 0.5f));
    set(*p.post, unitStatus, onOff(on && position >= 0.5f));
}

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

void RigvaleParameterRouter::switchOnSection(int sectionIndex, float x)
{
    // A program or pack preset sets the section's own switch itself.
    if (applyingProgram.load(std::memory_order_relaxed) || loadingPackPreset.load(std::memory_order_relaxed) || x < 0.5f)
        return;
    if (host.getHostParameterValue(sectionIndex) < 0.5f)
        host.switchHostParameterOn(sectionIndex);
}

bool RigvaleParameterRouter::routeThroughBinders(int index, float x)
{
    struct Route
    {
        const ParameterBinder& binder;
        std::initializer_list<const Unit*> targets;
    };
    const Route routes[] = {
        { bindings.delay, { &units.preDelayLeft, &units.preDelayRight, &units.postDelay } },
        { bindings.reverb, { &units.preReverbLeft, &units.preReverbRight, &units.postReverb } },
        { bindings.spaceReverb, { &units.spaceReverb } },
        { bindings.rig, { &units.rig } },
        { bindings.chorus, { &units.chorusLeft, &units.chorusRight } },
        { bindings.flanger, { &units.flangerLeft, &units.flangerRight } },
        { bindings.phaser, { &units.phaserLeft, &units.phaserRight } },
        { bindings.tremolo, { &units.tremoloLeft, &units.tremoloRight } },
        { bindings.doubler, { &units.doubler } },
    };
    for (const Route& route : routes)
        if (route.binder.isSourceBound(index))
        {
            setAll(route.targets, route.binder.target(index), x);
            return true;
        }
    return false;
}

void RigvaleParameterRouter::relayParameterToPreview(int traceIndex, float value)
{
    if (bindings.preview.isSourceBound(traceIndex))
        set(units.previewPlayer, bindings.preview.target(traceIndex), value);
}

void RigvaleParameterRouter::takeProgramValues(const Program& program)
{
    for (int index : { delayStatus, delayPosition, reverbStatus, reverbPosition })
        if (program.isValidIndex(index))
            stored[storedSlot(index)].store(program.getParameter(index).value, std::memory_order_relaxed);
}

void RigvaleParameterRouter::serveResetRequests()
{
    if (delayResetRequested.load(std::memory_order_relaxed) && delayResetRequested.exchange(false, std::memory_order_acquire))
        for (const Unit* unit : { &units.preDelayLeft, &units.preDelayRight, &units.postDelay })
            if (unit->processing != nullptr)
                unit->processing->reset();
    if (reverbResetRequested.load(std::memory_order_relaxed) && reverbResetRequested.exchange(false, std::memory_order_acquire))
        for (const Unit* unit : { &units.preReverbLeft, &units.preReverbRight, &units.postReverb })
            if (unit->processing != nullptr)
                unit->processing->reset();
}

float RigvaleParameterRouter::storedValue(int index) const noexcept { return stored[storedSlot(index)].load(std::memory_order_relaxed); }
