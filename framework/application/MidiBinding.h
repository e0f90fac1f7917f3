#pragma once

#include "framework/core/ElementTraits.h"
#include "framework/core/HashMap.h"
#include "framework/core/Result.h"
#include "framework/core/Set.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>

namespace Ostrum
{

/** The five global actions a MIDI message can trigger. A binding target at or above
    firstGlobalAction that is none of these is no action. */
enum GlobalMidiAction : int32_t
{
    PresetNext = 0x10000,
    PresetPrevious = 0x10001,
    PresetUserSelected = 0x10002,
    TunerShowHide = 0x10003,
    TapTempo = 0x10004,
};

inline constexpr int32_t firstGlobalAction = PresetNext;
inline constexpr int32_t lastGlobalAction = TapTempo;

/** True for the five action codes. */
constexpr bool isGlobalMidiAction(int32_t target) noexcept { return target >= firstGlobalAction && target <= lastGlobalAction; }

/** The code of the action whose name is exactly name ("Preset - Next", "Preset - Previous",
    "Preset - User selected", "Tuner - Show/Hide", "Tap Tempo"), or -1. */
int32_t globalMidiActionForName(const String& name);

/** The name of an action code; a null String for any other target. */
String globalMidiActionName(int32_t action);

/** One binding of a MIDI message (its kind and number) to a target with a value range. It holds
    no MIDI channel: a binding answers to its message on every channel.

    A default binding is the empty binding: program scope, target -1, no message kind, number -1,
    range 0 to 1, null data, no tap.

    In binding sets two bindings are the same when their targets are equal (see the
    ElementEquality specialisation below), so a set holds at most one binding per target. */
struct MidiBinding
{
    enum Scope : int32_t
    {
        ScopeProgram = 0,
        ScopeGlobal = 1,
    };

    enum Kind : int32_t
    {
        KindCC = 0,
        KindPC = 1,
        KindNone = 3,
    };

    /** 0 program scope, 1 global scope. */
    int32_t scope = ScopeProgram;

    /** A host parameter index, or a global action code. */
    int32_t target = -1;

    /** 0 control change, 1 program change, 3 no message yet. */
    int32_t kind = KindNone;

    /** Controller number of a CC, program number of a PC (0 to 127); -1 none. */
    int32_t number = -1;

    /** CC: the target value at controller value 0. PC: one of the two values the message toggles
        between. Tap: the shortest tap interval in milliseconds. */
    float min = 0.0f;

    /** CC: the target value at controller value 127. PC: the other value. Tap: the longest tap
        interval in milliseconds. */
    float max = 1.0f;

    /** What the target needs beyond its code (for "Preset - User selected" the bank and preset to
        select); null when nothing. */
    Variant data;

    /** The message counts as a tap (tap tempo) instead of carrying a value. */
    bool tap = false;
};

/** Binding sets are keyed by target. */
template <>
struct ElementEquality<MidiBinding>
{
    static bool equal(const MidiBinding& a, const MidiBinding& b) noexcept { return a.target == b.target; }
};

/** The message handed to learn and to removal: kind 0 CC, 1 PC, and the number. */
struct MidiBindingMessage
{
    int32_t kind = MidiBinding::KindCC;
    uint8_t number = 0;
};

/** The bindings of one scope and one message kind: a number, then the bindings on that number in
    the order in which they were added. */
using MidiBindingSet = Set<MidiBinding>;
using MidiBindingTable = HashMap<unsigned char, MidiBindingSet>;

/** The codes that listeners are told with. */
enum MidiBindingChange : int32_t
{
    BindingAdded = 0,
    MinChanged = 1,
    MaxChanged = 2,
    BindingRemoved = 4,
};

class MidiLearnHandler;

/** Hears of every added, changed and removed binding. Both operations have empty bodies. */
class MidiBindingChangeListener
{
public:
    virtual ~MidiBindingChangeListener() = default;
    virtual void programBindingChanged(MidiLearnHandler& handler, const MidiBinding& binding, int32_t code);
    virtual void globalBindingChanged(MidiLearnHandler& handler, const MidiBinding& binding, int32_t code);

    /** The global bindings could not be written to their file after a change (the tables in
        memory hold the change). result carries "Error writing file: " and the path. */
    virtual void globalBindingsSaveFailed(MidiLearnHandler& handler, const Result& result);
};

/** Keeps listeners in registration order, each at most once, not owned. */
class MidiBindingChangeBroadcaster
{
public:
    virtual ~MidiBindingChangeBroadcaster();

    /** Adds a listener that is not there yet. */
    virtual void addListener(MidiBindingChangeListener* listener);

    /** Takes the listener out when it is there. */
    virtual void removeListener(MidiBindingChangeListener* listener);

protected:
    PointersSet<MidiBindingChangeListener> listeners;
};

} // namespace Ostrum

/** What a control that offers MIDI learn asks for: the scope (0 program, 1 global), the target
    and its range, data and the tap flag. */
struct MidiLearnRequest
{
    int32_t scope = 0;
    int32_t target = -1;
    float min = 0.0f;
    float max = 1.0f;
    Ostrum::Variant data;
    bool tap = false;
};

/** Receives MIDI learn requests from controls (the application implements it). */
class MidiLearnListener
{
public:
    virtual ~MidiLearnListener() = default;
    virtual void midiLearnRequested(const MidiLearnRequest& request);
};
