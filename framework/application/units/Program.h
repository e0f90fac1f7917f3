#pragma once

#include "framework/application/units/ParametricComponent.h"
#include "framework/core/Comparator.h"
#include "framework/core/Result.h"
#include "framework/core/Singleton.h"
#include "framework/core/Uncopyable.h"

namespace Ostrum
{

/** The framework's preset: one normalised value for each named parameter, named metadata values
    of any kind, the preset's identity (model, name, bank, version) and its attribute flags.

    A program keeps a modified flag: set when a value or a metadata value actually changes through
    the setters, cleared by construction, copying, assignment, resetToDefaults, storeAsDefaults on
    a writable program and a successful read from JSON. While readOnly is set, the defaults and the
    name are frozen; the current values still change.

    A program is a plain value: it takes no lock and keeps no thread state. Programs are changed
    on the message thread; whatever another thread must see is handed to it as a copy. */
class Program : public ParametricComponent
{
public:
    /** Receives what the JSON reader cannot place in the program it fills: a "Parameters" entry
        whose name the program does not hold, or a "Metadata" key it does not hold. The records
        handed over are valid only during the call. */
    class UnmatchedHandler
    {
    public:
        virtual ~UnmatchedHandler() = default;
        virtual void unmatchedParameter(Program& program, const Parameter& parameter) = 0;
        virtual void unmatchedMetadata(Program& program, const Metadata& entry) = 0;
    };

    /** parameterCount placeholders (value and default 0.5), no metadata; writable, saved,
        copyable, no bank, version 0, not modified. */
    Program(const String& programName, int parameterCount, const String& programModel);

    /** Builds a program that holds exactly the parameters and metadata a JSON object lists (see
        ProgramJson.cpp). Never fails: input that is not a program gives the error program, named
        "Error", with no parameters and no metadata. */
    explicit Program(const Variant& json);

    /** Copies every record and the metadata, model, name, readOnly, unsaved, copyable, bank and
        version. The copy is not modified. */
    Program(const Program& other);

    /** The same on an existing program; assigning a program to itself changes nothing. */
    Program& operator=(const Program& other);

    ~Program() override;

    /** A writable, saved, copyable copy of other with a new name, whose defaults are other's
        current values and which is not modified. */
    static Program copyAs(const Program& other, const String& newName);

    /** The same, then bank and version set. */
    static Program copyAs(const Program& other, const String& newName, const String& newBank, int32_t newVersion);

    // ---- setters -------------------------------------------------------------------------

    /** Stores the value and sets modified when it differs from the current one (a NaN differs
        from everything). Read-only programs change their values too. */
    void setValue(int index, float value) override;
    void setValueByName(const String& name, float value) override;

    /** Store the default; nothing on a read-only program. Never touch modified. */
    void setDefault(int index, float value) override;
    void setDefaultByName(const String& name, float value) override;

    /** Replaces the value and sets modified when the value is not equal to the current one under
        Variant equality (a null value is never equal, so it always sets modified). Read-only
        programs change their metadata values too. */
    void setMetadataValue(const String& key, const Variant& value) override;

    /** Nothing on a read-only program. */
    void setMetadataDefault(const String& key, const Variant& value) override;

    /** Every value and metadata value takes its default (with notify passed through the setters),
        then modified is false. Read-only programs are reset like any other. */
    void resetToDefaults(bool notify) override;

    /** Nothing at all on a read-only program. Otherwise every default takes the current value and
        modified becomes false. */
    void storeAsDefaults() override;

    /** Nothing on a read-only program. */
    void setName(const String& newName);

    /** For each parameter of other whose name this program holds: setValueByName; then for each
        metadata entry of other whose key this program holds: setMetadataValue. */
    void copyValuesFrom(const Program& other);

    // ---- JSON form ---------------------------------------------------------------------------

    /** Writes "Model", "Name", "Attributes", "Parameters" and (when the program holds metadata)
        "Metadata" into an existing object Variant: a member the object already has is replaced in
        place, a new one appended. */
    void toJson(Variant& object) const;

    /** Fills this program from a JSON object: takes only the parameters and metadata keys it
        already holds and hands the others to handler (or drops them when handler is null).
        Parameter values are clamped to 0..1 and non-finite ones skipped. Fails with "JSON root is
        not an Object.", "Program Name not valid.", "Parameters array not valid." or "Metadata
        object not valid."; the last two leave the program partly read. */
    Result fromJson(const Variant& json, UnmatchedHandler* handler);

    // ---- fields ------------------------------------------------------------------------------

    /** The model (application) the program belongs to. */
    String model;

    /** Read it directly; change it with setName. */
    String name;

    bool modified = false;
    bool readOnly = false;

    /** Stored into a bank in memory and not yet written to its file; not part of the JSON. */
    bool unsaved = false;

    bool copyable = true;

    /** The bank the program belongs to; a String without text when none. */
    String bank;

    /** The version number of the application that made the program. */
    int32_t version = 0;

private:
    void copyFieldsFrom(const Program& other);
};

/** Orders program pointers by name, ignoring letter case; two names that differ only in letter
    case are equal. Banks sort their programs with it. */
class ProgramComparator : public AbstractComparator<Program*>, public Singleton<ProgramComparator>, public Uncopyable
{
public:
    int compare(Program* const& a, Program* const& b) const override;
    bool equals(Program* const& a, Program* const& b) const override;

private:
    friend class Singleton<ProgramComparator>;
    ProgramComparator() = default;
};

} // namespace Ostrum
