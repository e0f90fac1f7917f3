#pragma once

// The amplifier core's 64 parameters by name. The owner drives a core by these indices; the core
// sends each one to the part the row of its table (RigvaleCore.cpp) names. The stomps are named
// after the pedal in their slot, the pre-equaliser, tonestack and power amplifier after the
// control they reach.

namespace Ostrum::RigvaleCoreParameters
{

inline constexpr int count = 64;

enum Index : int
{
    status = 0, // ignored
    stompsStatus = 1,
    preEqStatus = 2,
    preampStatus = 3,    // ignored
    tonestackStatus = 4, // ignored
    powerampStatus = 5,  // ignored
    amplifierStatus = 6,
    ds1Status = 7,
    ds1Drive = 8,
    ds1Tone = 9,
    ds1Level = 10,
    od808Status = 11,
    od808Overdrive = 12,
    od808Tone = 13,
    od808Balance = 14,
    bbPreampStatus = 15,
    bbPreampGain = 16,
    bbPreampBass = 17,
    bbPreampTreble = 18,
    bbPreampVolume = 19,
    thirtyThreeStatus = 20,
    thirtyThreeVolume = 21,
    precisionDriveStatus = 22,
    precisionDriveDrive = 23,
    precisionDriveTone = 24,
    precisionDriveAttack = 25,
    precisionDriveLevel = 26,
    hm2Status = 27,
    hm2Dist = 28,
    hm2Low = 29,
    hm2High = 30,
    hm2Level = 31,
    sixBandStatus = 32,
    sixBandGain100 = 33,
    sixBandGain200 = 34,
    sixBandGain400 = 35,
    sixBandGain800 = 36,
    sixBandGain1600 = 37,
    sixBandGain3200 = 38,
    preEqHighPassFrequency = 39,
    preEqLowShelfFrequency = 40,
    preEqLowShelfGain = 41,
    preEqPeak1Frequency = 42,
    preEqPeak1Gain = 43,
    preEqPeak1Q = 44,
    preEqPeak2Frequency = 45,
    preEqPeak2Gain = 46,
    preEqPeak2Q = 47,
    preEqHighShelfFrequency = 48,
    preEqHighShelfGain = 49,
    preEqLowPassFrequency = 50,
    preEqLevel = 51,
    preampGain = 52,
    tonestackBass = 53,
    tonestackMiddle = 54, // also the middle of the SVT preamplifier
    tonestackTreble = 55,
    tonestackVolume = 56,
    tonestackLevel = 57,
    powerAmpResonance = 58,
    powerAmpPresence = 59,
    powerAmpBias = 60,
    powerAmpSag = 61,
    powerAmpLevel = 62,
    directDryLevel = 63
};

} // namespace Ostrum::RigvaleCoreParameters
