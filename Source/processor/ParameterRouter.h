#pragma once

// The road of every host parameter change to the units: the entry's row of the host parameter
// table says what to do (its rule) and which unit parameter it reaches. Most entries only set that
// parameter on their unit (or on each unit of a pair or trio); a few rules do more (the section
// switches, the gate threshold, delay and reverb placement, the output level, tail spill-over).
//
// Threads. The router runs on whichever thread changed the host parameter: host automation, the
// editor, MIDI on the audio thread, or the thread that applies a program. It takes no lock and
// only stores: unit parameters (the units smooth and derive on their audio thread), unit statuses
// (queued by the unit base for the unit's next block), atomics. The one thing it may not do where
// it runs is clear a unit's signal memory, which belongs to the audio thread: a delay or reverb
// reset is requested here and served by the block function before its next block.

#include "Source/processor/ParameterBindings.h"
#include "Source/processor/RigUnits.h"

#include "framework/application/units/Program.h"

#include <array>
#include <atomic>

class RigvaleParameterRouter
{
public:
    /** What the router needs of the processor's host side. */
    class Host
    {
    public:
        virtual ~Host() = default;

        /** The host parameter's current normalised value (any thread). */
        virtual float getHostParameterValue(int index) const = 0;

        /** Switches a section's host parameter on as a user would: a change gesture around the
            value 1, told to the host, whose listener brings the change back to the router. */
        virtual void switchHostParameterOn(int index) = 0;
    };

    using Unit = RigvaleUnit;
    using Units = RigvaleUnits;

    /** Unit parameter indices the router sets by rule (the units' own numbering). */
    enum UnitParameter : int
    {
        unitStatus = 0,
        gateThreshold = 1,
        delayTailSpillover = 7,
        reverbTailSpillover = 10,
        spaceReverbTailSpillover = 27
    };

    RigvaleParameterRouter(const RigvaleParameterBindings& bindings, const Units& units, Host& host);

    RigvaleParameterRouter(const RigvaleParameterRouter&) = delete;
    RigvaleParameterRouter& operator=(const RigvaleParameterRouter&) = delete;

    /** One host parameter value (normalised) to the units. */
    void applyHostParameter(int index, float x);

    /** A trace parameter changed in the trace manager: the preview player's bound parameter takes
        it; an index the preview binder does not know changes nothing. */
    void relayParameterToPreview(int traceIndex, float value);

    /** Before a program's parameters are applied one by one: the delay and reverb switches and
        placements are read from the program as a whole (applying "Delay Status" must see the
        program's "Delay Position", which comes later in index order). */
    void takeProgramValues(const Ostrum::Program& program);

    /** Audio thread, before the block's units run: the delay and reverb resets asked for since
        the last block. */
    void serveResetRequests();

    /** The linear output gain "Output Level" gives (1 at 0 dB). */
    float getOutputGain() const noexcept { return outputGain.load(std::memory_order_relaxed); }

    /** Set around a program's parameter loop and around a pack preset's load, so that neither
        switches a section on as a side effect. */
    std::atomic<bool> applyingProgram{ false };
    std::atomic<bool> loadingPackPreset{ false };

private:
    // One switch (status) with its placement, the delays' or the reverbs'.
    struct Placement
    {
        int statusIndex;
        int positionIndex;
        Unit* pre[2];
        Unit* post;
        std::atomic<bool>* resetRequest;
    };

    void switchPlacement(const Placement& p, float x);
    void place(const Placement& p, float position);
    void setEffectsProcessingState(float x);
    void switchOnSection(int sectionIndex, float x);
    void setOnReach(const RigvaleHostParameters::Entry& e, float x);

    /** The program's stored value of one of the four indices taken by takeProgramValues. */
    float storedValue(int index) const noexcept;

    const RigvaleParameterBindings& bindings;
    Units units;
    Host& host;

    Placement delays;
    Placement reverbs;

    // The units of each reach of the table (RigvaleHostParameters::Unit), at most three.
    struct Group
    {
        const Unit* members[3] = {};
        int size = 0;
    };
    std::array<Group, static_cast<std::size_t>(RigvaleHostParameters::Unit::doubler) + 1> groups{};

    std::atomic<float> outputGain{ 1.0f };
    std::atomic<bool> delayResetRequested{ false };
    std::atomic<bool> reverbResetRequested{ false };

    // The current program's values of "Delay Status", "Delay Position", "Reverb Status" and
    // "Reverb Position": the program's as it is applied, then the last value routed.
    std::atomic<float> stored[4] = { 0.0f, 1.0f, 0.0f, 1.0f };
};
