#pragma once

#include "framework/application/MidiBinding.h"
#include "framework/application/units/Program.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace Ostrum
{

/** MIDI learn and the four binding tables: program scope and global scope, each for control
    changes (CC) and program changes (PC).

    Threads
    - The tables are changed only by the operations below that a control thread calls (the
      message thread, or the host's thread while it restores a state): learning, taking,
      removing, limits and reading (fromJson, importFromFile). Those operations are serialised by
      a lock that the audio thread never takes; the global bindings file is written there too.
    - After every change the handler publishes an immutable copy of what the audio thread needs
      (for each kind and number, the program-scope bindings when there are any, else the global
      ones) with one atomic pointer store. The audio thread reads it through a BindingsReader,
      which neither locks nor allocates; copies that are replaced are freed by the control thread
      once no reader holds them.
    - MIDI learn: a control thread arms learn (armLearn). The audio thread hands every CC and PC
      message to captureLearnMessage first: while learn is armed the message is kept (it goes to
      no binding) and learn stops listening. The control thread then finishes the learn with
      processCapturedLearn, which runs the learn steps of handleLearnMessage: the tables change,
      the global bindings file is saved and listeners are told, all off the audio thread.

    The global bindings file is loaded at construction (a missing or bad file leaves the global
    tables empty) and rewritten after every change of a global binding. A save that fails is told
    to the listeners (globalBindingsSaveFailed) and kept in getLastSaveResult. */
class MidiLearnHandler : public MidiBindingChangeBroadcaster
{
public:
    /** names: the program whose parameter names name the targets in the JSON form (a copy is
        kept); bindingsFile: the path of the global bindings file; metadataKey: the program
        metadata key under which programs carry their program-scope bindings. */
    MidiLearnHandler(const Program& names, const String& bindingsFile, const String& metadataKey);

    /** Frees the tables; neither saves nor tells listeners. No reader may be active. */
    ~MidiLearnHandler() override;

    MidiLearnHandler(const MidiLearnHandler&) = delete;
    MidiLearnHandler& operator=(const MidiLearnHandler&) = delete;

    // ---- MIDI learn ---------------------------------------------------------------------------

    /** Arms learn (control thread). learn: scope, target, min, max, data and tap of the binding
        to learn (its kind and number are ignored: they become "no message yet"; tap is forced
        for TapTempo). replaced: the target, kind and number of the binding that learn replaces,
        or number -1 when learn adds a binding. A request to re-arm while armed replaces the
        request. */
    void armLearn(const MidiBinding& learn, const MidiBinding& replaced);

    /** True from arming until the learn has been finished (or re-armed). */
    bool isLearning() const noexcept;

    /** Ends an armed learn that has no message yet (the user cancelled the prompt); a message the
        audio thread already kept is still finished by processCapturedLearn. */
    void cancelLearn() noexcept;

    /** Audio thread, for every incoming MIDI message: kind 0 control change, 1 program change
        (other kinds are never learned), the channel (which plays no part), the controller or
        program number and the value. While learn is armed a CC or PC message is kept for
        processCapturedLearn and true is returned: the message must not reach the bindings.
        Otherwise false. Never blocks, never allocates. */
    bool captureLearnMessage(int32_t kind, int32_t channel, int32_t number, int32_t value) noexcept;

    /** True when the audio thread has kept a message that processCapturedLearn has not finished. */
    bool hasCapturedLearnMessage() const noexcept;

    /** Control thread: finishes a learn whose message the audio thread kept, with the steps of
        handleLearnMessage. Returns the learned binding, or nothing when there was no such message. */
    std::optional<MidiBinding> processCapturedLearn();

    /** The learn steps for one message (control thread). Returns nothing, and changes nothing,
        when learn is not armed. Otherwise the binding of learn goes into the table of its scope
        and of the message's kind, after the bindings it replaces have been removed; global
        bindings are saved, listeners hear BindingAdded, learn ends, and the binding is returned.
        A binding already on that number for the same target is replaced by the learned one. */
    std::optional<MidiBinding> handleLearnMessage(const MidiBindingMessage& message);

    // ---- queries (control thread) ---------------------------------------------------------------

    /** True when the program-scope CC table holds a non-empty set for number, or else the global
        one does. */
    bool hasCCBindings(uint8_t number) const;
    bool hasPCBindings(uint8_t number) const;

    /** A copy of the program-scope set of number when it is not empty, otherwise of the global
        set (an empty set when neither holds bindings). */
    MidiBindingSet getCCBindings(uint8_t number) const;
    MidiBindingSet getPCBindings(uint8_t number) const;

    /** The binding with that target on that number, in the table of that scope (0 or 1) and kind
        (0 or 1); nothing for another scope or kind. */
    std::optional<MidiBinding> getBinding(int32_t scope, int32_t kind, int32_t target, int32_t number) const;

    // ---- changes (control thread) ---------------------------------------------------------------

    /** Removes and returns the first binding with that target on the message's number from the
        program-scope or global table of the message's kind (0 CC, anything else PC); saves the
        global bindings when it removed a global one. The empty binding when nothing matched.
        Tells no listener. */
    MidiBinding takeBinding(int32_t target, const MidiBindingMessage& message, bool programScope);

    /** takeBinding in the global scope; when it removed a binding, listeners hear
        BindingRemoved for it and the global bindings are saved. */
    void removeBinding(int32_t target, const MidiBindingMessage& message);

    /** Sets min (which 0) or max (which 1) of the first binding with that target in the scope's
        CC table, else its PC table; listeners hear MinChanged or MaxChanged; global bindings are
        saved. Nothing without a match. */
    void setBindingLimit(int32_t target, float value, bool programScope, int32_t which);

    /** Tells every listener in registration order: programBindingChanged for a program-scope
        binding, globalBindingChanged for a global one, nobody for another scope. */
    void sendBindingChange(const MidiBinding& binding, int32_t code);

    // ---- JSON form and files --------------------------------------------------------------------

    /** Writes "CC" and "PC" of one scope's tables into an object Variant (replacing members it
        has, appending new ones). A kind whose table has no entry is left out. */
    void toJson(Variant& object, bool programScope) const;

    /** Replaces one scope's two tables by those a bindings object describes. Fails with "JSON
        root is not an Object.", "JSON does not contain any CC or PC binding", "CC array not
        valid." or "PC array not valid.", changing nothing. Elements that do not fit are skipped.
        Listeners are not told. */
    Result fromJson(const Variant& json, bool programScope);

    /** Writes the global tables to the global bindings file (replaced as a whole through a
        temporary file, so a failed write leaves the old file). Fails with "Error writing file: "
        and the path. */
    Result saveGlobalBindings();

    /** Writes the global tables to a file of the user's choice. Fails with "Error writing file: ",
        the path, a line break and "Check your user permission for the selected folder and the
        available drive space.". */
    Result exportToFile(const String& path);

    /** Reads a file of the user's choice into the global tables and saves them to the global
        bindings file. Fails with "File does not exist: " and the path (no path, nothing there, or
        a folder), or "The selected file doesn't contain valid MIDI bindings data" (not JSON, not
        a bindings object, or larger than maximumFileSize); the tables then stay as they were.
        Listeners are not told. */
    Result importFromFile(const String& path);

    /** The largest bindings file that is read (16 MiB; every binding of both kinds on every
        number takes far less). */
    static constexpr int64_t maximumFileSize = 16 * 1024 * 1024;

    /** The outcome of the last write of the global bindings file ("OK" before the first). */
    Result getLastSaveResult() const;

    const String& getGlobalBindingsFile() const noexcept { return globalBindingsFile; }
    const String& getBindingsMetadataKey() const noexcept { return bindingsMetadataKey; }
    const Program& getParameterNames() const noexcept { return parameterNames; }

    // ---- the audio thread's view ----------------------------------------------------------------

    struct Snapshot;

    /** The bindings as the audio thread sees them, held for the reader's lifetime (one block, or
        one message): the published tables cannot be freed while it exists. Make it on the stack
        of the audio thread; at most maximumReaders readers may exist at once. It never locks and
        never allocates. */
    class BindingsReader
    {
    public:
        explicit BindingsReader(const MidiLearnHandler& handler) noexcept;
        ~BindingsReader();

        BindingsReader(const BindingsReader&) = delete;
        BindingsReader& operator=(const BindingsReader&) = delete;

        /** As the handler's queries: the program-scope bindings of a number hide its global ones. */
        bool hasCCBindings(uint8_t number) const noexcept;
        bool hasPCBindings(uint8_t number) const noexcept;

        /** The bindings of number (an empty set when it has none). Valid while the reader lives. */
        const MidiBindingSet& getCCBindings(uint8_t number) const noexcept;
        const MidiBindingSet& getPCBindings(uint8_t number) const noexcept;

        /** One scope's table of one kind (0 CC, anything else PC) as it was published, for
            readers that list a scope's bindings (never the audio thread's lookups): the message
            thread reads it while a control thread may change the live tables. Valid while the
            reader lives. */
        const MidiBindingTable& getScopeTable(bool programScope, int32_t kind) const noexcept;

    private:
        const MidiLearnHandler& owner;
        const Snapshot* snapshot = nullptr;
        int slot = -1;
    };

    static constexpr int maximumReaders = 8;

private:
    enum LearnState : int32_t
    {
        LearnIdle = 0,
        LearnArmed = 1,
        LearnCaptured = 2,
    };

    MidiBindingTable& table(bool programScope, int32_t kind);
    const MidiBindingTable& table(bool programScope, int32_t kind) const;

    MidiBindingSet getBindings(bool cc, uint8_t number) const;

    /** Reads one scope's tables from a bindings object into cc and pc (nothing changes here). */
    Result readTables(const Variant& json, bool programScope, MidiBindingTable& cc, MidiBindingTable& pc) const;
    void readElement(const Variant& element, int32_t kind, int32_t scope, MidiBindingTable& into) const;
    Variant writeTable(const MidiBindingTable& source) const;
    String targetName(int32_t target) const;

    /** Saves the global tables and tells the listeners when that fails. */
    void saveGlobalBindingsAndReport();
    Result writeGlobalTables(const String& path);
    Result loadGlobalBindings(const String& path);

    /** Builds the audio thread's copy of the tables and publishes it; frees copies no reader holds. */
    void publish();
    void reclaimRetired();

    Program parameterNames;
    String globalBindingsFile;
    String bindingsMetadataKey;

    std::atomic<int32_t> learnState{ LearnIdle };
    std::atomic<uint32_t> capturedMessage{ 0 };
    MidiBinding learnBinding;
    MidiBinding replacedBinding;

    MidiBindingTable programCCBindings;
    MidiBindingTable programPCBindings;
    MidiBindingTable globalCCBindings;
    MidiBindingTable globalPCBindings;

    mutable std::recursive_mutex changeLock;
    Result lastSaveResult{ true, "OK" };

    std::atomic<const Snapshot*> published{ nullptr };
    mutable std::atomic<const Snapshot*> readerSlots[maximumReaders]{};
    std::vector<const Snapshot*> retired;
};

} // namespace Ostrum
