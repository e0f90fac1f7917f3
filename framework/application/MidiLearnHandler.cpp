#include "framework/application/MidiLearnHandler.h"

#include <algorithm>

namespace Ostrum
{

/** What the audio thread reads: for each kind, the bindings of every number that has any (the
    program-scope set when it is not empty, else the global set). Beside it, copies of the four
    tables as they are, for readers on the message thread that show one scope (the settings
    view). Never changed once published. */
struct MidiLearnHandler::Snapshot
{
    MidiBindingTable cc;
    MidiBindingTable pc;
    MidiBindingSet none;
    MidiBindingTable programCC;
    MidiBindingTable programPC;
    MidiBindingTable globalCC;
    MidiBindingTable globalPC;
};

namespace
{
using Entry = MidiBindingTable::Entry;

/** Calls visit(Entry&) for every entry in the table's iteration order; visit may change the
    entry's set but not the table. */
template <typename Visit>
void forEachEntry(MidiBindingTable& table, Visit&& visit)
{
    for (int32_t b = 0; b < table.getBucketCount(); ++b)
        for (auto* e = const_cast<Entry*>(table.getBucketHead(b)); e != nullptr; e = e->next)
            visit(*e);
}

/** Removes, from the last binding to the first, every binding of the set that matches. */
template <typename Matches>
void removeMatching(MidiBindingSet& set, Matches&& matches)
{
    for (int i = set.getCount() - 1; i >= 0; --i)
        if (matches(set[i]))
            set.remove(i);
}

/** Adds binding to the set of its number; a binding already there for the same target is
    replaced in place when replaceSameTarget is true, else the new one is dropped. */
void addToTable(MidiBindingTable& table, unsigned char number, const MidiBinding& binding, bool replaceSameTarget)
{
    if (Entry* entry = table.findEntry(number))
    {
        MidiBindingSet& set = entry->value;
        const int existing = set.indexOf(binding);
        if (existing < 0)
        {
            set.add(binding);
        }
        else if (replaceSameTarget)
        {
            set.remove(existing);
            set.insert(existing, binding);
        }
        return;
    }

    MidiBindingSet set;
    set.add(binding);
    table.set(number, set);
}

bool hasBindings(const MidiBindingTable& table, uint8_t number)
{
    const Entry* entry = table.findEntry(number);
    return entry != nullptr && entry->value.getCount() > 0;
}

/** Packs a captured message into one word: bit 8 the kind, bits 0-7 the number. */
uint32_t packMessage(int32_t kind, int32_t number) noexcept
{
    return (static_cast<uint32_t>(kind & 1) << 8) | static_cast<uint32_t>(number & 0xFF);
}

/** What a reader answers when it holds no copy (more readers than slots). */
const MidiBindingSet noBindings;

MidiBindingMessage unpackMessage(uint32_t word) noexcept
{
    MidiBindingMessage message;
    message.kind = static_cast<int32_t>((word >> 8) & 1);
    message.number = static_cast<uint8_t>(word & 0xFF);
    return message;
}
} // namespace

//==================================================================================================

MidiLearnHandler::MidiLearnHandler(const Program& names, const String& bindingsFile, const String& metadataKey)
    : parameterNames(names), globalBindingsFile(bindingsFile), bindingsMetadataKey(metadataKey)
{
    // A missing or bad file leaves the global tables empty; that is not reported.
    loadGlobalBindings(globalBindingsFile);
    publish();
}

MidiLearnHandler::~MidiLearnHandler()
{
    delete published.load();
    for (const Snapshot* s : retired)
        delete s;
}

MidiBindingTable& MidiLearnHandler::table(bool programScope, int32_t kind)
{
    if (programScope)
        return kind == MidiBinding::KindCC ? programCCBindings : programPCBindings;
    return kind == MidiBinding::KindCC ? globalCCBindings : globalPCBindings;
}

const MidiBindingTable& MidiLearnHandler::table(bool programScope, int32_t kind) const
{
    return const_cast<MidiLearnHandler*>(this)->table(programScope, kind);
}

//==================================================================================================
// MIDI learn

void MidiLearnHandler::armLearn(const MidiBinding& learn, const MidiBinding& replaced)
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    learnBinding = learn;
    learnBinding.kind = MidiBinding::KindNone;
    learnBinding.number = -1;
    if (learnBinding.target == TapTempo)
        learnBinding.tap = true;

    replacedBinding = MidiBinding();
    replacedBinding.target = replaced.number >= 0 ? replaced.target : -1;
    replacedBinding.kind = replaced.number >= 0 ? replaced.kind : MidiBinding::KindNone;
    replacedBinding.number = replaced.number >= 0 ? replaced.number : -1;

    learnState.store(LearnArmed, std::memory_order_release);
}

bool MidiLearnHandler::isLearning() const noexcept { return learnState.load(std::memory_order_acquire) != LearnIdle; }

void MidiLearnHandler::cancelLearn() noexcept
{
    int32_t expected = LearnArmed;
    learnState.compare_exchange_strong(expected, LearnIdle, std::memory_order_acq_rel);
}

bool MidiLearnHandler::captureLearnMessage(int32_t kind, int32_t /*channel*/, int32_t number, int32_t /*value*/) noexcept
{
    if (kind != MidiBinding::KindCC && kind != MidiBinding::KindPC)
        return false;
    if (number < 0 || number > 127)
        return false;
    if (learnState.load(std::memory_order_acquire) != LearnArmed)
        return false;

    // The message is only read once the state says Captured, so it may be stored first.
    capturedMessage.store(packMessage(kind, number), std::memory_order_relaxed);
    int32_t expected = LearnArmed;
    return learnState.compare_exchange_strong(expected, LearnCaptured, std::memory_order_acq_rel);
}

bool MidiLearnHandler::hasCapturedLearnMessage() const noexcept { return learnState.load(std::memory_order_acquire) == LearnCaptured; }

std::optional<MidiBinding> MidiLearnHandler::processCapturedLearn()
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    if (learnState.load(std::memory_order_acquire) != LearnCaptured)
        return std::nullopt;
    return handleLearnMessage(unpackMessage(capturedMessage.load(std::memory_order_relaxed)));
}

std::optional<MidiBinding> MidiLearnHandler::handleLearnMessage(const MidiBindingMessage& message)
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);

    // 1. Not armed: nothing changes.
    if (learnState.load(std::memory_order_acquire) == LearnIdle)
        return std::nullopt;

    // 2. The message becomes the binding's.
    const int32_t k = message.kind;
    const unsigned char n = message.number;
    learnBinding.kind = k;
    learnBinding.number = n;

    const int32_t target = learnBinding.target;
    const bool targetIsAction = isGlobalMidiAction(target);

    // 3. An action takes the message over: every global binding on it goes, whatever the scope.
    if (targetIsAction && (k == MidiBinding::KindCC || k == MidiBinding::KindPC))
        table(false, k).remove(n);

    // 4. A parameter learned globally removes the global actions on that message.
    const bool programScope = learnBinding.scope == MidiBinding::ScopeProgram;
    if (!programScope && !targetIsAction)
    {
        if (Entry* entry = table(false, k).findEntry(n))
            removeMatching(entry->value, [n](const MidiBinding& b) { return isGlobalMidiAction(b.target) && b.number == n; });
        saveGlobalBindingsAndReport();
    }

    // 5. Remove what the new binding replaces, over the scope's CC table and then its PC table.
    const MidiBinding replaced = replacedBinding;
    const MidiBinding learned = learnBinding;
    for (int32_t kind : { int32_t(MidiBinding::KindCC), int32_t(MidiBinding::KindPC) })
    {
        forEachEntry(table(programScope, kind), [&](Entry& entry) {
            MidiBindingSet& set = entry.value;
            if (targetIsAction && target != PresetUserSelected)
            {
                // A global action keeps one binding per scope.
                removeMatching(
                    set, [&](const MidiBinding& b) { return b.target == target || (replaced.number >= 0 && b.target == replaced.target); });
            }
            else if (replaced.number >= 0)
            {
                if (replaced.kind == kind)
                    removeMatching(set, [&](const MidiBinding& b) { return b.target == replaced.target && b.number == replaced.number; });
            }
            else if (target == PresetUserSelected)
            {
                // One preset keeps one binding; several presets may each have their own.
                removeMatching(set, [&](const MidiBinding& b) { return b.target == PresetUserSelected && b.data == learned.data; });
            }
        });
    }

    // 6. Add the binding to the scope's table of the message's kind. A binding already there for
    //    the same target is replaced, so that the table holds what listeners are told.
    addToTable(table(programScope, k == MidiBinding::KindCC ? MidiBinding::KindCC : MidiBinding::KindPC), n, learnBinding, true);

    // 7. Global bindings are saved.
    if (!programScope)
        saveGlobalBindingsAndReport();

    publish();

    // 8. Listeners hear of the new binding.
    sendBindingChange(learnBinding, BindingAdded);

    // 9. Learn ends.
    learnState.store(LearnIdle, std::memory_order_release);
    return learnBinding;
}

//==================================================================================================
// Queries

bool MidiLearnHandler::hasCCBindings(uint8_t number) const
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    return hasBindings(programCCBindings, number) || hasBindings(globalCCBindings, number);
}

bool MidiLearnHandler::hasPCBindings(uint8_t number) const
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    return hasBindings(programPCBindings, number) || hasBindings(globalPCBindings, number);
}

MidiBindingSet MidiLearnHandler::getBindings(bool cc, uint8_t number) const
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    const MidiBindingTable& program = cc ? programCCBindings : programPCBindings;
    const MidiBindingTable& global = cc ? globalCCBindings : globalPCBindings;
    if (hasBindings(program, number))
        return program.findEntry(number)->value;
    if (const Entry* entry = global.findEntry(number))
        return entry->value;
    return MidiBindingSet();
}

MidiBindingSet MidiLearnHandler::getCCBindings(uint8_t number) const { return getBindings(true, number); }

MidiBindingSet MidiLearnHandler::getPCBindings(uint8_t number) const { return getBindings(false, number); }

std::optional<MidiBinding> MidiLearnHandler::getBinding(int32_t scope, int32_t kind, int32_t target, int32_t number) const
{
    if ((scope != MidiBinding::ScopeProgram && scope != MidiBinding::ScopeGlobal)
        || (kind != MidiBinding::KindCC && kind != MidiBinding::KindPC) || number < 0 || number > 127)
        return std::nullopt;

    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    const Entry* entry = table(scope == MidiBinding::ScopeProgram, kind).findEntry(static_cast<unsigned char>(number));
    if (entry == nullptr)
        return std::nullopt;
    for (const MidiBinding& b : entry->value)
        if (b.target == target)
            return b;
    return std::nullopt;
}

//==================================================================================================
// Changes

MidiBinding MidiLearnHandler::takeBinding(int32_t target, const MidiBindingMessage& message, bool programScope)
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    const int32_t kind = message.kind == MidiBinding::KindCC ? MidiBinding::KindCC : MidiBinding::KindPC;

    MidiBinding taken;
    bool found = false;
    forEachEntry(table(programScope, kind), [&](Entry& entry) {
        if (found)
            return;
        MidiBindingSet& set = entry.value;
        for (int i = set.getCount() - 1; i >= 0; --i)
        {
            if (set[i].target == target && set[i].number == message.number)
            {
                taken = set.remove(i);
                found = true;
                return;
            }
        }
    });

    if (!found)
        return MidiBinding();

    if (!programScope)
        saveGlobalBindingsAndReport();
    publish();
    return taken;
}

void MidiLearnHandler::removeBinding(int32_t target, const MidiBindingMessage& message)
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    const MidiBinding removed = takeBinding(target, message, false);
    if (removed.target >= 0)
    {
        sendBindingChange(removed, BindingRemoved);
        saveGlobalBindingsAndReport();
    }
}

void MidiLearnHandler::setBindingLimit(int32_t target, float value, bool programScope, int32_t which)
{
    if (which != 0 && which != 1)
        return;
    const std::lock_guard<std::recursive_mutex> lock(changeLock);

    MidiBinding changed;
    bool found = false;
    for (int32_t kind : { int32_t(MidiBinding::KindCC), int32_t(MidiBinding::KindPC) })
    {
        forEachEntry(table(programScope, kind), [&](Entry& entry) {
            if (found)
                return;
            for (MidiBinding& b : entry.value)
            {
                if (b.target == target)
                {
                    if (which == 0)
                        b.min = value;
                    else
                        b.max = value;
                    changed = b;
                    found = true;
                    return;
                }
            }
        });
        if (found)
            break;
    }
    if (!found)
        return;

    publish();
    sendBindingChange(changed, which + 1);
    if (!programScope)
        saveGlobalBindingsAndReport();
}

void MidiLearnHandler::sendBindingChange(const MidiBinding& binding, int32_t code)
{
    // A snapshot of the listeners, so that one may remove itself while it is told.
    const PointersSet<MidiBindingChangeListener> told(listeners);
    for (MidiBindingChangeListener* listener : told)
    {
        if (binding.scope == MidiBinding::ScopeProgram)
            listener->programBindingChanged(*this, binding, code);
        else if (binding.scope == MidiBinding::ScopeGlobal)
            listener->globalBindingChanged(*this, binding, code);
    }
}

Result MidiLearnHandler::getLastSaveResult() const
{
    const std::lock_guard<std::recursive_mutex> lock(changeLock);
    return lastSaveResult;
}

void MidiLearnHandler::saveGlobalBindingsAndReport()
{
    const Result saved = saveGlobalBindings();
    if (saved.ok)
        return;
    const PointersSet<MidiBindingChangeListener> told(listeners);
    for (MidiBindingChangeListener* listener : told)
        listener->globalBindingsSaveFailed(*this, saved);
}

//==================================================================================================
// The audio thread's copy

void MidiLearnHandler::publish()
{
    auto* next = new Snapshot();
    const auto merge = [](MidiBindingTable& into, const MidiBindingTable& program, const MidiBindingTable& global) {
        program.forEachEntry([&into](const Entry& e) {
            if (e.value.getCount() > 0)
                into.set(e.key, e.value);
        });
        global.forEachEntry([&into](const Entry& e) {
            if (e.value.getCount() > 0 && !into.contains(e.key))
                into.set(e.key, e.value);
        });
    };
    merge(next->cc, programCCBindings, globalCCBindings);
    merge(next->pc, programPCBindings, globalPCBindings);
    next->programCC = programCCBindings;
    next->programPC = programPCBindings;
    next->globalCC = globalCCBindings;
    next->globalPC = globalPCBindings;

    const Snapshot* previous = published.exchange(next, std::memory_order_seq_cst);
    if (previous != nullptr)
        retired.push_back(previous);
    reclaimRetired();
}

void MidiLearnHandler::reclaimRetired()
{
    const auto held = [this](const Snapshot* s) {
        for (const auto& slot : readerSlots)
            if (slot.load(std::memory_order_seq_cst) == s)
                return true;
        return false;
    };
    auto keep = retired.begin();
    for (auto it = retired.begin(); it != retired.end(); ++it)
    {
        if (held(*it))
            *keep++ = *it;
        else
            delete *it;
    }
    retired.erase(keep, retired.end());
}

MidiLearnHandler::BindingsReader::BindingsReader(const MidiLearnHandler& handler) noexcept : owner(handler)
{
    // The handler always has a published copy, so the slot value is never null while held.
    const Snapshot* current = owner.published.load(std::memory_order_seq_cst);
    for (int i = 0; i < maximumReaders; ++i)
    {
        const Snapshot* expected = nullptr;
        if (owner.readerSlots[i].compare_exchange_strong(expected, current, std::memory_order_seq_cst))
        {
            slot = i;
            break;
        }
    }
    if (slot < 0)
        return; // more readers than slots: this one sees no bindings

    // Hold the copy only once it is known to be still the published one: a copy replaced in
    // between may already be freed.
    for (;;)
    {
        const Snapshot* again = owner.published.load(std::memory_order_seq_cst);
        if (again == current)
            break;
        current = again;
        owner.readerSlots[slot].store(current, std::memory_order_seq_cst);
    }
    snapshot = current;
}

MidiLearnHandler::BindingsReader::~BindingsReader()
{
    if (slot >= 0)
        owner.readerSlots[slot].store(nullptr, std::memory_order_seq_cst);
}

const MidiBindingTable& MidiLearnHandler::BindingsReader::getScopeTable(bool programScope, int32_t kind) const noexcept
{
    static const MidiBindingTable empty;
    if (snapshot == nullptr)
        return empty;
    if (kind == MidiBinding::KindCC)
        return programScope ? snapshot->programCC : snapshot->globalCC;
    return programScope ? snapshot->programPC : snapshot->globalPC;
}

bool MidiLearnHandler::BindingsReader::hasCCBindings(uint8_t number) const noexcept
{
    return snapshot != nullptr && snapshot->cc.findEntry(number) != nullptr;
}

bool MidiLearnHandler::BindingsReader::hasPCBindings(uint8_t number) const noexcept
{
    return snapshot != nullptr && snapshot->pc.findEntry(number) != nullptr;
}

const MidiBindingSet& MidiLearnHandler::BindingsReader::getCCBindings(uint8_t number) const noexcept
{
    if (snapshot == nullptr)
        return noBindings;
    const Entry* entry = snapshot->cc.findEntry(number);
    return entry != nullptr ? entry->value : snapshot->none;
}

const MidiBindingSet& MidiLearnHandler::BindingsReader::getPCBindings(uint8_t number) const noexcept
{
    if (snapshot == nullptr)
        return noBindings;
    const Entry* entry = snapshot->pc.findEntry(number);
    return entry != nullptr ? entry->value : snapshot->none;
}

} // namespace Ostrum
