#pragma once

// The amplifier chain's 142 parameter slots: what each is called, its default, and where a change
// of it goes. The declarations and the routes are data, so that the chain's parameter handler is
// one switch over route kinds and the binders are filled from span lists.

#include "framework/application/units/ParameterBinder.h"

#include <span>

namespace Ostrum::ChainParameters
{

inline constexpr int count = 142;

enum Index : int
{
    status = 0,
    stompsStatus = 1,
    preEqStatus = 2,
    preampStatus = 3,
    tonestackStatus = 4,
    powerampStatus = 5,
    amplifierStatus = 6,
    cabinetStatus = 7,
    postEqStatus = 8,
    firstPlaceholder = 9,
    octaverStatus = 10,
    volumePedalStatus = 15,
    wahStatus = 17,
    compressorStatus = 20,
    stomp1Status = 26, // stomp N at 26 + 6 (N - 1)
    firstCorePedal = 44,
    firstPreEq = 76,
    preampGain = 89,
    secondPlaceholder = 94,
    directDryLevel = 100,
    ampStatus = 101,
    cabMicX = 102,
    cabMicY = 103,
    cabStatus = 111,
    cab2MicX = 112,
    cab2MicY = 113,
    cab2Status = 121,
    cabsBalance = 122,
    firstPostEq = 123,
    regionStart = 136,
    regionEnd = 137,
    referenceLevel = 138,
    directInputLevel = 139,
    directOutputLevel = 140,
    noiseGateThreshold = 141
};

inline constexpr int stompParameterCount = 6;

/** One slot: its name (null for the two placeholders, which keep the base's "Parameter N" and
    0.5), its normalised default, and whether its real range is -18 .. 18 dB (else 0 .. 1). */
struct Declaration
{
    const char* name;
    float defaultValue;
    bool decibels;
};

/** The declaration of index (0 .. count - 1). */
const Declaration& declaration(int index) noexcept;

/** What a change of a slot does (the handler's switch). Where a route names a slot, it is the
    stomp player (0 .. 2) or the neural cabinet slot (0 or 1). */
enum class Route
{
    none,
    stompsStatus,      // every stomp's state, then the cores' pedal section
    preEqStatus,       // the cores' pre-equaliser unless the neural amplifier is selected
    core,              // both cores through the core binder
    coreAndAmpPlayer,  // both cores, and the amplifier player through its binder
    cabinetRouting,    // "Cabinet Status": the cabinet routing update
    postEq,            // both post equalisers through their binder
    octaver,           // both octavers through their binder
    volumePedal,       // both volume pedals
    wah,               // both wahs
    compressor,        // both compressors
    stompPlayer,       // stomp player `slot` through its binder
    ampRouting,        // "AmpStatus": the amplifier routing update
    micX,              // built-in cabinets, amplifier player, neural slot `slot` (slot 1: neural only)
    micY,              // likewise
    micZ,              // built-in cabinets' "Z", amplifier player, neural cabinet `slot` "Z"
    micAngle,          // built-in cabinets' angle, amplifier player, neural cabinet `slot` "W"
    resonance,         // built-in cabinets' "Resonance", amplifier player, neural slot resonance
    highPass,          // built-in cabinets' "HPF", amplifier player, neural slot high-pass
    lowPass,           // built-in cabinets' "LPF", amplifier player, neural slot low-pass
    neuralLevel,       // neural slot level
    neuralPhase,       // neural slot phase
    neuralSlotEnabled, // neural slot switch, then the cabinet routing update
    neuralBalance,     // neural cabinets' balance
    regionStart,
    regionEnd,
    referenceLevel,
    directInputLevel,
    directOutputLevel,
    gateThreshold // the four neural players' gate threshold
};

struct Routing
{
    Route route = Route::none;
    int slot = 0;
};

/** The route of a chain index; none outside 0 .. count - 1. */
Routing routingOf(int index) noexcept;

/** Chain indices first .. last go to inner indices innerFirst onwards. */
struct Span
{
    int first;
    int last;
    int innerFirst;
};

std::span<const Span> octaverSpans() noexcept;
std::span<const Span> volumePedalSpans() noexcept;
std::span<const Span> wahSpans() noexcept;
std::span<const Span> compressorSpans() noexcept;
std::span<const Span> stompPlayerSpans(int player) noexcept; // player 0 .. 2
std::span<const Span> coreSpans() noexcept;
std::span<const Span> ampPlayerSpans() noexcept;
std::span<const Span> postEqSpans() noexcept;

/** Binds every index of the spans. */
void bindSpans(ParameterBinder& binder, std::span<const Span> spans);

// The inner parameters the chain sets directly on its units.
inline constexpr int coreStompsStatus = 1;
inline constexpr int corePreEqStatus = 2;
inline constexpr int coreAmplifierStatus = 6;
inline constexpr int coreCount = 64;
inline constexpr int playerStatus = 0;
inline constexpr int playerGateThreshold = 16;
inline constexpr int playerCabMicX = 9;
inline constexpr int zephalZ = 3;
inline constexpr int zephalResonance = 4;
inline constexpr int zephalHighPass = 5;
inline constexpr int zephalLowPass = 6;
inline constexpr int zephal4Z = 3;
inline constexpr int zephal4W = 4;

} // namespace Ostrum::ChainParameters
