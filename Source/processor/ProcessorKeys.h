#pragma once

// The processor's vocabulary outside its host parameters: the keys of its program metadata
// (stored in every preset and in the plug-in state) and of its session metadata (stored with the
// plug-in state only), their fixed values, and the keys of a pack preset's information. Keys and
// values are compared exactly, letter case included: "mono" is no routing.

#include "framework/core/String.h"

struct RigvaleProcessorKeys
{
    /** The one set of keys, made on first use (thread-safe) and kept until exit. */
    static const RigvaleProcessorKeys& get();

    // ---- program metadata ------------------------------------------------------------------------
    Ostrum::String reverbAlgorithm;   // "ReverbAlgorithm": one of the three algorithms below
    Ostrum::String routing;           // "Routing": one of the three routings below
    Ostrum::String profileReference;  // "ProfileReference": base64(pack) "|" base64(preset)
    Ostrum::String profileName;       // "ProfileName": the pack preset the program came from
    Ostrum::String profilePack;       // "ProfilePack": the pack it came from
    Ostrum::String midiBindings;      // "MIDI Bindings": the program's own bindings (JSON text) or null
    Ostrum::String tempoBpm;          // "TempoBpm": double
    Ostrum::String ampType;           // "AmpType": circuit or neural amplifier
    Ostrum::String ampTrace;          // "MimeonAmpTrace": a stored trace or empty
    Ostrum::String stompTraces[3];    // "MimeonStomp1Trace" to "MimeonStomp3Trace"
    Ostrum::String cabIRModes[2];     // "MimeonAmpCabIRMode1", "MimeonAmpCabIRMode2"
    Ostrum::String internalCabIRs[2]; // "MimeonAmpInternalCabIR1", "...2": a trace cabinet's name
    Ostrum::String externalCabIRs[2]; // "MimeonAmpExternalCabIR1", "...2": an impulse-response file

    // ---- their values ----------------------------------------------------------------------------
    Ostrum::String longPlate, plate, hall;               // "LongPlate", "Plate", "Hall"
    Ostrum::String mono, monoToStereo, stereo;           // "Mono", "Mono/Stereo", "Stereo"
    Ostrum::String circuitAmp, neuralAmp;                // "RigvaleAmp", "MimeonAmp"
    Ostrum::String cabIRModeInternal, cabIRModeExternal; // "MimeonAmpCabIRModeInternal", "...External"
    Ostrum::String defaultTraceCabinet;                  // "4x12 Cali V30 - Dyn 57"

    // ---- session metadata ------------------------------------------------------------------------
    Ostrum::String inputLevel;           // "InputLevel": normalised, -24 to 24 dB
    Ostrum::String guiScalingFactor;     // "GUIScalingFactor"
    Ostrum::String profile;              // "Profile": JSON text of the pack preset last loaded
    Ostrum::String showProfilePackImage; // "ShowProfilePackImage"
    Ostrum::String guiTheme;             // "GUITheme": "Dark" or "Light"
    Ostrum::String lockedRouting;        // "LockedRouting": "LockedRoutingNone" or a routing
    Ostrum::String sectionLockStomps;    // "SectionLockStomps"
    Ostrum::String sectionLockEq;        // "SectionLockEq"
    Ostrum::String sectionLockEffects;   // "SectionLockEffects"
    Ostrum::String tunerMute;            // "TunerMute"
    Ostrum::String tunerFrequency;       // "TunerFrequency": reference pitch in Hz
    Ostrum::String tunerSensitivity;     // "TunerSensitivity": 0 to 1
    Ostrum::String miniTunerStatus;      // "MiniTunerStatus"

    Ostrum::String dark, light;       // "Dark", "Light"
    Ostrum::String lockedRoutingNone; // "LockedRoutingNone"

    // ---- pack presets ----------------------------------------------------------------------------
    /** The information keys a pack preset carries in its metadata, in the order of the product's
        preset information ("PreampModel" ... "ReverbAlgorithm"). */
    static constexpr int packInformationKeyCount = 19;
    Ostrum::String packInformationKeys[packInformationKeyCount];

    // ---- other names -----------------------------------------------------------------------------
    Ostrum::String coreBankName;       // "Rigvale Sola Core": the pack of the factory presets
    Ostrum::String defaultProgramName; // "Default": the host's one program and the first user bank

private:
    RigvaleProcessorKeys();
};
