#pragma once

#include "framework/application/ApplicationDescriptor.h"
#include "framework/application/units/Program.h"
#include "framework/core/ElementTraits.h"
#include "framework/core/HashMap.h"
#include "framework/core/JSON.h"
#include "framework/core/Result.h"
#include "framework/core/Set.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>

namespace Ostrum
{

/** A named, ordered list of programs of one application, with one of them marked as the current
    (default) program, a metadata map, a read-only flag and a version.

    Every program a bank holds is its own copy, stamped with the bank's name (the program's bank)
    and the bank's version. currentIndex is -1 when there is no current program; after reading or
    removing programs callers still check it against the number of programs before indexing.

    JSON form (toJson / fromJson):

        { "Name" : "User Presets 1",
          "Application" : { "Name" : "Korvane Rigvale Sola", "Vendor" : "Korvane", "Version" : "2.0.1" },
          "Attributes" : { "Read Only" : false, "Version" : 20001 },
          "Metadata" : { ... },            (only when the bank holds metadata)
          "Programs" : [ { program }, ... ],
          "Default Program" : 0 }

    A bank is a plain value: it takes no lock. */
class ProgramBank
{
public:
    /** Banks sort their programs by name, ignoring letter case. */
    using ProgramComparator = Ostrum::ProgramComparator;

    /** A bank whose template is a program named "Default" of the descriptor's display name as
        model and getParameterCount placeholder parameters; it holds one stamped copy of the
        template as its current program; version = the descriptor's version number. */
    ProgramBank(const String& bankName, const ApplicationDescriptor* applicationDescriptor);

    /** The same with a copy of the given program as the template. */
    ProgramBank(const String& bankName, const Program& program, const ApplicationDescriptor* applicationDescriptor);

    /** A bank without name, descriptor or programs (currentIndex -1): the empty slot value of
        bank arrays. */
    ProgramBank();

    /** Copies every field; the programs are copies of the other's, stamped with this bank's name
        and version. */
    ProgramBank(const ProgramBank& other);

    /** The same on an existing bank (its programs deleted and its metadata emptied first);
        assigning a bank to itself changes nothing. */
    ProgramBank& operator=(const ProgramBank& other);

    virtual ~ProgramBank();

    /** When a program named like program (ignoring letter case) sits at index i it is replaced
        there by a stamped copy of program (and deleted), and select makes i current; otherwise the
        stamped copy is appended and select makes it current. */
    void addProgram(const Program& program, bool select);

    /** Deletes the program at index. currentIndex moves back by one when index was below it, or
        when index was the current program and not 0. Returns the new currentIndex. An index
        outside the list changes nothing. */
    int removeProgram(int index);

    /** Deletes the current program; currentIndex moves back by one unless it is 0. Nothing when
        currentIndex lies outside the list. */
    void removeCurrentProgram();

    /** Index of the first program whose name equals name ignoring letter case; -1 when there is
        none or name holds no text. */
    int indexOfProgram(const String& programName) const;

    /** Sorts the programs by name (ignoring letter case; equal names keep no particular order)
        and keeps the same program current; currentIndex becomes -1 when the bank is empty or had
        no current program in the list. */
    void sortPrograms();

    /** Writes the bank into an object Variant (a member the object already has is replaced in
        place, a new one appended); a target that is not an object becomes an empty object first. */
    void toJson(Variant& object) const;

    /** Reads a bank object (see the class comment). Every program element is read into a fresh
        copy of the template; elements without "Name" and those the program reader refuses are
        skipped. "Default Program" is clamped to the programs read (-1 when none). Fails with
        "JSON root is not an Object.", "Program Bank Name not valid.", "Application object not
        present.", "Application name not valid.", "Application name doesn't match.", "Metadata
        object not valid." or "Error parsing programs array.", leaving name, version and programs
        as they were (the last two failures keep a "Read Only" already read, the last one also the
        merged metadata). */
    Result fromJson(const Variant& json, Program::UnmatchedHandler* handler);

    /** The program at index, or null when index lies outside the list. */
    Program* getProgram(int index) const noexcept;

    int getProgramCount() const noexcept { return programs.getCount(); }

    // ---- fields ------------------------------------------------------------------------------

    String name;

    /** The version number of the application that made the bank. */
    int32_t version = 0;

    /** The programs, owned, in list order. */
    OwnedPointersSet<Program> programs;

    /** Every program read from JSON starts as a copy of it. */
    Program templateProgram;

    int32_t currentIndex = -1;

    HashMap<String, Variant> metadata;

    /** Not owned; supplies the display name, maker, version and parameter count. */
    const ApplicationDescriptor* descriptor = nullptr;

    /** The preset managers refuse edits of a read-only bank. */
    bool readOnly = false;

private:
    /** Appends a copy of program carrying this bank's name and version. */
    void appendStampedCopy(const Program& program);
    Program* makeStampedCopy(const Program& program) const;
    void copyProgramsFrom(const ProgramBank& other);
};

/** Banks in sets are the same when their names are equal ignoring letter case. */
template <>
struct ElementEquality<ProgramBank>
{
    static bool equal(const ProgramBank& a, const ProgramBank& b) { return a.name.equalsIgnoreCase(b.name); }
};

/** The banks an application offers, one of them the default bank.

    JSON form: { "Program Banks" : [ { bank }, ... ], "Default Program Bank" : 0 }. */
class ProgramBankAggregator : public JSON::Convertible
{
public:
    explicit ProgramBankAggregator(const ApplicationDescriptor* applicationDescriptor);
    ~ProgramBankAggregator() override;

    /** Writes "Program Banks" and "Default Program Bank" into an object Variant. */
    void toJson(Variant& target) override;

    /** Reads a bank set: every element of "Program Banks" that is an object with a "Name" is read
        into a new bank ("Default", the descriptor); banks that fail to read and banks named like
        one already read (ignoring case) are skipped. "Default Program Bank" is clamped to the
        banks read (-1 when none). Fails with "JSON root is not an Object." or "Program Banks not
        found." (then nothing changes). */
    Result fromJson(const Variant& source) override;

    /** Replaces the bank named like bank (ignoring case) in place by a copy of it, or appends a
        copy. makeDefault makes it the default bank; so does appending to a set without one. */
    void setBank(const ProgramBank& bank, bool makeDefault);

    /** Index of the first bank named like name ignoring letter case; -1 when there is none or
        name holds no text. */
    int indexOfBank(const String& bankName) const;

    Set<ProgramBank> banks;
    int32_t defaultBankIndex = -1;
    const ApplicationDescriptor* descriptor = nullptr;
};

} // namespace Ostrum
