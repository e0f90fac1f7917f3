/*
 * Moves traces between the user's banks, the program metadata and the chain. Loading stores a
 * trace as a record through the host's undoable setter; the program hook then brings the new value
 * to slotChanged, which decodes it, refreshes the slot's trace program and sends the chain its
 * keys. The host parameters are set separately, after the record. The slot table and the trace
 * programs share one index order, and questions about the amplifier's trace are answered from the
 * program that slotChanged last wrote. Properties of a trace being edited take a path of their own
 * to the preview player and touch no slot.
 */
#include "Source/processor/TraceSlots.h"

#include "Source/processor/HostParameterTable.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/TraceSlotRecord.h"
#include "Source/processor/TraceVocabulary.h"
#include "Source/processor/chain/ChainVocabulary.h"

#include "framework/core/Base64.h"

using namespace Ostrum;
namespace hp = RigvaleHostParameters;
namespace tv = Ostrum::TraceVocabulary;

namespace
{
String text(const char* s) { return String::fromUTF8(s); }

constexpr int ampStatusIndex = hp::ampStatus;
// clearStompTraceSlots resets every index of this inclusive range, so the host parameter table
// must keep the capture stomps' parameters together with no others in between.
constexpr int firstStompIndex = hp::stomp1Status;
constexpr int lastStompIndex = hp::stomp3Tone3;

/** The cabinet parameters a cabinetless trace leaves to the rig, in the order they are put aside
    and brought back. */
constexpr int cabinetIndices[] = { hp::cabMicXPosition, hp::cabMicYPosition, hp::cabMicZPosition, hp::cabMicAngle,
                                   hp::cabHpfFreq,      hp::cabLpfFreq,      hp::cabResonance };

// A value that is not text becomes a null String, which the record reader takes for an empty slot,
// so callers need no type check of their own.
String textOf(const Variant& value) { return value.isString() ? value.getString() : String(); }

// The match is exact: an empty or unknown type counts as a trace with a cabinet.
bool isCabinetless(const String& traceType)
{
    return traceType == tv::traceTypeText(tv::ampChoice) || traceType == tv::traceTypeText(tv::stompAmpChoice);
}
} // namespace

RigvaleTraceSlots::RigvaleTraceSlots(const RigvaleParameterBindings& b, Host& h, const Program& defaultTrace)
    : bindings(b), host(h), defaultTraceProgram(defaultTrace), tracePrograms{ defaultTrace, defaultTrace, defaultTrace, defaultTrace }
{
    const auto& k = RigvaleProcessorKeys::get();
    // The order is fixed: the amplifier at 0 and stomp n at n. slotOf and programOf index by it,
    // and isCabinetlessAmpTrace reads entry 0 directly. The entries point into the key table and
    // the bindings, so both must outlive this object.
    slots = { SlotInfo{ &k.ampTrace, ampStatusIndex, &bindings.ampTrace, -1 },
              SlotInfo{ &k.stompTraces[0], hp::stomp1Status, &bindings.stomp1Trace, 0 },
              SlotInfo{ &k.stompTraces[1], hp::stomp2Status, &bindings.stomp2Trace, 1 },
              SlotInfo{ &k.stompTraces[2], hp::stomp3Status, &bindings.stomp3Trace, 2 } };
}

Program RigvaleTraceSlots::makeDefaultTraceProgram()
{
    // The position in this table becomes the parameter's index in the program, the same kind of
    // index that applyTraceParameters hands to a binder. Volume, for example, is parameter 1 and
    // is looked up as targetOf(1), so reordering rows changes which host parameter a value
    // reaches.
    static const std::pair<const char*, float> parameters[RigvaleParameterBindings::traceParameterCount] = {
        { "Gain", 0.5f },
        { "Volume", 0.5f },
        { "TonestackBass", 0.5f },
        { "TonestackMiddle", 0.5f },
        { "TonestackTreble", 0.5f },
        { "PowerampResonance", 0.5f },
        { "PowerampPresence", 0.5f },
        { "PowerampLevel", 0.5f },
        { "CabMicXPosition", 0.5f },
        { "CabMicYPosition", 0.5f },
        { "CabMicZPosition", 0.0f },
        { "CabMicAngle", 0.0f },
        { "CabResonance", 0.0f },
        { "CabHPFFrequency", 0.0f },
        { "CabLPFFrequency", 1.0f },
    };
    Program program(text("Default"), RigvaleParameterBindings::traceParameterCount, String());
    for (int i = 0; i < RigvaleParameterBindings::traceParameterCount; ++i)
        program.addParameter(i, text(parameters[i].first), parameters[i].second, ParameterRange(), String::fromUTF8(""), false, 1);
    // The counter is cast to the enum, so the trace keys must run from 0 to traceKeyCount - 1
    // without gaps.
    for (int key = 0; key < tv::traceKeyCount; ++key)
        program.addMetadata(tv::traceKey(static_cast<tv::TraceKey>(key)), tv::traceKeyDefault(static_cast<tv::TraceKey>(key)));
    return program;
}

// ---- slots ------------------------------------------------------------------------------------------

const RigvaleTraceSlots::SlotInfo* RigvaleTraceSlots::slotOf(int slot) const
{
    // The editor numbers the amplifier 4 while the table holds it first; the stomps' numbers are
    // their table indices. So 4 gives slots[0], 2 gives slots[2], and 0 or 5 gives null.
    switch (slot)
    {
        case ampSlot: return &slots[0];
        case stomp1Slot:
        case stomp2Slot:
        case stomp3Slot: return &slots[static_cast<size_t>(slot)];
        default: return nullptr;
    }
}

const RigvaleTraceSlots::SlotInfo* RigvaleTraceSlots::slotOfKey(const String& key) const
{
    for (const SlotInfo& slot : slots)
        if (*slot.key == key)
            return &slot;
    return nullptr;
}

// The index comes from the entry's address, so the argument must be an element of slots itself and
// never a copy of one.
Program& RigvaleTraceSlots::programOf(const SlotInfo& slot) { return tracePrograms[static_cast<size_t>(&slot - slots.data())]; }

// Being static, this cannot search slots and names the keys itself; a change to the set of slots
// has to be made here as well as in the constructor.
bool RigvaleTraceSlots::isSlotKey(const String& key)
{
    const auto& k = RigvaleProcessorKeys::get();
    return key == k.ampTrace || key == k.stompTraces[0] || key == k.stompTraces[1] || key == k.stompTraces[2];
}

const Program& RigvaleTraceSlots::getTraceProgramForKey(const String& key) const
{
    const SlotInfo* slot = slotOfKey(key);
    return tracePrograms[slot != nullptr ? static_cast<size_t>(slot - slots.data()) : 3];
}

bool RigvaleTraceSlots::hasLoadedTrace()
{
    // The metadata is asked and not the trace programs, because an empty slot and one with an
    // unreadable record both hold the default program.
    for (const SlotInfo& slot : slots)
        if (!textOf(host.getProgramMetadata(*slot.key)).isEmpty())
            return true;
    return false;
}

bool RigvaleTraceSlots::isMimeonAmpSelected()
{
    return textOf(host.getProgramMetadata(RigvaleProcessorKeys::get().ampType)) == RigvaleProcessorKeys::get().neuralAmp;
}

bool RigvaleTraceSlots::isCabinetlessAmpTrace()
{
    // The amplifier choice comes from the metadata but the trace type from the slot's program,
    // which changes only in slotChanged. During a load the answer therefore describes the old
    // trace before the record is stored and the new one after it.
    return isMimeonAmpSelected() && isCabinetless(textOf(tracePrograms[0].metadataValue(tv::traceKey(tv::traceTypeKey))));
}

// ---- records ----------------------------------------------------------------------------------------

void RigvaleTraceSlots::storeTraceInMetadata(const Program& trace, const String& key)
{
    // Neither the slot's program nor the chain is touched here; both follow when the setter's hook
    // reaches slotChanged.
    host.setProgramMetadataUndoable(key, Variant::fromString(RigvaleTraceSlotRecord::encode(trace)));
}

Variant RigvaleTraceSlots::readTraceFromMetadata(const String& key)
{
    return RigvaleTraceSlotRecord::read(textOf(host.getProgramMetadata(key)));
}

Result RigvaleTraceSlots::checkRecord(const Variant& value)
{
    if (!value.isString())
        return Result(false, "Trace record refused: it is not a text");
    Variant object;
    // Only the record's form is tested: any JSON object passes, whatever its members. The decoded
    // object is dropped, and slotChanged decodes the text again.
    return RigvaleTraceSlotRecord::decode(value.getString(), object);
}

// ---- the cabinet values of cabinetless traces -------------------------------------------------------

void RigvaleTraceSlots::putCabinetValuesAside()
{
    for (int index : cabinetIndices)
        savedCabinetValues[index] = host.getHostParameterValue(index);
}

float RigvaleTraceSlots::savedCabinetValue(int hostIndex) { return savedCabinetValues[hostIndex]; }

void RigvaleTraceSlots::restoreCabinetValues()
{
    for (int index : cabinetIndices)
        host.setHostParameterNotifyingHost(index, savedCabinetValue(index));
}

// ---- loading ----------------------------------------------------------------------------------------

void RigvaleTraceSlots::applyTraceParameters(const Program& trace, const ParameterBinder& binder)
{
    // A saved trace may hold fewer or more parameters than the bindings know; only the indices
    // both have are applied.
    const int count = std::min(trace.getParameterCount(), RigvaleParameterBindings::traceParameterCount);
    for (int i = 0; i < count; ++i)
    {
        // A parameter without a target gives -1 and is skipped.
        const int index = binder.targetOf(i, -1);
        if (index >= 0)
            host.setHostParameterNotifyingHost(index, trace.getParameter(i).value);
    }
}

void RigvaleTraceSlots::switchOn(int index)
{
    // The begin and end calls frame the change as one gesture, the way a host expects a user's
    // edit to arrive.
    host.beginHostParameterGesture(index);
    host.setHostParameterNotifyingHost(index, 1.0f);
    host.endHostParameterGesture(index);
}

void RigvaleTraceSlots::resetPackPresetForNeuralAmp()
{
    const auto& k = RigvaleProcessorKeys::get();
    for (int i = 0; i < RigvaleParameterBindings::packParameterCount; ++i)
    {
        const int index = bindings.pack.targetOf(i, -1);
        if (index >= 0)
            host.setHostParameterNotifyingHost(index, host.getHostParameterDefault(index));
    }
    clearStompTraceSlots();
    // The neural amplifier first: with it selected any pack reference passes the check, so the
    // reference can be emptied.
    host.setProgramMetadataUndoable(k.ampType, Variant::fromString(k.neuralAmp));
    for (const String* key : { &k.profilePack, &k.profileName, &k.profileReference })
        host.setProgramMetadataUndoable(*key, Variant::fromString(String::fromUTF8("")));
    // The profile is an entry of the session, not of the program, so it goes through the other
    // setter.
    host.setSessionMetadata(k.profile, Variant::fromString(String::fromUTF8("")));
}

void RigvaleTraceSlots::loadTraceIntoSlot(const String& folder, const String& traceName, int slotNumber)
{
    const SlotInfo* slot = slotOf(slotNumber);
    const ProgramBankAggregator* banks = host.getUserTraceBanks();
    if (slot == nullptr || banks == nullptr)
        return;
    const int bankIndex = banks->indexOfBank(folder);
    if (bankIndex < 0)
        return;
    const ProgramBank& bank = banks->banks[bankIndex];
    const int programIndex = bank.indexOfProgram(traceName);
    if (programIndex < 0)
        return;
    // A copy, so that the trace does not depend on the bank while the setters and hooks below run.
    const Program trace = *bank.getProgram(programIndex);

    if (slot->chainSlot < 0)
    {
        // The cabinet values have to be read before the record and the parameters of the new trace
        // go in. Example: the old and new traces are both cabinetless and mic X stands at 0.7; 0.7
        // is put aside, the new trace may set 0.5, and the restore brings 0.7 back. Over an old
        // trace with a cabinet nothing is put aside, and the earlier values stay in store.
        if (isMimeonAmpSelected())
        {
            if (isCabinetlessAmpTrace())
                putCabinetValuesAside();
        }
        else
            resetPackPresetForNeuralAmp();
        // The record goes first, so that the cabinetless test below already sees the new trace;
        // the restore comes after the trace's parameters because it has to overwrite the cabinet
        // values they set.
        storeTraceInMetadata(trace, *slot->key);
        applyTraceParameters(trace, *slot->binder);
        // A trace without a cabinet leaves the rig's cabinet as the last such trace had it.
        if (isCabinetlessAmpTrace())
            restoreCabinetValues();
        if (host.getHostParameterValue(ampStatusIndex) < 0.5f)
            switchOn(ampStatusIndex);
        return;
    }

    // A stomp load leaves the amplifier choice, the pack preset and the values put aside as they
    // are.
    storeTraceInMetadata(trace, *slot->key);
    applyTraceParameters(trace, *slot->binder);
    // Switching the stomp on again while its section is off makes the router switch the section on.
    if (host.getHostParameterValue(slot->statusIndex) < 0.5f || host.getHostParameterValue(hp::stompsStatus) < 0.5f)
        switchOn(slot->statusIndex);
}

void RigvaleTraceSlots::clearStompTraceSlots()
{
    for (int index = firstStompIndex; index <= lastStompIndex; ++index)
        host.setHostParameterNotifyingHost(index, host.getHostParameterDefault(index));
    // Each empty text also runs the program hook, through which slotChanged returns that slot's
    // program and chain keys to their defaults.
    for (const String& key : RigvaleProcessorKeys::get().stompTraces)
        host.setProgramMetadataUndoable(key, Variant::fromString(String::fromUTF8("")));
}

// ---- the chain side ---------------------------------------------------------------------------------

void RigvaleTraceSlots::slotChanged(const String& key, const Variant& value)
{
    const SlotInfo* slot = slotOfKey(key);
    if (slot == nullptr)
        return;
    const auto& c = ChainVocabulary::keys();
    const bool amp = slot->chainSlot < 0;
    // The amplifier's -1 is raised to 0 because converting it to size_t would give a huge index;
    // the choices below use the index for stomps only.
    const auto chainSlot = static_cast<size_t>(std::max(slot->chainSlot, 0));
    const String& modelKey = amp ? c.ampNamModelData : c.stompNamModelData[chainSlot];
    const String& tonestackKey = amp ? c.ampTonestackModel : c.stompTonestackModel[chainSlot];
    const String& compensationKey = amp ? c.ampCompensationSpectrum : c.stompCompensationSpectrum[chainSlot];
    Program& program = programOf(*slot);

    const Variant trace = RigvaleTraceSlotRecord::read(textOf(value));
    if (trace.isNull())
    {
        program = defaultTraceProgram;
        host.setChainMetadata(modelKey, Variant::fromString(String::fromUTF8("")));
        host.setChainMetadata(compensationKey, Variant::fromString(String::fromUTF8("")));
        // The tonestack key gets the mapped default model and not an empty text, unlike the two
        // keys above.
        host.setChainMetadata(tonestackKey, Variant::fromString(tv::mapTonestackModelId(tv::defaultTonestackModel())));
        return;
    }

    // The fade starts before any key of the new trace reaches the chain, so that the change of
    // model is not heard.
    host.fadeChain();
    // Reading starts from a fresh copy of the defaults and not from the slot's present program, so
    // nothing of the previous trace can linger where the new one lacks a value.
    Program read = defaultTraceProgram;
    read.fromJson(trace, nullptr);
    program = read;
    const String model = decodeBase64String(textOf(program.metadataValue(tv::traceKey(tv::traceDataKey))));
    host.setChainMetadata(modelKey, Variant::fromString(model.isNull() ? String::fromUTF8("") : model));
    String playerType;
    // Only the amplifier has a trace type in the chain; when the type has no player form, the
    // chain keeps the one it had.
    if (amp && tv::toPlayerTraceType(textOf(program.metadataValue(tv::traceKey(tv::traceTypeKey))), playerType))
        host.setChainMetadata(c.ampTraceType, Variant::fromString(playerType));
    host.setChainMetadata(tonestackKey,
                          Variant::fromString(tv::mapTonestackModelId(textOf(program.metadataValue(tv::traceKey(tv::tonestackModelKey))))));
    host.setChainMetadata(compensationKey, Variant::fromString(textOf(program.metadataValue(tv::traceKey(tv::compensationSpectrumKey)))));
}

void RigvaleTraceSlots::handleTraceProperty(const String& key, const Variant& value)
{
    // A key that matches none of the branches below is ignored.
    auto is = [&key](tv::TraceKey k) { return key == tv::traceKey(k); };
    if (is(tv::traceDataKey))
    {
        host.fadePreview();
        // The capture writes the model as JSON text; a saved trace holds it as Base64.
        const String data = textOf(value);
        // The first character tells the two forms apart, since the Base64 alphabet has no brace.
        // An empty value is passed on as it is and clears the model.
        if (data.isEmpty() || data.startsWithCharacter('{'))
            host.setPreviewMetadata(text("NamModelData"), value);
        else
        {
            const String model = decodeBase64String(data);
            host.setPreviewMetadata(text("NamModelData"), Variant::fromString(model.isNull() ? String::fromUTF8("") : model));
        }
    }
    else if (is(tv::traceTypeKey))
    {
        String playerType;
        if (tv::toPlayerTraceType(textOf(value), playerType))
            host.setPreviewMetadata(key, Variant::fromString(playerType));
    }
    else if (is(tv::tonestackModelKey))
    {
        host.fadePreview();
        // The preview player has its own mapping of tonestack models, so the id may differ from
        // the one slotChanged sends to the chain.
        host.setPreviewMetadata(key, Variant::fromString(tv::mapTonestackModelIdForPlayer(textOf(value))));
    }
    else if (is(tv::compensationSpectrumKey))
    {
        host.fadePreview();
        host.setPreviewMetadata(key, value);
    }
    else if (is(tv::processedMimeonAudioFileSpectrumKey) || is(tv::cabMatchingAudioFileStartTimeKey)
             || is(tv::cabMatchingAudioFileEndTimeKey))
        host.setPreviewMetadata(key, value);
}
