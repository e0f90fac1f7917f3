#pragma once

// Loading a factory pack's preset into the rig. A pack preset lists its values in the pack's own
// order, which the pack binders turn into host parameters (so that the host and the editor follow)
// and into the chain's own parameters and model keys. Sections the user has locked keep their
// values, presets saved by older versions get their fix-ups, and the rig is suspended for the
// whole load, so the audio thread plays the old rig fading out, then silence, then the new rig;
// never a half-applied one. The current program remembers the preset by a pack-and-preset
// reference, the session keeps the preset's own text.
//
// Every operation runs on the message thread (the preset browser, program changes, the session
// hook); none may run on the audio thread: the pack may be read from disk and the load waits for
// the audio thread to leave the rig.

#include "Source/processor/ParameterBindings.h"
#include "Source/processor/TraceSlots.h"

#include "framework/application/units/Program.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

class RigvaleProfilesManager;

class RigvalePackPresets
{
public:
    /** What a load needs of the processor beyond what the trace slots need. */
    class Host : public RigvaleTraceSlots::Host
    {
    public:
        /** Stores a value in the current program without a check, a hook or an undo step. */
        virtual void setProgramMetadataQuietly(const Ostrum::String& key, const Ostrum::Variant& value) = 0;

        virtual const Ostrum::Variant& getSessionMetadata(const Ostrum::String& key) = 0;

        /** Stores a session value without the session hook. */
        virtual void putSessionMetadata(const Ostrum::String& key, const Ostrum::Variant& value) = 0;

        /** One of the chain's own parameters (normalised), which no host parameter reaches. */
        virtual void setChainParameter(int index, float value) = 0;

        /** Keeps the audio thread out of the rig from true until false. */
        virtual void suspendProcessing(bool suspend) = 0;

        /** True while pack values are pushed into host parameters: the router then leaves the
            section switches alone. */
        virtual void setLoadingPackPreset(bool loading) = 0;

        /** The gates, the chain and the modulation effects start from silence; the delays and
            reverbs too unless their tails spill over. */
        virtual void resetUnitsAfterPackPreset(bool keepTails) = 0;
    };

    RigvalePackPresets(const RigvaleParameterBindings& bindings, RigvaleTraceSlots& traceSlots, Host& host, RigvaleProfilesManager& packs);

    RigvalePackPresets(const RigvalePackPresets&) = delete;
    RigvalePackPresets& operator=(const RigvalePackPresets&) = delete;

    /** Applies one pack preset. keepAmp leaves the amplifier kind and the trace slots alone;
        without applyToHost only the chain's own values, the resets and the bookkeeping happen.
        Always "OK". */
    Ostrum::Result loadPackPreset(const Ostrum::Program& preset, bool keepAmp, bool applyToHost);

    /** The preset of that name (letter case ignored) in the pack of that name (exact), loaded;
        "Pack not found" or "Preset not found in selected Pack" change nothing. */
    Ostrum::Result findPresetInPack(const Ostrum::String& pack, const Ostrum::String& preset, bool keepAmp, bool applyToHost);

    /** A preset of the current program's pack ("ProfilePack"); "Current Pack: <name> is missing"
        when that pack is not installed. */
    Ostrum::Result checkCurrentPackPreset(const Ostrum::String& preset);

    /** The preset after or before the current program's ("ProfileName") in its pack, wrapping
        round; a name the pack does not hold leads to the first or the last. "Pack <name> has no
        presets" when its bank could not be loaded. */
    Ostrum::Result selectAdjacentPackPreset(bool next);

    // ---- the pack-and-preset reference ------------------------------------------------------------

    /** Base64 of the pack name, "|", Base64 of the preset name. */
    static Ostrum::String makeReference(const Ostrum::String& pack, const Ostrum::String& preset);

    /** The pack and preset names of a reference (outer and repeated separators passed over); a pack
        that was renamed since is given its current name. False when the reference holds fewer
        than two names or a name is no Base64 text. */
    static bool readReference(const Ostrum::String& reference, Ostrum::String& pack, Ostrum::String& preset);

private:
    /** The bank of a pack that loaded, or null (an unknown pack, or one whose bank is unusable). */
    const Ostrum::ProgramBank* loadedBank(int packIndex);

    bool isLocked(const Ostrum::String& lockKey);
    void applyParameters(const Ostrum::Program& preset, bool applyToHost, const bool locked[4]);
    void applyMetadata(const Ostrum::Program& preset, bool applyToHost, bool effectsLocked);
    void applyVersionFixUps(const Ostrum::Program& preset, bool applyToHost, bool effectsLocked);

    const RigvaleParameterBindings& bindings;
    RigvaleTraceSlots& traceSlots;
    Host& host;
    RigvaleProfilesManager& packs;
};
