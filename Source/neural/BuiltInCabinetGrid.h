#pragma once

// The built-in cabinet's data, compiled into the program so that the cabinet works with no
// installed file: a closed-back 2x12 at 4 rings x 8 angles x 2 microphone distances, the centre
// of each distance shared by all its angles (50 responses of 2048 samples at 44.1 kHz), and the
// short response of the microphone-angle stage. The samples are written by
// tools/cabinets/generate_cabinets.py into generated/BuiltInCabinetGrid.cpp.

namespace Ostrum::BuiltInCabinet
{

constexpr int ringCount = 4;
constexpr int angleCount = 8;
constexpr int zLayerCount = 2;
constexpr int responseLength = 2048;
constexpr float sampleRate = 44100.0f;
constexpr int responseCount = 2 + (ringCount - 1) * angleCount * zLayerCount;
constexpr int angleResponseLength = 138;

/** Index into responses of ring r, angle a, layer z: the centre of a layer is one response. */
constexpr int responseIndex(int ring, int angle, int z) noexcept
{
    return ring == 0 ? z : 2 + ((ring - 1) * angleCount + angle) * zLayerCount + z;
}

extern const float responses[responseCount][responseLength];
extern const float angleResponse[angleResponseLength];

} // namespace Ostrum::BuiltInCabinet
