#pragma once

// The rig's four trace slots: the neural amplifier and three capture stomps. Each slot is one
// program metadata entry of the current program whose value is the slot's trace record (an
// empty text for an empty slot), so slots travel with presets, sessions and undo. This class
// loads a saved trace into a slot (with the host parameters the trace sets), empties the stomp
// slots, answers the editor's questions about the slots, keeps each slot's trace program, and
// turns a slot's record into the chain's model, trace type, tonestack and compensation keys when
// the record changes. It also relays the trace being captured or edited to the preview player.
//
// Everything runs on the message thread (editor actions, program changes, the trace manager's
// callbacks). The host parameters reach the units through the processor's parameter listener;
// the chain and the preview player take their own locks for models and responses.

#include "Source/processor/ParameterBindings.h"

#include "framework/application/ProgramBank.h"
#include "framework/application/units/Program.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <array>
#include <map>

class RigvaleTraceSlots
{
public:
    /** What the slots need of the processor. */
    class Host
    {
    public:
        virtual ~Host() = default;

        // Host parameters (normalised values): the change reaches the host, the current program
        // and the units.
        virtual float getHostParameterValue(int index) const = 0;
        virtual float getHostParameterDefault(int index) const = 0;
        virtual void setHostParameterNotifyingHost(int index, float value) = 0;
        virtual void beginHostParameterGesture(int index) = 0;
        virtual void endHostParameterGesture(int index) = 0;

        // Metadata of the current program and the session, through the application's setters
        // (the undoable program setter checks the value and runs the program hook).
        virtual const Ostrum::Variant& getProgramMetadata(const Ostrum::String& key) = 0;
        virtual Ostrum::Result setProgramMetadataUndoable(const Ostrum::String& key, const Ostrum::Variant& value) = 0;
        virtual Ostrum::Result setSessionMetadata(const Ostrum::String& key, const Ostrum::Variant& value) = 0;

        /** One metadata value to the main chain, and the chain silenced for a moment so that a
            new model settles unheard. */
        virtual void setChainMetadata(const Ostrum::String& key, const Ostrum::Variant& value) = 0;
        virtual void fadeChain() = 0;

        /** The same two for the preview player. */
        virtual void setPreviewMetadata(const Ostrum::String& key, const Ostrum::Variant& value) = 0;
        virtual void fadePreview() = 0;

        /** The user's saved traces, one bank per folder (registered first when they are not
            yet); null when there are none. */
        virtual const Ostrum::ProgramBankAggregator* getUserTraceBanks() = 0;
    };

    /** The slot numbers the editor passes. */
    enum Slot : int
    {
        stomp1Slot = 1,
        stomp2Slot = 2,
        stomp3Slot = 3,
        ampSlot = 4
    };

    /** Every slot's trace program starts as the default trace program (the trace manager's),
        and an emptied slot returns to it. */
    RigvaleTraceSlots(const RigvaleParameterBindings& bindings, Host& host, const Ostrum::Program& defaultTraceProgram);

    RigvaleTraceSlots(const RigvaleTraceSlots&) = delete;
    RigvaleTraceSlots& operator=(const RigvaleTraceSlots&) = delete;

    // ---- the editor's operations ---------------------------------------------------------------

    /** Loads the trace of that name from the user trace folder of that name into a slot. Over the
        circuit amplifier, the amplifier slot first resets the pack preset and empties the stomp
        slots; a cabinetless trace keeps the cabinet settings of the last cabinetless trace. An
        unknown folder, trace or slot changes nothing. */
    void loadTraceIntoSlot(const Ostrum::String& folder, const Ostrum::String& traceName, int slot);

    /** The capture stomps' host parameters to their defaults, then the three stomp slots emptied. */
    void clearStompTraceSlots();

    /** True when any slot's record holds text (readable or not). */
    bool hasLoadedTrace();

    /** The current program plays the neural amplifier. */
    bool isMimeonAmpSelected();

    /** The neural amplifier plays a trace that holds no cabinet ("Amp" or "Stomp + Amp"). */
    bool isCabinetlessAmpTrace();

    /** The trace program of a slot key; any key but the amplifier's and the first two stomps' gives
        the third stomp's. */
    const Ostrum::Program& getTraceProgramForKey(const Ostrum::String& key) const;

    /** The trace's record stored under the key through the undoable setter. */
    void storeTraceInMetadata(const Ostrum::Program& trace, const Ostrum::String& key);

    /** The key's record read back: the trace's JSON object, or null for an empty or unreadable
        record. */
    Ostrum::Variant readTraceFromMetadata(const Ostrum::String& key);

    // ---- for the processor's hooks and pack preset loading -------------------------------------

    /** True for the four slot keys. */
    static bool isSlotKey(const Ostrum::String& key);

    /** Whether a value may be stored under a slot key: an empty text, or a record that reads back
        as a trace; otherwise the reader's reason. */
    static Ostrum::Result checkRecord(const Ostrum::Variant& value);

    /** A slot key's value changed (the program metadata hook): the slot takes the trace and the
        chain its model, trace type, tonestack and compensation; an empty or unreadable record
        empties the slot and the chain's keys of it, without a fade. */
    void slotChanged(const Ostrum::String& key, const Ostrum::Variant& value);

    /** The cabinet host parameters put aside, to come back when a cabinetless trace is loaded. */
    void putCabinetValuesAside();

    /** The value put aside for a cabinet host parameter; 0 for one that never was (and it is
        entered so). */
    float savedCabinetValue(int hostIndex);

    /** A property of the trace being captured or edited, for the preview player. */
    void handleTraceProperty(const Ostrum::String& key, const Ostrum::Variant& value);

private:
    struct SlotInfo
    {
        const Ostrum::String* key;
        int statusIndex;
        const Ostrum::ParameterBinder* binder;
        int chainSlot; // -1 the amplifier, else the stomp's 0..2
    };

    const SlotInfo* slotOf(int slot) const;
    const SlotInfo* slotOfKey(const Ostrum::String& key) const;
    Ostrum::Program& programOf(const SlotInfo& slot);
    void applyTraceParameters(const Ostrum::Program& trace, const Ostrum::ParameterBinder& binder);
    void resetPackPresetForNeuralAmp();
    void restoreCabinetValues();
    void switchOn(int index);

    const RigvaleParameterBindings& bindings;
    Host& host;
    const Ostrum::Program defaultTraceProgram;
    std::array<SlotInfo, 4> slots; // amplifier, stomps 1 to 3
    std::array<Ostrum::Program, 4> tracePrograms;

    // The cabinet parameters as they were when last put aside; lives as long as the processor.
    std::map<int, float> savedCabinetValues;
};
