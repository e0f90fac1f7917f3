#pragma once

#include "framework/application/units/Program.h"
#include "framework/core/PointersArray.h"
#include "framework/core/Result.h"

namespace Ostrum
{

/** The parameter side of a unit. It holds two programs: the current program, whose values the
    unit runs with, and the "Default" program, which carries the declarations (ranges, flags) and
    the unit's defaults. Everything that changes a unit's parameters goes through it: the host's
    parameter router, MIDI, program loading, the editor. A unit reacts to exactly two
    notifications, which it overrides: parameterChanged (index, normalised value) and
    metadataChanged (key, value).

    Threads: the component takes no lock. A host parameter change arrives on the host's thread
    and reaches parameterChanged there, so a unit's parameterChanged only updates what its audio
    processing may read while it runs (single atomic stores of values or smoothing targets).
    Programs and metadata are changed on the message thread (or the host's state calls); the
    programs are plain values, so what the audio side needs of them is handed over as copies.

    Indices must be below the parameter count and metadata keys must have been declared with
    addMetadata; callers that handle keys from outside look them up first (loadProgram does). */
class ProgrammableComponent
{
public:
    /** Told of every change made through setParameter and setMetadata, after the component's own
        hook, in the order in which listeners were added. The component does not own them. */
    class ParameterChangeListener
    {
    public:
        virtual ~ParameterChangeListener() = default;
        virtual void parameterChanged(ProgrammableComponent& component, int index, float value) = 0;
        virtual void metadataChanged(ProgrammableComponent& component, const String& key, const Variant& value) = 0;
    };

    /** The name, and both programs named "Default" with the model componentName and
        parameterCount placeholders (value 0.5). The unit's constructor then declares every
        parameter and metadata key. */
    ProgrammableComponent(const String& componentName, int parameterCount);

    /** Frees the listener list (not the listeners) and both programs. */
    virtual ~ProgrammableComponent();

    ProgrammableComponent(const ProgrammableComponent&) = delete;
    ProgrammableComponent& operator=(const ProgrammableComponent&) = delete;

    // ---- changes -----------------------------------------------------------------------------

    /** The one road of a parameter change:
        1. a locked parameter (flag 4 in the default program) gives false and nothing else;
        2. validateParameter false gives false;
        3. parameterChanging (index, v);
        4. the current program stores v (modified when it differs);
        5. parameterChanged (index, v);
        6. each listener's parameterChanged, in list order;
        7. true. */
    virtual bool setParameter(int index, float value);

    /** setParameter with the default program's toNormalised (realValue, clamped). */
    virtual bool setParameterReal(int index, float realValue);

    /** When validateParameter (index, v) holds: both programs take v as the default, the default
        program also as its value, then parameterDefaultChanged. Returns whether it validated. */
    virtual bool setParameterDefault(int index, float value);

    /** On both programs; flag 4 locks the parameter. */
    virtual void addParameterFlags(int index, uint64_t flags);

    /** A locked key gives a failed Result "Metadata locked" and nothing else (a key that was
        never declared likewise gives "Metadata not declared"); otherwise
        validateMetadata decides, and on success the current program stores the value, then
        metadataChanged and the listeners are told. Returns the validator's Result. */
    virtual Result setMetadata(const String& key, const Variant& value);

    /** On both programs; flag 4 locks the key. */
    virtual void addMetadataFlags(const String& key, uint64_t flags);

    // ---- reading -----------------------------------------------------------------------------

    /** The record of the default program (declarations and defaults). */
    virtual const ParametricComponent::Parameter& getParameter(int index) const;

    /** The default program's default. */
    virtual float getParameterDefault(int index) const;

    /** The current program's normalised value. */
    virtual float getParameterValue(int index) const;

    /** The current value through the default program's range: min + (max - min) * curve(value). */
    virtual float getParameterRealValue(int index) const;

    /** The default program's record flags. */
    virtual uint64_t getParameterFlags(int index) const;

    /** The default program's record range. */
    virtual const ParameterRange& getParameterInfo(int index) const;

    /** The current program's metadata. */
    virtual const ParametricComponent::MetadataMap& getMetadataMap() const;

    /** The current program's value of key (Variant::nullValue for a key not declared). */
    virtual const Variant& getMetadata(const String& key) const;

    /** The default program's flags of key (0 for a key not declared). */
    virtual uint64_t getMetadataFlags(const String& key) const;

    // ---- programs ----------------------------------------------------------------------------

    /** Makes the current values the unit's defaults: the current program stores its values as
        defaults, the default program takes them as defaults (parameters and metadata) and resets
        to them with notification, then defaultsStored. */
    virtual void storeAsDefaults();

    /** parameterChanged for every record of the current program in index order, then
        metadataChanged for every entry in map order; no validation, no parameterChanging, no
        listeners. */
    virtual void applyAllParameters();

    /** loadProgram (default program, false). */
    virtual void loadDefaultProgram();

    /** throughSetters: setParameter for every record of program whose name the current program
        holds, then setMetadata for every key it holds (results discarded), so each change passes
        the lock, the validation, the hooks and the listeners. Otherwise: the current program's
        copyValuesFrom (program), then applyAllParameters. */
    virtual void loadProgram(const Program& program, bool throughSetters);

    // ---- declarations ------------------------------------------------------------------------

    /** setInfo on both programs, then parameterInfoChanged. */
    virtual void setParameterInfo(int index, const ParameterRange& range);

    /** addParameter (index, name, default, range, no display name, not meta, version 1) on the
        current program and then on the default program. An index at or above the parameter count
        is ignored. */
    virtual void declareParameter(int index, const String& parameterName, float defaultValue, const ParameterRange& range);

    /** addMetadata on both programs. */
    virtual void addMetadata(const String& key, const Variant& value);

    // ---- listeners ---------------------------------------------------------------------------

    /** Adds a listener once (a listener already in the list is not added again). */
    void addListener(ParameterChangeListener* listener);
    void removeListener(ParameterChangeListener* listener);

    // ---- access ------------------------------------------------------------------------------

    const String& getName() const noexcept { return name; }
    int getParameterCount() const noexcept { return defaultProgram.getParameterCount(); }
    const Program& getCurrentProgram() const noexcept { return currentProgram; }
    const Program& getDefaultProgram() const noexcept { return defaultProgram; }

    // ---- hooks: the unit overrides what it needs (public, so that a wrapper can forward them to
    // the units it wraps) --------------------------------------------------------------------

    virtual bool validateParameter(int index, float value);
    virtual Result validateMetadata(const String& key, const Variant& value);
    virtual void parameterChanging(int index, float value);
    virtual void parameterChanged(int index, float value);
    virtual void parameterDefaultChanged(int index, float value);
    virtual void parameterInfoChanged(int index, const ParameterRange& range);
    virtual void defaultsStored();
    virtual void metadataChanged(const String& key, const Variant& value);

protected:
    String name;
    Program currentProgram;
    Program defaultProgram;
    PointersArray<ParameterChangeListener> listeners;
};

} // namespace Ostrum
