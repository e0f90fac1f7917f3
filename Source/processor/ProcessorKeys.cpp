/*
 * Spells each key and fixed value once, so that the rest of the processor shares the same strings.
 * The constructor's initialiser list does all the work, and get() hands out the one object it
 * fills. The keys for MIDI bindings and tempo come from AudioApplicationCore and the core bank's
 * name from PluginProperties, so these follow the framework's own spelling. The other texts are
 * written out here, and changing one means that metadata stored under the old spelling is no
 * longer found.
 */
#include "Source/processor/ProcessorKeys.h"

#include "framework/application/AudioApplicationCore.h"
#include "framework/application/PluginProperties.h"

using namespace Ostrum;

namespace
{
String text(const char* s) { return String::fromUTF8(s); }
} // namespace

const RigvaleProcessorKeys& RigvaleProcessorKeys::get()
{
    // Built when control first passes here, so another static object may call get() during its own
    // initialisation without depending on the order in which source files are initialised.
    static const RigvaleProcessorKeys keys;
    return keys;
}

// Members are initialised in the order the header declares them, not in the order of this list; no
// initialiser reads another member, so the two may differ. The pack information list must keep its
// 19 texts: a twentieth would not compile, but a missing one would silently leave a
// default-constructed string at the end.
RigvaleProcessorKeys::RigvaleProcessorKeys()
    : reverbAlgorithm(text("ReverbAlgorithm"))
    , routing(text("Routing"))
    , profileReference(text("ProfileReference"))
    , profileName(text("ProfileName"))
    , profilePack(text("ProfilePack"))
    , midiBindings(AudioApplicationCore::midiBindingsKey())
    , tempoBpm(AudioApplicationCore::tempoKey())
    , ampType(text("AmpType"))
    , ampTrace(text("MimeonAmpTrace"))
    , stompTraces{ text("MimeonStomp1Trace"), text("MimeonStomp2Trace"), text("MimeonStomp3Trace") }
    , cabIRModes{ text("MimeonAmpCabIRMode1"), text("MimeonAmpCabIRMode2") }
    , internalCabIRs{ text("MimeonAmpInternalCabIR1"), text("MimeonAmpInternalCabIR2") }
    , externalCabIRs{ text("MimeonAmpExternalCabIR1"), text("MimeonAmpExternalCabIR2") }
    , longPlate(text("LongPlate"))
    , plate(text("Plate"))
    , hall(text("Hall"))
    , mono(text("Mono"))
    , monoToStereo(text("Mono/Stereo"))
    , stereo(text("Stereo"))
    , circuitAmp(text("RigvaleAmp"))
    , neuralAmp(text("MimeonAmp"))
    , cabIRModeInternal(text("MimeonAmpCabIRModeInternal"))
    , cabIRModeExternal(text("MimeonAmpCabIRModeExternal"))
    , defaultTraceCabinet(text("4x12 Cali V30 - Dyn 57"))
    , inputLevel(text("InputLevel"))
    , guiScalingFactor(text("GUIScalingFactor"))
    , profile(text("Profile"))
    , showProfilePackImage(text("ShowProfilePackImage"))
    , guiTheme(text("GUITheme"))
    , lockedRouting(text("LockedRouting"))
    , sectionLockStomps(text("SectionLockStomps"))
    , sectionLockEq(text("SectionLockEq"))
    , sectionLockEffects(text("SectionLockEffects"))
    , tunerMute(text("TunerMute"))
    , tunerFrequency(text("TunerFrequency"))
    , tunerSensitivity(text("TunerSensitivity"))
    , miniTunerStatus(text("MiniTunerStatus"))
    , dark(text("Dark"))
    , light(text("Light"))
    , lockedRoutingNone(text("LockedRoutingNone"))
    , packInformationKeys{ text("PreampModel"), text("TonestackModel"),      text("PowerampModel"),  text("PowerampTubes"),
                           text("Routing"),     text("MatchingEq"),          text("OutputMode"),     text("TraceGuitar"),
                           text("TracePickup"), text("TraceAmplifier"),      text("TraceCabinet"),   text("TraceMicrophone"),
                           text("TraceNotes"),  text("TraceInstrumentType"), text("TraceGainType"),  text("TraceGainLevel"),
                           text("TracePedals"), text("TraceArtist"),         text("ReverbAlgorithm") }
    , coreBankName(text(PluginProperties::coreBankName))
    , defaultProgramName(text("Default"))
{
}
