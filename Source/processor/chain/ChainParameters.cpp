/*
 * Describes the chain's parameters in one compile-time table and answers two questions from it:
 * what a parameter index stands for, and which parameters of a given inner unit the indices drive.
 * Small builder calls compose each row, which can name a route, the parameter's number in the unit
 * behind that route and a second number for the amplifier player. declaration() indexes the table
 * directly, so the build checks that row i describes index i. bindInner() walks the rows, asks
 * innerOf() for each one's target and passes the hits to the binder. Nothing here changes at run
 * time.
 */
#include "Source/processor/chain/ChainParameters.h"

#include "Source/amp/RigvaleCoreParameters.h"
#include "Source/amp/RigvaleEq.h"
#include "Source/effects/DunlopCryBabyGCB95.h"
#include "Source/effects/Octaver.h"
#include "Source/effects/SimpleCompressor.h"
#include "Source/effects/VolumePedal.h"
#include "Source/neural/NeuralTracePlayer.h"

namespace Ostrum::ChainParameters
{

namespace
{

namespace C = RigvaleCoreParameters;
using NTP = NeuralTracePlayer;
using R = Route;

/** A row under construction: each call fills one column. */
struct Row : Declaration
{
    // Sets two columns that belong together, since the number has a meaning only within the unit
    // the route leads to. Routes such as cabinetRouting are given without a number, which leaves
    // -1, the value bindInner skips.
    constexpr Row to(Route r, int innerIndex = -1) const noexcept
    {
        // Works on a copy and returns it by value, so calls can be chained on temporaries and the
        // row stays a constant expression. The builder calls write different columns, so their
        // order is free. Row adds no data members, so nothing is lost when the table stores the
        // result as a plain Declaration.
        Row row = *this;
        row.route = r;
        row.inner = innerIndex;
        return row;
    }
    // Slots count from 0 and a row starts in slot 0, so only later slots have to be named:
    // stomp2Gain is in slot 1 and stomp3Gain in slot 2.
    constexpr Row inSlot(int s) const noexcept
    {
        Row row = *this;
        row.slot = s;
        return row;
    }
    // Adds a second target beside the route: preampGain reaches the cores as C::preampGain and the
    // amplifier player as NTP::gainParameter. The two numbers come from different numberings and
    // must not be exchanged.
    constexpr Row alsoPlayer(int parameter) const noexcept
    {
        Row row = *this;
        row.player = parameter;
        return row;
    }
    // Only marks the row; the default is not converted, so referenceLevel still carries 0.5 with
    // the mark set.
    constexpr Row inDecibels() const noexcept
    {
        Row row = *this;
        row.decibels = true;
        return row;
    }
};

// Gives a bare row with no route, no inner number, slot 0 and no player number. A row left like
// this, as status is, can be looked up through declaration() but is bound to no unit by
// bindInner().
constexpr Row slot(Index index, const char* name, float defaultValue) noexcept
{
    // The outer braces open the Row and the inner ones its Declaration base, whose members are
    // filled by position. A change to the order of Declaration's members has to be followed here
    // and in outside.
    return { { index, name, defaultValue, false, Route::none, -1, 0, -1 } };
}

// Holds a position in the index sequence without naming it, so code that reads names must expect a
// null pointer. A placeholder can still be given a route, as secondPlaceholder is, and is then
// bound like other rows.
constexpr Row placeholder(Index index) noexcept { return slot(index, nullptr, 0.5f); }

// The stomp players take their tone knobs as the trace's treble, bass and middle; the first
// cabinet slot is also the circuit amplifier's cabinet and the amplifier player's.
// clang-format off
constexpr Declaration declarations[count] = {
    slot(status, "Status", 1.0f),
    slot(stompsStatus, "Stomps Status", 1.0f).to(R::stompsStatus, C::stompsStatus),
    slot(preEqStatus, "PreEq Status", 1.0f).to(R::preEqStatus, C::preEqStatus),
    slot(preampStatus, "Preamp Status", 1.0f).to(R::core, C::preampStatus),
    slot(tonestackStatus, "Tonestack Status", 1.0f).to(R::core, C::tonestackStatus),
    slot(powerampStatus, "Poweramp Status", 1.0f).to(R::core, C::powerampStatus),
    slot(amplifierStatus, "Amplifier Status", 1.0f).to(R::core, C::amplifierStatus),
    slot(cabinetStatus, "Cabinet Status", 1.0f).to(R::cabinetRouting),
    slot(postEqStatus, "PostEq Status", 1.0f).to(R::postEq, RigvaleEq::statusParameter),
    placeholder(firstPlaceholder),
    slot(octaverStatus, "Octaver Status", 0.0f).to(R::octaver, Dovuvazov::statusParameter),
    slot(octaverShift, "Octaver Shift", 1.0f).to(R::octaver, Dovuvazov::shiftParameter),
    slot(octaverSemitoneMode, "Octaver Semitone Mode", 1.0f).to(R::octaver, Dovuvazov::semitoneModeParameter),
    slot(octaverDryLevel, "Octaver Dry Level", 0.0f).to(R::octaver, Dovuvazov::dryParameter),
    slot(octaverWetLevel, "Octaver Wet Level", 1.0f).to(R::octaver, Dovuvazov::wetParameter),
    slot(volumePedalStatus, "Volume Pedal Status", 0.0f).to(R::volumePedal, OstrumVolumePedal::statusParameter),
    slot(volumePedalLevel, "Volume Pedal Level", 1.0f).to(R::volumePedal, OstrumVolumePedal::levelParameter),
    slot(wahStatus, "Wah1 Status", 0.0f).to(R::wah, DunlopCryBabyGCB95::statusParameter),
    slot(wahLevel, "Wah1 Level", 0.5f).to(R::wah, DunlopCryBabyGCB95::levelParameter),
    slot(wahAutoBypass, "Wah1 AutoBypass", 0.0f).to(R::wah, DunlopCryBabyGCB95::autoBypassParameter),
    slot(compressorStatus, "Compressor Status", 0.0f).to(R::compressor, SimpleCompressor::statusParameter),
    slot(compressorThreshold, "Compressor Threshold", 0.5f).to(R::compressor, SimpleCompressor::thresholdParameter),
    slot(compressorRatio, "Compressor Ratio", 1.0f).to(R::compressor, SimpleCompressor::ratioParameter),
    slot(compressorAttack, "Compressor Attack", 0.5f).to(R::compressor, SimpleCompressor::attackParameter),
    slot(compressorRelease, "Compressor Release", 0.5f).to(R::compressor, SimpleCompressor::releaseParameter),
    slot(compressorMakeupGain, "Compressor Makeup Gain", 0.5f).to(R::compressor, SimpleCompressor::makeupGainParameter),
    slot(stomp1Status, "NeuralMimeonStomp1Status", 0.0f).to(R::stompPlayer, NTP::statusParameter),
    slot(stomp1Gain, "NeuralMimeonStomp1Gain", 0.5f).to(R::stompPlayer, NTP::gainParameter),
    slot(stomp1Volume, "NeuralMimeonStomp1Volume", 0.5f).to(R::stompPlayer, NTP::volumeParameter),
    slot(stomp1Tone1, "NeuralMimeonStomp1Tone1", 0.5f).to(R::stompPlayer, NTP::tonestackTrebleParameter),
    slot(stomp1Tone2, "NeuralMimeonStomp1Tone2", 0.5f).to(R::stompPlayer, NTP::tonestackBassParameter),
    slot(stomp1Tone3, "NeuralMimeonStomp1Tone3", 0.5f).to(R::stompPlayer, NTP::tonestackMiddleParameter),
    slot(stomp2Status, "NeuralMimeonStomp2Status", 0.0f).to(R::stompPlayer, NTP::statusParameter).inSlot(1),
    slot(stomp2Gain, "NeuralMimeonStomp2Gain", 0.5f).to(R::stompPlayer, NTP::gainParameter).inSlot(1),
    slot(stomp2Volume, "NeuralMimeonStomp2Volume", 0.5f).to(R::stompPlayer, NTP::volumeParameter).inSlot(1),
    slot(stomp2Tone1, "NeuralMimeonStomp2Tone1", 0.5f).to(R::stompPlayer, NTP::tonestackTrebleParameter).inSlot(1),
    slot(stomp2Tone2, "NeuralMimeonStomp2Tone2", 0.5f).to(R::stompPlayer, NTP::tonestackBassParameter).inSlot(1),
    slot(stomp2Tone3, "NeuralMimeonStomp2Tone3", 0.5f).to(R::stompPlayer, NTP::tonestackMiddleParameter).inSlot(1),
    slot(stomp3Status, "NeuralMimeonStomp3Status", 0.0f).to(R::stompPlayer, NTP::statusParameter).inSlot(2),
    slot(stomp3Gain, "NeuralMimeonStomp3Gain", 0.5f).to(R::stompPlayer, NTP::gainParameter).inSlot(2),
    slot(stomp3Volume, "NeuralMimeonStomp3Volume", 0.5f).to(R::stompPlayer, NTP::volumeParameter).inSlot(2),
    slot(stomp3Tone1, "NeuralMimeonStomp3Tone1", 0.5f).to(R::stompPlayer, NTP::tonestackTrebleParameter).inSlot(2),
    slot(stomp3Tone2, "NeuralMimeonStomp3Tone2", 0.5f).to(R::stompPlayer, NTP::tonestackBassParameter).inSlot(2),
    slot(stomp3Tone3, "NeuralMimeonStomp3Tone3", 0.5f).to(R::stompPlayer, NTP::tonestackMiddleParameter).inSlot(2),
    slot(od1Status, "Od1 Status", 0.0f).to(R::core, C::ds1Status),
    slot(od1Gain, "Od1 Gain", 0.5f).to(R::core, C::ds1Drive),
    slot(od1Tone, "Od1 Tone", 0.5f).to(R::core, C::ds1Tone),
    slot(od1Level, "Od1 Level", 0.5f).to(R::core, C::ds1Level),
    slot(od2Status, "Od2 Status", 0.0f).to(R::core, C::od808Status),
    slot(od2Gain, "Od2 Gain", 0.5f).to(R::core, C::od808Overdrive),
    slot(od2Tone, "Od2 Tone", 0.5f).to(R::core, C::od808Tone),
    slot(od2Level, "Od2 Level", 0.5f).to(R::core, C::od808Balance),
    slot(od3Status, "Od3 Status", 0.0f).to(R::core, C::bbPreampStatus),
    slot(od3Gain, "Od3 Gain", 0.5f).to(R::core, C::bbPreampGain),
    slot(od3Bass, "Od3 Bass", 0.5f).to(R::core, C::bbPreampBass),
    slot(od3Treble, "Od3 Treble", 0.5f).to(R::core, C::bbPreampTreble),
    slot(od3Level, "Od3 Level", 0.5f).to(R::core, C::bbPreampVolume),
    slot(boost1Status, "Boost1 Status", 0.0f).to(R::core, C::thirtyThreeStatus),
    slot(boost1Level, "Boost1 Level", 0.5f).to(R::core, C::thirtyThreeVolume),
    slot(od4Status, "Od4 Status", 0.0f).to(R::core, C::precisionDriveStatus),
    slot(od4Gain, "Od4 Gain", 0.5f).to(R::core, C::precisionDriveDrive),
    slot(od4Bright, "Od4 Bright", 0.5f).to(R::core, C::precisionDriveTone),
    slot(od4Attack, "Od4 Attack", 0.5f).to(R::core, C::precisionDriveAttack),
    slot(od4Level, "Od4 Level", 0.5f).to(R::core, C::precisionDriveLevel),
    slot(dist1Status, "Dist1 Status", 0.0f).to(R::core, C::hm2Status),
    slot(dist1Gain, "Dist1 Gain", 0.5f).to(R::core, C::hm2Dist),
    slot(dist1Low, "Dist1 Low", 0.5f).to(R::core, C::hm2Low),
    slot(dist1High, "Dist1 High", 0.5f).to(R::core, C::hm2High),
    slot(dist1Level, "Dist1 Level", 0.5f).to(R::core, C::hm2Level),
    slot(boost2Status, "Boost2 Status", 0.0f).to(R::core, C::sixBandStatus),
    slot(boost2Band1Level, "Boost2 Band1 Level", 0.5f).to(R::core, C::sixBandGain100),
    slot(boost2Band2Level, "Boost2 Band2 Level", 0.5f).to(R::core, C::sixBandGain200),
    slot(boost2Band3Level, "Boost2 Band3 Level", 0.5f).to(R::core, C::sixBandGain400),
    slot(boost2Band4Level, "Boost2 Band4 Level", 0.5f).to(R::core, C::sixBandGain800),
    slot(boost2Band5Level, "Boost2 Band5 Level", 0.5f).to(R::core, C::sixBandGain1600),
    slot(boost2Band6Level, "Boost2 Band6 Level", 0.5f).to(R::core, C::sixBandGain3200),
    slot(preEqHpFreq, "Pre Eq Hp Freq", 0.0f).to(R::core, C::preEqHighPassFrequency),
    slot(preEqLsFreq, "Pre Eq Ls Freq", 0.5f).to(R::core, C::preEqLowShelfFrequency),
    slot(preEqLsGain, "Pre Eq Ls Gain", 0.5f).to(R::core, C::preEqLowShelfGain),
    slot(preEqP1Freq, "Pre Eq P1 Freq", 0.5f).to(R::core, C::preEqPeak1Frequency),
    slot(preEqP1Gain, "Pre Eq P1 Gain", 0.5f).to(R::core, C::preEqPeak1Gain),
    slot(preEqP1Q, "Pre Eq P1 Q", 0.5f).to(R::core, C::preEqPeak1Q),
    slot(preEqP2Freq, "Pre Eq P2 Freq", 0.5f).to(R::core, C::preEqPeak2Frequency),
    slot(preEqP2Gain, "Pre Eq P2 Gain", 0.5f).to(R::core, C::preEqPeak2Gain),
    slot(preEqP2Q, "Pre Eq P2 Q", 0.5f).to(R::core, C::preEqPeak2Q),
    slot(preEqHsFreq, "Pre Eq Hs Freq", 0.5f).to(R::core, C::preEqHighShelfFrequency),
    slot(preEqHsGain, "Pre Eq Hs Gain", 0.5f).to(R::core, C::preEqHighShelfGain),
    slot(preEqLpFreq, "Pre Eq Lp Freq", 1.0f).to(R::core, C::preEqLowPassFrequency),
    slot(preEqLevel, "Pre Eq Level", 0.5f).to(R::core, C::preEqLevel),
    slot(preampGain, "Preamp Gain", 0.5f).to(R::coreAndAmpPlayer, C::preampGain).alsoPlayer(NTP::gainParameter),
    slot(preampBass, "Preamp Bass", 0.5f).to(R::coreAndAmpPlayer, C::tonestackBass).alsoPlayer(NTP::tonestackBassParameter),
    slot(preampMids, "Preamp Mids", 0.5f).to(R::coreAndAmpPlayer, C::tonestackMiddle).alsoPlayer(NTP::tonestackMiddleParameter),
    slot(preampTreble, "Preamp Treble", 0.5f).to(R::coreAndAmpPlayer, C::tonestackTreble).alsoPlayer(NTP::tonestackTrebleParameter),
    slot(preampVolume, "Preamp Volume", 0.5f).to(R::coreAndAmpPlayer, C::tonestackVolume).alsoPlayer(NTP::volumeParameter),
    placeholder(secondPlaceholder).to(R::core, C::tonestackLevel),
    slot(powerampResonance, "Poweramp Resonance", 0.5f).to(R::coreAndAmpPlayer, C::powerAmpResonance).alsoPlayer(NTP::powerampResonanceParameter),
    slot(powerampPresence, "Poweramp Presence", 0.5f).to(R::coreAndAmpPlayer, C::powerAmpPresence).alsoPlayer(NTP::powerampPresenceParameter),
    slot(powerampBias, "Poweramp Bias", 0.5f).to(R::core, C::powerAmpBias),
    slot(powerampSag, "Poweramp Sag", 0.0f).to(R::core, C::powerAmpSag),
    slot(powerampLevel, "Poweramp Level", 0.5f).to(R::coreAndAmpPlayer, C::powerAmpLevel).alsoPlayer(NTP::powerampLevelParameter),
    slot(directDryLevel, "Direct Dry Level", 0.0f).to(R::core, C::directDryLevel),
    slot(ampStatus, "AmpStatus", 1.0f).to(R::ampRouting),
    slot(cabMicX, "Cab Mic X Position", 0.5f).to(R::micX).alsoPlayer(NTP::cabMicXPositionParameter),
    slot(cabMicY, "Cab Mic Y Position", 0.5f).to(R::micY).alsoPlayer(NTP::cabMicYPositionParameter),
    slot(cabMicZ, "Cab Mic Z Position", 0.0f).to(R::micZ).alsoPlayer(NTP::cabMicZPositionParameter),
    slot(cabMicAngle, "Cab Mic Angle", 0.0f).to(R::micAngle).alsoPlayer(NTP::cabMicAngleParameter),
    slot(cabResonance, "Cab Resonance", 0.0f).to(R::resonance).alsoPlayer(NTP::cabResonanceParameter),
    slot(cabHpf, "Cab HPF", 0.0f).to(R::highPass).alsoPlayer(NTP::cabHPFFrequencyParameter),
    slot(cabLpf, "Cab LPF", 1.0f).to(R::lowPass).alsoPlayer(NTP::cabLPFFrequencyParameter),
    slot(cabLevel, "CabLevel", 0.5f).to(R::neuralLevel),
    slot(cabPhase, "CabPhase", 0.0f).to(R::neuralPhase),
    slot(cabStatus, "CabStatus", 1.0f).to(R::neuralSlotEnabled),
    slot(cab2MicX, "Cab2MicXPosition", 0.5f).to(R::micX).inSlot(1),
    slot(cab2MicY, "Cab2MicYPosition", 0.5f).to(R::micY).inSlot(1),
    slot(cab2MicZ, "Cab2MicZPosition", 0.0f).to(R::micZ).inSlot(1),
    slot(cab2MicAngle, "Cab2MicAngle", 0.0f).to(R::micAngle).inSlot(1),
    slot(cab2Resonance, "Cab2Resonance", 0.0f).to(R::resonance).inSlot(1),
    slot(cab2Hpf, "Cab2HPFFrequency", 0.0f).to(R::highPass).inSlot(1),
    slot(cab2Lpf, "Cab2LPFFrequency", 1.0f).to(R::lowPass).inSlot(1),
    slot(cab2Level, "Cab2Level", 0.5f).to(R::neuralLevel).inSlot(1),
    slot(cab2Phase, "Cab2Phase", 0.0f).to(R::neuralPhase).inSlot(1),
    slot(cab2Status, "Cab2Status", 1.0f).to(R::neuralSlotEnabled).inSlot(1),
    slot(cabsBalance, "CabsBalance", 0.5f).to(R::neuralBalance),
    slot(postEqHpFreq, "Post Eq Hp Freq", 0.0f).to(R::postEq, RigvaleEq::highPassFrequencyParameter),
    slot(postEqLsFreq, "Post Eq Ls Freq", 0.5f).to(R::postEq, RigvaleEq::lowShelfFrequencyParameter),
    slot(postEqLsGain, "Post Eq Ls Gain", 0.5f).to(R::postEq, RigvaleEq::lowShelfGainParameter),
    slot(postEqP1Freq, "Post Eq P1 Freq", 0.5f).to(R::postEq, RigvaleEq::peak1FrequencyParameter),
    slot(postEqP1Gain, "Post Eq P1 Gain", 0.5f).to(R::postEq, RigvaleEq::peak1GainParameter),
    slot(postEqP1Q, "Post Eq P1 Q", 0.5f).to(R::postEq, RigvaleEq::peak1QParameter),
    slot(postEqP2Freq, "Post Eq P2 Freq", 0.5f).to(R::postEq, RigvaleEq::peak2FrequencyParameter),
    slot(postEqP2Gain, "Post Eq P2 Gain", 0.5f).to(R::postEq, RigvaleEq::peak2GainParameter),
    slot(postEqP2Q, "Post Eq P2 Q", 0.5f).to(R::postEq, RigvaleEq::peak2QParameter),
    slot(postEqHsFreq, "Post Eq Hs Freq", 0.5f).to(R::postEq, RigvaleEq::highShelfFrequencyParameter),
    slot(postEqHsGain, "Post Eq Hs Gain", 0.5f).to(R::postEq, RigvaleEq::highShelfGainParameter),
    slot(postEqLpFreq, "Post Eq Lp Freq", 1.0f).to(R::postEq, RigvaleEq::lowPassFrequencyParameter),
    slot(postEqLevel, "Post Eq Level", 0.5f).to(R::postEq, RigvaleEq::levelParameter),
    slot(regionStart, "Matching Region Start", 0.0f).to(R::regionStart),
    slot(regionEnd, "Matching Region End", 1.0f).to(R::regionEnd),
    slot(referenceLevel, "Reference Level", 0.5f).to(R::referenceLevel).inDecibels(),
    slot(directInputLevel, "Direct Input Level", 0.5f).to(R::directInputLevel),
    slot(directOutputLevel, "Direct Output Level", 0.5f).to(R::directOutputLevel).inDecibels(),
    slot(noiseGateThreshold, "NoiseGateThreshold", 0.0f).to(R::gateThreshold, NTP::gateThresholdParameter),
};
// clang-format on

constexpr bool everyRowAtItsIndex() noexcept
{
    // Stops at the first row out of place. If the rows for indices 3 and 4 were exchanged, i = 3
    // would find index 4 and the result would be false. A row dropped from the middle shows up the
    // same way, because the next one moves into its place.
    for (int i = 0; i < count; ++i)
        if (declarations[i].index != i)
            return false;
    return true;
}
// Protects the lookup in declaration(), which uses the index as a subscript without searching.
// Only positions are compared: a row with a wrong name, default, route or inner number still
// passes.
static_assert(everyRowAtItsIndex(), "one row per slot, in index order");

// The answer for an index beyond the table, so that declaration() can return a reference in every
// case. Its index of -1 tells it apart from the table's rows; the null name does not, since
// placeholders have one too.
constexpr Declaration outside{ -1, nullptr, 0.5f, false, Route::none, -1, 0, -1 };

/** Whether a route sends its change to the cores (its inner parameter is theirs). */
constexpr bool reachesCores(Route r) noexcept
{
    // stompsStatus and preEqStatus have routes of their own, yet their rows carry numbers from C,
    // the cores' numbering. Testing for Route::core alone would leave the cores without these two
    // switches and without the eight knobs they share with the amplifier player.
    return r == Route::core || r == Route::coreAndAmpPlayer || r == Route::stompsStatus || r == Route::preEqStatus;
}

/** The inner parameter of the row for the unit, or -1 when the row does not reach it. */
int innerOf(const Declaration& d, Inner inner, int slotIndex) noexcept
{
    // An inner number does not say which unit it belongs to, so most cases test the route before
    // returning it. A route that no case tests gives no binding even when its row has a number, as
    // with gateThreshold.
    switch (inner)
    {
        case Inner::octavers: return d.route == Route::octaver ? d.inner : -1;
        case Inner::volumePedals: return d.route == Route::volumePedal ? d.inner : -1;
        case Inner::wahs: return d.route == Route::wah ? d.inner : -1;
        case Inner::compressors: return d.route == Route::compressor ? d.inner : -1;
        // The three stomp players use the same parameter numbers, so the slot has to separate
        // them. Without this test one player would have stomp1Gain, stomp2Gain and stomp3Gain all
        // bound to its single NTP::gainParameter. The other cases ignore slotIndex.
        case Inner::stompPlayer: return d.route == Route::stompPlayer && d.slot == slotIndex ? d.inner : -1;
        // A coreAndAmpPlayer row answers here with its inner number and in the next case with its
        // player number, so one index can drive both units.
        case Inner::cores: return reachesCores(d.route) ? d.inner : -1;
        // The route needs no test, because the player column stays at -1 unless alsoPlayer filled
        // it. Fifteen rows have it: the eight coreAndAmpPlayer knobs and seven of the first
        // cabinet slot, cabMicX to cabLpf. The second cabinet slot has none, so its knobs do not
        // reach this player.
        case Inner::ampPlayer: return d.player;
        case Inner::postEqs: return d.route == Route::postEq ? d.inner : -1;
    }
    // Reached only for an Inner value that no case lists; such a unit gets no bindings.
    return -1;
}

} // namespace

// Both ends are tested because the index is signed: declaration(-1) and declaration(count) each
// give outside. The reference points to constant static data and may be kept by the caller.
const Declaration& declaration(int index) noexcept { return index >= 0 && index < count ? declarations[index] : outside; }

// Keeps no state of its own, so each call covers just the unit it names. For stompPlayer, slot 1
// binds the six rows from stomp2Status to stomp2Tone3; a slot other than 0, 1 or 2 matches no row
// and binds nothing. For other units slotIndex has no effect.
void bindInner(ParameterBinder& binder, Inner inner, int slotIndex)
{
    // The test accepts 0, which can be a real inner number; only negative targets mean that the
    // row does not reach the unit. The binder gets the chain's index first and the unit's own
    // number second.
    for (const Declaration& d : declarations)
        if (const int target = innerOf(d, inner, slotIndex); target >= 0)
            binder.bind(d.index, target);
}

} // namespace Ostrum::ChainParameters
