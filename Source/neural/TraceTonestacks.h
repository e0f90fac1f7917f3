#pragma once

// The tone circuits a neural trace player puts after a captured amplifier or pedal: 24 models,
// each inside a parameter smoother, all built at construction so that switching the model is an
// index change; the player's tonestack types (which model, which component set, whether the model
// takes the Volume knob itself) and which model parameter each of the player's four tone knobs
// drives.

#include "framework/core/String.h"

#include <array>
#include <memory>

namespace Ostrum
{

/** One smoothed tone circuit, as the player drives it. */
class TraceTonestack
{
public:
    virtual ~TraceTonestack() = default;

    /** Configuration. */
    virtual void setSampleRate(float rate) = 0;
    virtual void reset() = 0;

    /** The processing thread: n samples in place. */
    virtual void process(double* io, int n) noexcept = 0;

    /** Any thread: the smoothed target of one model parameter (a normalised knob position). */
    virtual void setTarget(int modelParameter, float value) noexcept = 0;

    /** The processing thread: the component set of a circuit that has several (FMV, Baxandall);
        the others ignore it. */
    virtual void selectCircuitVariant(int) noexcept {}
};

inline constexpr int traceTonestackCount = 24;

/** The 24 models in the player's entry order, built at `rate`. */
std::array<std::unique_ptr<TraceTonestack>, traceTonestackCount> makeTraceTonestacks(float rate);

/** The player's tone knobs, in the order of its parameters 2 to 5. */
enum TraceToneKnob
{
    traceVolumeKnob,
    traceBassKnob,
    traceMiddleKnob,
    traceTrebleKnob,
    traceToneKnobCount
};

/** The model parameter a knob drives on an entry, or -1 when the entry has no such control. */
int tonestackParameterOf(int entry, TraceToneKnob knob) noexcept;

/** A tonestack type of the player (0 to 29). */
struct TraceTonestackType
{
    int entry = 2;
    int circuitVariant = -1; // the component set to select on the entry, -1 none
    bool hasVolume = true;   // the model takes the Volume knob (otherwise the player applies it)
};

inline constexpr int traceTonestackTypeCount = 30;

/** The type of a "TonestackModel" value: exact text comparison; any text the player does not
    know (the rig's table keys among them) is type 8, the Baxandall circuit. */
int traceTonestackTypeOf(const String& tonestackModel);

TraceTonestackType describeTraceTonestackType(int type) noexcept;

} // namespace Ostrum
