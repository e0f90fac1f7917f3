#include "Source/processor/chain/ChainParameters.h"

namespace Ostrum::ChainParameters
{

namespace
{

constexpr Declaration placeholder{ nullptr, 0.5f, false };

constexpr Declaration declarations[count] = {
    { "Status", 1.0f, false },
    { "Stomps Status", 1.0f, false },
    { "PreEq Status", 1.0f, false },
    { "Preamp Status", 1.0f, false },
    { "Tonestack Status", 1.0f, false },
    { "Poweramp Status", 1.0f, false },
    { "Amplifier Status", 1.0f, false },
    { "Cabinet Status", 1.0f, false },
    { "PostEq Status", 1.0f, false },
    placeholder,
    // 10: octaver
    { "Octaver Status", 0.0f, false },
    { "Octaver Shift", 1.0f, false },
    { "Octaver Semitone Mode", 1.0f, false },
    { "Octaver Dry Level", 0.0f, false },
    { "Octaver Wet Level", 1.0f, false },
    // 15: volume pedal
    { "Volume Pedal Status", 0.0f, false },
    { "Volume Pedal Level", 1.0f, false },
    // 17: wah
    { "Wah1 Status", 0.0f, false },
    { "Wah1 Level", 0.5f, false },
    { "Wah1 AutoBypass", 0.0f, false },
    // 20: compressor
    { "Compressor Status", 0.0f, false },
    { "Compressor Threshold", 0.5f, false },
    { "Compressor Ratio", 1.0f, false },
    { "Compressor Attack", 0.5f, false },
    { "Compressor Release", 0.5f, false },
    { "Compressor Makeup Gain", 0.5f, false },
    // 26: the three neural stomp players
    { "NeuralMimeonStomp1Status", 0.0f, false },
    { "NeuralMimeonStomp1Gain", 0.5f, false },
    { "NeuralMimeonStomp1Volume", 0.5f, false },
    { "NeuralMimeonStomp1Tone1", 0.5f, false },
    { "NeuralMimeonStomp1Tone2", 0.5f, false },
    { "NeuralMimeonStomp1Tone3", 0.5f, false },
    { "NeuralMimeonStomp2Status", 0.0f, false },
    { "NeuralMimeonStomp2Gain", 0.5f, false },
    { "NeuralMimeonStomp2Volume", 0.5f, false },
    { "NeuralMimeonStomp2Tone1", 0.5f, false },
    { "NeuralMimeonStomp2Tone2", 0.5f, false },
    { "NeuralMimeonStomp2Tone3", 0.5f, false },
    { "NeuralMimeonStomp3Status", 0.0f, false },
    { "NeuralMimeonStomp3Gain", 0.5f, false },
    { "NeuralMimeonStomp3Volume", 0.5f, false },
    { "NeuralMimeonStomp3Tone1", 0.5f, false },
    { "NeuralMimeonStomp3Tone2", 0.5f, false },
    { "NeuralMimeonStomp3Tone3", 0.5f, false },
    // 44: the cores' seven pedals
    { "Od1 Status", 0.0f, false },
    { "Od1 Gain", 0.5f, false },
    { "Od1 Tone", 0.5f, false },
    { "Od1 Level", 0.5f, false },
    { "Od2 Status", 0.0f, false },
    { "Od2 Gain", 0.5f, false },
    { "Od2 Tone", 0.5f, false },
    { "Od2 Level", 0.5f, false },
    { "Od3 Status", 0.0f, false },
    { "Od3 Gain", 0.5f, false },
    { "Od3 Bass", 0.5f, false },
    { "Od3 Treble", 0.5f, false },
    { "Od3 Level", 0.5f, false },
    { "Boost1 Status", 0.0f, false },
    { "Boost1 Level", 0.5f, false },
    { "Od4 Status", 0.0f, false },
    { "Od4 Gain", 0.5f, false },
    { "Od4 Bright", 0.5f, false },
    { "Od4 Attack", 0.5f, false },
    { "Od4 Level", 0.5f, false },
    { "Dist1 Status", 0.0f, false },
    { "Dist1 Gain", 0.5f, false },
    { "Dist1 Low", 0.5f, false },
    { "Dist1 High", 0.5f, false },
    { "Dist1 Level", 0.5f, false },
    { "Boost2 Status", 0.0f, false },
    { "Boost2 Band1 Level", 0.5f, false },
    { "Boost2 Band2 Level", 0.5f, false },
    { "Boost2 Band3 Level", 0.5f, false },
    { "Boost2 Band4 Level", 0.5f, false },
    { "Boost2 Band5 Level", 0.5f, false },
    { "Boost2 Band6 Level", 0.5f, false },
    // 76: the cores' pre-equaliser
    { "Pre Eq Hp Freq", 0.0f, false },
    { "Pre Eq Ls Freq", 0.5f, false },
    { "Pre Eq Ls Gain", 0.5f, false },
    { "Pre Eq P1 Freq", 0.5f, false },
    { "Pre Eq P1 Gain", 0.5f, false },
    { "Pre Eq P1 Q", 0.5f, false },
    { "Pre Eq P2 Freq", 0.5f, false },
    { "Pre Eq P2 Gain", 0.5f, false },
    { "Pre Eq P2 Q", 0.5f, false },
    { "Pre Eq Hs Freq", 0.5f, false },
    { "Pre Eq Hs Gain", 0.5f, false },
    { "Pre Eq Lp Freq", 1.0f, false },
    { "Pre Eq Level", 0.5f, false },
    // 89: preamplifier and tonestack
    { "Preamp Gain", 0.5f, false },
    { "Preamp Bass", 0.5f, false },
    { "Preamp Mids", 0.5f, false },
    { "Preamp Treble", 0.5f, false },
    { "Preamp Volume", 0.5f, false },
    placeholder,
    // 95: power amplifier
    { "Poweramp Resonance", 0.5f, false },
    { "Poweramp Presence", 0.5f, false },
    { "Poweramp Bias", 0.5f, false },
    { "Poweramp Sag", 0.0f, false },
    { "Poweramp Level", 0.5f, false },
    { "Direct Dry Level", 0.0f, false },
    { "AmpStatus", 1.0f, false },
    // 102: cabinet slot 0 (the built-in cabinets, the amplifier player's and neural slot 0)
    { "Cab Mic X Position", 0.5f, false },
    { "Cab Mic Y Position", 0.5f, false },
    { "Cab Mic Z Position", 0.0f, false },
    { "Cab Mic Angle", 0.0f, false },
    { "Cab Resonance", 0.0f, false },
    { "Cab HPF", 0.0f, false },
    { "Cab LPF", 1.0f, false },
    { "CabLevel", 0.5f, false },
    { "CabPhase", 0.0f, false },
    { "CabStatus", 1.0f, false },
    // 112: neural cabinet slot 1
    { "Cab2MicXPosition", 0.5f, false },
    { "Cab2MicYPosition", 0.5f, false },
    { "Cab2MicZPosition", 0.0f, false },
    { "Cab2MicAngle", 0.0f, false },
    { "Cab2Resonance", 0.0f, false },
    { "Cab2HPFFrequency", 0.0f, false },
    { "Cab2LPFFrequency", 1.0f, false },
    { "Cab2Level", 0.5f, false },
    { "Cab2Phase", 0.0f, false },
    { "Cab2Status", 1.0f, false },
    { "CabsBalance", 0.5f, false },
    // 123: post equaliser
    { "Post Eq Hp Freq", 0.0f, false },
    { "Post Eq Ls Freq", 0.5f, false },
    { "Post Eq Ls Gain", 0.5f, false },
    { "Post Eq P1 Freq", 0.5f, false },
    { "Post Eq P1 Gain", 0.5f, false },
    { "Post Eq P1 Q", 0.5f, false },
    { "Post Eq P2 Freq", 0.5f, false },
    { "Post Eq P2 Gain", 0.5f, false },
    { "Post Eq P2 Q", 0.5f, false },
    { "Post Eq Hs Freq", 0.5f, false },
    { "Post Eq Hs Gain", 0.5f, false },
    { "Post Eq Lp Freq", 1.0f, false },
    { "Post Eq Level", 0.5f, false },
    // 136: previews of a capture and the neural players' gate
    { "Matching Region Start", 0.0f, false },
    { "Matching Region End", 1.0f, false },
    { "Reference Level", 0.5f, true },
    { "Direct Input Level", 0.5f, false },
    { "Direct Output Level", 0.5f, true },
    { "NoiseGateThreshold", 0.0f, false },
};

constexpr Span octaver[] = { { 10, 14, 0 } };
constexpr Span volumePedal[] = { { 15, 16, 0 } };
constexpr Span wah[] = { { 17, 19, 0 } };
constexpr Span compressor[] = { { 20, 25, 0 } };
// Status, Gain and Volume in order; the three tone knobs go to treble, bass and middle.
constexpr Span stompPlayers[3][4] = {
    { { 26, 28, 0 }, { 29, 29, 5 }, { 30, 30, 3 }, { 31, 31, 4 } },
    { { 32, 34, 0 }, { 35, 35, 5 }, { 36, 36, 3 }, { 37, 37, 4 } },
    { { 38, 40, 0 }, { 41, 41, 5 }, { 42, 42, 3 }, { 43, 43, 4 } },
};
constexpr Span core[] = { { 1, 6, 1 }, { 44, 100, 7 } };
constexpr Span ampPlayer[] = { { 89, 89, 1 }, { 93, 93, 2 }, { 90, 92, 3 }, { 95, 96, 6 }, { 99, 99, 8 }, { 102, 108, 9 } };
constexpr Span postEq[] = { { 8, 8, 0 }, { 123, 135, 1 } };

} // namespace

const Declaration& declaration(int index) noexcept { return declarations[index]; }

Routing routingOf(int index) noexcept
{
    if (index <= status || index >= count || index == firstPlaceholder)
        return {};
    switch (index)
    {
        case stompsStatus: return { Route::stompsStatus };
        case preEqStatus: return { Route::preEqStatus };
        case cabinetStatus: return { Route::cabinetRouting };
        case postEqStatus: return { Route::postEq };
        case ampStatus: return { Route::ampRouting };
        case cabStatus: return { Route::neuralSlotEnabled, 0 };
        case cab2Status: return { Route::neuralSlotEnabled, 1 };
        case cabsBalance: return { Route::neuralBalance };
        case regionStart: return { Route::regionStart };
        case regionEnd: return { Route::regionEnd };
        case referenceLevel: return { Route::referenceLevel };
        case directInputLevel: return { Route::directInputLevel };
        case directOutputLevel: return { Route::directOutputLevel };
        case noiseGateThreshold: return { Route::gateThreshold };
        case 89:
        case 90:
        case 91:
        case 92:
        case 93:
        case 95:
        case 96:
        case 99: return { Route::coreAndAmpPlayer };
        default: break;
    }
    if (index < octaverStatus)
        return { Route::core }; // 3 .. 6
    if (index < volumePedalStatus)
        return { Route::octaver };
    if (index < wahStatus)
        return { Route::volumePedal };
    if (index < compressorStatus)
        return { Route::wah };
    if (index < stomp1Status)
        return { Route::compressor };
    if (index < firstCorePedal)
        return { Route::stompPlayer, (index - stomp1Status) / stompParameterCount };
    if (index <= directDryLevel)
        return { Route::core };
    if (index < firstPostEq)
    {
        // The two cabinet slots: the same ten operations from 102 and from 112, slot 0 also
        // reaching the built-in cabinets and the amplifier player.
        static constexpr Route slotRoutes[] = { Route::micX,     Route::micY,    Route::micZ,        Route::micAngle,   Route::resonance,
                                                Route::highPass, Route::lowPass, Route::neuralLevel, Route::neuralPhase };
        const int slot = index < cab2MicX ? 0 : 1;
        return { slotRoutes[index - (slot == 0 ? cabMicX : cab2MicX)], slot };
    }
    return { Route::postEq };
}

std::span<const Span> octaverSpans() noexcept { return octaver; }
std::span<const Span> volumePedalSpans() noexcept { return volumePedal; }
std::span<const Span> wahSpans() noexcept { return wah; }
std::span<const Span> compressorSpans() noexcept { return compressor; }
std::span<const Span> stompPlayerSpans(int player) noexcept { return stompPlayers[player]; }
std::span<const Span> coreSpans() noexcept { return core; }
std::span<const Span> ampPlayerSpans() noexcept { return ampPlayer; }
std::span<const Span> postEqSpans() noexcept { return postEq; }

void bindSpans(ParameterBinder& binder, std::span<const Span> spans)
{
    for (const Span& s : spans)
        for (int i = s.first; i <= s.last; ++i)
            binder.bind(i, s.innerFirst + (i - s.first));
}

} // namespace Ostrum::ChainParameters
