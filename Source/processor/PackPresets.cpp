/*
 * Loads a pack preset into the rig and remembers which one it was. A preset is found by pack and
 * name, or as the neighbour of the current program's preset, and a lookup that succeeds ends in
 * loadPackPreset. That suspends the rig, applies parameters, then metadata, then version fix-ups,
 * and resets the units before processing resumes. The fix-ups come last because they overwrite
 * values written by the earlier steps. The names stored at the end of a load are where the next
 * relative lookup starts. A failed lookup returns before the rig is touched.
 */
#include "Source/processor/PackPresets.h"

#include "Source/processor/HostParameterTable.h"
#include "Source/processor/ProcessorKeys.h"

#include "Source/content/RigvaleProfilesManager.h"

#include "framework/core/Base64.h"
#include "framework/core/JSON.h"

#include <vector>

using namespace Ostrum;
namespace hp = RigvaleHostParameters;

namespace
{
String text(const char* s) { return String::fromUTF8(s); }
// Metadata of another type reads as empty text, so callers can search and build messages without
// checking the type first.
String textOf(const Variant& value) { return value.isString() ? value.getString() : String::fromUTF8(""); }

// Pack positions the version fix-ups read.
constexpr int packCabMicX = 50;
// An index into the preset's own list, like its two neighbours, not a host parameter index. If the
// pack vocabulary is reordered, these must follow.
constexpr int packCabMicY = 51;
constexpr int packChorusRate = 92;

/** Packs renamed since presets referred to them: the old name (letter case ignored) and the
    current one. */
constexpr std::pair<const char*, const char*> renamedPacks[] = { { "Rigvale Core", "Rigvale Sola Core" } };

/** The preset in its JSON text, as the session keeps it. */
String jsonTextOf(const Program& preset)
{
    Variant object = Variant::makeObject(8);
    preset.toJson(object);
    return JSON::write(object);
}
} // namespace

// All four are kept by reference, so they must outlive this object.
RigvalePackPresets::RigvalePackPresets(const RigvaleParameterBindings& b, RigvaleTraceSlots& slots, Host& h, RigvaleProfilesManager& p)
    : bindings(b), traceSlots(slots), host(h), packs(p)
{
}

// ---- references ---------------------------------------------------------------------------------------

String RigvalePackPresets::makeReference(const String& pack, const String& preset)
{
    // The Base64 alphabet has no "|", so a name that contains one cannot be mistaken for the
    // separator.
    return encodeBase64String(pack).concatenateUTF8("|").concatenate(encodeBase64String(preset));
}

// For "|QQ==||Qg==|" the names are "QQ==" and "Qg==", giving pack "A" and preset "B". Reading
// stops after two names, so further ones are ignored. The outputs count only when this returns
// true: a name that fails to decode has already been assigned by then.
bool RigvalePackPresets::readReference(const String& reference, String& pack, String& preset)
{
    // The names between separators, runs of separators counting as one.
    std::vector<String> names;
    const String trimmed = reference.isNull() ? String() : reference.trimCharacter('|');
    int64_t start = 0;
    while (start < trimmed.getLength() && names.size() < 2)
    {
        int64_t end = trimmed.indexOfCharacter('|', start);
        if (end < 0)
            end = trimmed.getLength();
        if (end > start)
            names.push_back(trimmed.substring(start, end));
        start = end + 1;
    }
    if (names.size() < 2)
        return false;
    pack = decodeBase64String(names[0]);
    preset = decodeBase64String(names[1]);
    if (pack.isNull() || preset.isNull())
        return false;
    // Only the pack name is translated; the preset is expected under its old name in the renamed
    // pack.
    for (const auto& [oldName, currentName] : renamedPacks)
        if (pack.equalsIgnoreCase(text(oldName)))
            pack = text(currentName);
    return true;
}

// ---- lookups ------------------------------------------------------------------------------------------

const ProgramBank* RigvalePackPresets::loadedBank(int packIndex)
{
    if (packIndex < 0)
        return nullptr;
    // Keep this request ahead of the state check: a bank read on demand would otherwise be judged
    // by its state before the reading.
    const ProgramBank& bank = packs.getPackBank(packIndex);
    // A pack whose bank could not be read answers a stand-in bank; its placeholder is no preset.
    if (packs.getReference(packIndex).state.load(std::memory_order_acquire) != RigvaleProfilesManager::Loaded)
        return nullptr;
    return &bank;
}

// An unusable bank and an unknown preset name both end as index -1 and share one message.
Result RigvalePackPresets::findPresetInPack(const String& pack, const String& preset, bool keepAmp, bool applyToHost)
{
    const int packIndex = packs.findPackIndex(pack);
    if (packIndex < 0)
        return Result(false, "Pack not found");
    const ProgramBank* bank = loadedBank(packIndex);
    const int presetIndex = bank != nullptr ? bank->indexOfProgram(preset) : -1;
    if (presetIndex < 0)
        return Result(false, "Preset not found in selected Pack");
    return loadPackPreset(*bank->getProgram(presetIndex), keepAmp, applyToHost);
}

// Despite its name this loads the preset, keeping the amplifier and applying to the host. The pack
// is looked up here first only so that the message can name it.
Result RigvalePackPresets::checkCurrentPackPreset(const String& preset)
{
    const String pack = textOf(host.getProgramMetadata(RigvaleProcessorKeys::get().profilePack));
    if (packs.findPackIndex(pack) < 0)
        return Result(false, text("Current Pack: ").concatenate(pack).concatenateUTF8(" is missing"));
    return findPresetInPack(pack, preset, true, true);
}

Result RigvalePackPresets::selectAdjacentPackPreset(bool next)
{
    const auto& k = RigvaleProcessorKeys::get();
    const String pack = textOf(host.getProgramMetadata(k.profilePack));
    const String name = textOf(host.getProgramMetadata(k.profileName));
    const int packIndex = packs.findPackIndex(pack);
    if (packIndex < 0)
        return Result(false, text("Current Pack: ").concatenate(pack).concatenateUTF8(" is missing"));
    const ProgramBank* bank = loadedBank(packIndex);
    const int n = bank != nullptr ? bank->getProgramCount() : 0;
    if (n == 0)
        return Result(false, text("Pack ").concatenate(pack).concatenateUTF8(" has no presets"));
    const int k0 = bank->indexOfProgram(name);
    // With five presets, next from 4 gives 0 and previous from 0 gives 4. An unknown name has k0 =
    // -1, so next gives 0 and previous fails the >= 0 test and gives 4.
    const int k1 = next ? (k0 + 1 < n ? k0 + 1 : 0) : (k0 - 1 >= 0 ? k0 - 1 : n - 1);
    return checkCurrentPackPreset(bank->getProgram(k1)->name);
}

// ---- loading ------------------------------------------------------------------------------------------

bool RigvalePackPresets::isLocked(const String& lockKey)
{
    // A lock that was never stored as a bool counts as open.
    const Variant& lock = host.getSessionMetadata(lockKey);
    return lock.isBool() && lock.getBool();
}

// The bindings give a pack position a host target or a chain target, not both, and some have
// neither. locked is indexed by the section's enum value. Chain values are written even without
// applyToHost.
void RigvalePackPresets::applyParameters(const Program& preset, bool applyToHost, const bool locked[4])
{
    for (int i = 0; i < preset.getParameterCount(); ++i)
    {
        const float value = preset.getParameter(i).value;
        const int index = bindings.pack.targetOf(i, -1);
        if (index >= 0 && locked[static_cast<int>(bindings.sectionOf(index))])
            continue;
        if (index >= 0 && applyToHost)
            host.setHostParameterNotifyingHost(index, value);
        // The pre-equaliser and the direct dry level have no host parameter and no section.
        const int chainIndex = bindings.packRig.targetOf(i, -1);
        if (chainIndex >= 0)
            host.setChainParameter(chainIndex, value);
    }
}

void RigvalePackPresets::applyMetadata(const Program& preset, bool applyToHost, bool effectsLocked)
{
    const auto& k = RigvaleProcessorKeys::get();
    std::vector<std::pair<String, Variant>> entries;
    // The entries are copied out first, so no host call runs while the preset's metadata is being
    // walked.
    preset.forEachMetadata([&entries](const ParametricComponent::Metadata& m) { entries.emplace_back(m.key, m.value); });
    for (const auto& [name, value] : entries)
    {
        if (effectsLocked && name == k.reverbAlgorithm)
            continue;
        // Names bound in neither table are dropped. The rig's model keys go to the chain whatever
        // applyToHost and the lock say.
        if (applyToHost && bindings.pack.isSourceNameBound(name))
            host.setProgramMetadataUndoable(bindings.pack.targetName(name), value);
        if (bindings.packRig.isSourceNameBound(name))
            host.setChainMetadata(bindings.packRig.targetName(name), value);
    }
}

void RigvalePackPresets::applyVersionFixUps(const Program& preset, bool applyToHost, bool effectsLocked)
{
    const int32_t version = preset.version;
    // Normalised values are never negative, so -1 marks a position that a shorter preset does not
    // have, and the tests below then skip its fix-up.
    auto valueAt = [&preset](int position) { return preset.isValidIndex(position) ? preset.getParameter(position).value : -1.0f; };

    // Early presets mirrored the microphone across the cone's centre line.
    const float micX = valueAt(packCabMicX);
    // A position of 0.3 becomes 0.7. This applies only with the other axis exactly at 0.5, and the
    // effects lock does not hold it back.
    if (version <= 710 && applyToHost && valueAt(packCabMicY) == 0.5f && micX >= 0.0f && micX < 0.5f)
        host.setHostParameterNotifyingHost(hp::cabMicXPosition, 1.0f - micX);
    if (!applyToHost || effectsLocked)
        return;
    // Before the reverb's dry level existed, the dry signal always passed at full level through
    // the long plate.
    if (version < 800)
    {
        // Both writes replace what the preset itself brought, including a reverb algorithm set by
        // applyMetadata, so they must follow it.
        host.setHostParameterNotifyingHost(hp::reverbDryLevel, 1.0f);
        host.setProgramMetadataUndoable(RigvaleProcessorKeys::get().reverbAlgorithm,
                                        Variant::fromString(RigvaleProcessorKeys::get().longPlate));
    }
    // The chorus rate's knob law changed.
    const float rate = valueAt(packChorusRate);
    // The curve keeps both ends (0 to 0, 1 to 1) and lifts what lies between: 0.1 becomes 0.9 /
    // 1.8 = 0.5.
    if (version < 930 && rate >= 0.0f)
        host.setHostParameterNotifyingHost(hp::chorusRate, 9.0f * rate / (8.0f * rate + 1.0f));
}

Result RigvalePackPresets::loadPackPreset(const Program& preset, bool keepAmp, bool applyToHost)
{
    const auto& k = RigvaleProcessorKeys::get();
    host.suspendProcessing(true);
    host.setLoadingPackPreset(true);
    // Must come before the amplifier trace is cleared and the preset's values are written, since
    // both change what is being looked at and put aside.
    if (traceSlots.isCabinetlessAmpTrace())
        traceSlots.putCabinetValuesAside();

    // The order follows the values of RigvaleSection, which index this array; the first entry has
    // no lock.
    bool locked[4] = { false, isLocked(k.sectionLockStomps), isLocked(k.sectionLockEq), isLocked(k.sectionLockEffects) };
    if (!keepAmp)
    {
        host.setProgramMetadataUndoable(k.ampType, Variant::fromString(k.circuitAmp));
        host.setProgramMetadataUndoable(k.ampTrace, Variant::fromString(text("")));
        if (!locked[static_cast<int>(RigvaleSection::stomps)])
            traceSlots.clearStompTraceSlots();
    }
    const bool effectsLocked = locked[static_cast<int>(RigvaleSection::effects)];
    applyParameters(preset, applyToHost, locked);
    host.setLoadingPackPreset(false);
    applyMetadata(preset, applyToHost, effectsLocked);

    // The fix-ups push host parameters again, so the router must once more leave the section
    // switches alone.
    host.setLoadingPackPreset(true);
    applyVersionFixUps(preset, applyToHost, effectsLocked);
    host.setLoadingPackPreset(false);

    // The spill-over setting is read after the preset's values are in, and the reset happens while
    // the audio thread is still kept out.
    host.resetUnitsAfterPackPreset(host.getHostParameterValue(hp::effectsTailSpillover) >= 0.5f);
    host.suspendProcessing(false);

    // selectAdjacentPackPreset and checkCurrentPackPreset read the name and pack back, so
    // preset.bank has to be the name under which the pack is found.
    host.setProgramMetadataQuietly(k.profileReference, Variant::fromString(makeReference(preset.bank, preset.name)));
    host.setProgramMetadataQuietly(k.profileName, Variant::fromString(preset.name));
    host.setProgramMetadataQuietly(k.profilePack, Variant::fromString(preset.bank));
    host.putSessionMetadata(k.profile, Variant::fromString(jsonTextOf(preset)));
    return Result(true, "OK");
}
