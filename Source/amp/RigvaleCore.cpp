/*
 * Runs a mono chain of stomps, equaliser and amplifier and mixes a dry copy of the input back in
 * at the end. A parameter arrives by core index and goes through the table of targets, either
 * straight to its parts or into the settings record, which applySettings turns into the fields the
 * block code reads. A block passes processStomps, the equaliser, the path in ampPath and mixDry;
 * processMonoPair takes two cores through these steps together. After a rate change the models are
 * warmed up on silence, at once or when the block size arrives.
 */
#include "Source/amp/RigvaleCore.h"

#include "Source/amp/PreampChain.h"
#include "Source/amp/RigvalePreampModels.h"
#include "Source/amp/generated/RigvaleCoreGainTable.h"
#include "Source/effects/AddWithGain.h"
#include "Source/effects/BossDS1Lite.h"
#include "Source/effects/BossHM2Lite.h"
#include "Source/effects/Fortin33.h"
#include "Source/effects/HorizonDevicesPrecisionDriveLite.h"
#include "Source/effects/MXRM109.h"
#include "Source/effects/MaxonOD808Lite.h"
#include "Source/effects/XoticBBPreampLite.h"
#include "framework/dsp/BufferUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Ostrum
{

namespace
{
namespace C = RigvaleCoreParameters;

// Where each core parameter goes: its part, the stomp slot (for a stomp) and the part's own
// parameter index.
enum class Part
{
    // Accepted without effect: parameterChanged leaves at once for these rows.
    none,
    stompsSwitch, // the group status of all seven stomps
    stomp,
    preEq,
    amplifierSwitch, // the amplifier path, or the bypass copy
    preampGain,      // every preamplifier
    tonestack,       // all three tonestacks
    powerAmp,        // every power amplifier
    dryLevel
};

// One row of the routing table. The index repeats the row's own position so that the compiler can
// check the order, and stomp has a meaning for Part::stomp alone; the other rows carry 0 there.
struct Target
{
    int index;
    Part part;
    int stomp;
    int local;
};

constexpr Target nothing(int index) { return { index, Part::none, 0, 0 }; }
constexpr Target on(int index, Part part, int local = 0) { return { index, part, 0, local }; }
constexpr Target stomp(int index, int slot, int local) { return { index, Part::stomp, slot, local }; }

// clang-format off
constexpr Target targets[C::count] = {
    nothing(C::status),
    on(C::stompsStatus, Part::stompsSwitch),
    on(C::preEqStatus, Part::preEq, RigvaleEq::statusParameter),
    nothing(C::preampStatus),
    nothing(C::tonestackStatus),
    nothing(C::powerampStatus),
    on(C::amplifierStatus, Part::amplifierSwitch),
    stomp(C::ds1Status, RigvaleCore::ds1Stomp, BossDS1Lite::statusParameter),
    stomp(C::ds1Drive, RigvaleCore::ds1Stomp, BossDS1Lite::driveParameter),
    stomp(C::ds1Tone, RigvaleCore::ds1Stomp, BossDS1Lite::toneParameter),
    stomp(C::ds1Level, RigvaleCore::ds1Stomp, BossDS1Lite::levelParameter),
    stomp(C::od808Status, RigvaleCore::od808Stomp, MaxonOD808Lite::statusParameter),
    stomp(C::od808Overdrive, RigvaleCore::od808Stomp, MaxonOD808Lite::overdriveParameter),
    stomp(C::od808Tone, RigvaleCore::od808Stomp, MaxonOD808Lite::toneParameter),
    stomp(C::od808Balance, RigvaleCore::od808Stomp, MaxonOD808Lite::balanceParameter),
    stomp(C::bbPreampStatus, RigvaleCore::bbPreampStomp, XoticBBPreampLite::statusParameter),
    stomp(C::bbPreampGain, RigvaleCore::bbPreampStomp, XoticBBPreampLite::gainParameter),
    stomp(C::bbPreampBass, RigvaleCore::bbPreampStomp, XoticBBPreampLite::bassParameter),
    stomp(C::bbPreampTreble, RigvaleCore::bbPreampStomp, XoticBBPreampLite::trebleParameter),
    stomp(C::bbPreampVolume, RigvaleCore::bbPreampStomp, XoticBBPreampLite::volumeParameter),
    stomp(C::thirtyThreeStatus, RigvaleCore::thirtyThreeStomp, Fortin33::statusParameter),
    stomp(C::thirtyThreeVolume, RigvaleCore::thirtyThreeStomp, Fortin33::volumeParameter),
    stomp(C::precisionDriveStatus, RigvaleCore::precisionDriveStomp, HorizonDevicesPrecisionDriveLite::statusParameter),
    stomp(C::precisionDriveDrive, RigvaleCore::precisionDriveStomp, HorizonDevicesPrecisionDriveLite::driveParameter),
    stomp(C::precisionDriveTone, RigvaleCore::precisionDriveStomp, HorizonDevicesPrecisionDriveLite::toneParameter),
    stomp(C::precisionDriveAttack, RigvaleCore::precisionDriveStomp, HorizonDevicesPrecisionDriveLite::attackParameter),
    stomp(C::precisionDriveLevel, RigvaleCore::precisionDriveStomp, HorizonDevicesPrecisionDriveLite::levelParameter),
    stomp(C::hm2Status, RigvaleCore::hm2Stomp, BossHM2Lite::statusParameter),
    stomp(C::hm2Dist, RigvaleCore::hm2Stomp, BossHM2Lite::distParameter),
    stomp(C::hm2Low, RigvaleCore::hm2Stomp, BossHM2Lite::lowParameter),
    stomp(C::hm2High, RigvaleCore::hm2Stomp, BossHM2Lite::highParameter),
    stomp(C::hm2Level, RigvaleCore::hm2Stomp, BossHM2Lite::levelParameter),
    stomp(C::sixBandStatus, RigvaleCore::sixBandStomp, MXRM109::statusParameter),
    stomp(C::sixBandGain100, RigvaleCore::sixBandStomp, MXRM109::firstBandParameter),
    stomp(C::sixBandGain200, RigvaleCore::sixBandStomp, MXRM109::firstBandParameter + 1),
    stomp(C::sixBandGain400, RigvaleCore::sixBandStomp, MXRM109::firstBandParameter + 2),
    stomp(C::sixBandGain800, RigvaleCore::sixBandStomp, MXRM109::firstBandParameter + 3),
    stomp(C::sixBandGain1600, RigvaleCore::sixBandStomp, MXRM109::firstBandParameter + 4),
    stomp(C::sixBandGain3200, RigvaleCore::sixBandStomp, MXRM109::firstBandParameter + 5),
    on(C::preEqHighPassFrequency, Part::preEq, RigvaleEq::highPassFrequencyParameter),
    on(C::preEqLowShelfFrequency, Part::preEq, RigvaleEq::lowShelfFrequencyParameter),
    on(C::preEqLowShelfGain, Part::preEq, RigvaleEq::lowShelfGainParameter),
    on(C::preEqPeak1Frequency, Part::preEq, RigvaleEq::peak1FrequencyParameter),
    on(C::preEqPeak1Gain, Part::preEq, RigvaleEq::peak1GainParameter),
    on(C::preEqPeak1Q, Part::preEq, RigvaleEq::peak1QParameter),
    on(C::preEqPeak2Frequency, Part::preEq, RigvaleEq::peak2FrequencyParameter),
    on(C::preEqPeak2Gain, Part::preEq, RigvaleEq::peak2GainParameter),
    on(C::preEqPeak2Q, Part::preEq, RigvaleEq::peak2QParameter),
    on(C::preEqHighShelfFrequency, Part::preEq, RigvaleEq::highShelfFrequencyParameter),
    on(C::preEqHighShelfGain, Part::preEq, RigvaleEq::highShelfGainParameter),
    on(C::preEqLowPassFrequency, Part::preEq, RigvaleEq::lowPassFrequencyParameter),
    on(C::preEqLevel, Part::preEq, RigvaleEq::levelParameter),
    on(C::preampGain, Part::preampGain, 0),
    on(C::tonestackBass, Part::tonestack, 0),
    on(C::tonestackMiddle, Part::tonestack, 1),
    on(C::tonestackTreble, Part::tonestack, 2),
    on(C::tonestackVolume, Part::tonestack, 3),
    on(C::tonestackLevel, Part::tonestack, 4),
    on(C::powerAmpResonance, Part::powerAmp, 0),
    on(C::powerAmpPresence, Part::powerAmp, 1),
    on(C::powerAmpBias, Part::powerAmp, 2),
    on(C::powerAmpSag, Part::powerAmp, 3),
    on(C::powerAmpLevel, Part::powerAmp, 4),
    on(C::directDryLevel, Part::dryLevel),
};
// clang-format on

constexpr bool everyTargetAtItsIndex()
{
    // A forgotten row is caught as well as a swapped one: the array's last rows would then be
    // filled with zeros, and index 0 does not match their position.
    for (int i = 0; i < C::count; ++i)
        if (targets[i].index != i)
            return false;
    return true;
}
static_assert(everyTargetAtItsIndex(), "one row per core parameter, in index order");

// The SVT preamplifier's own middle control follows the tonestacks' middle.
constexpr int svtMiddleParameter = 1;

// Types 0 to 4, 6 and 7 share the FMV filter as circuit variants, type 5 has the PV filter and
// type 8 the Baxandall. The variant binders filled in the constructor have to agree with this
// table.
constexpr int slotOfType[RigvaleCore::tonestackTypeCount] = {
    RigvaleCore::fmvSlot, RigvaleCore::fmvSlot, RigvaleCore::fmvSlot, RigvaleCore::fmvSlot,       RigvaleCore::fmvSlot,
    RigvaleCore::pvSlot,  RigvaleCore::fmvSlot, RigvaleCore::fmvSlot, RigvaleCore::baxandallSlot,
};

// The dry buffer's size at construction; it grows with the block size.
constexpr int initialDryLength = 512;

// The gain and the trim are applied as in-place products over the block.
constexpr double trimScale = 0.2;
// trimScale goes with the gain table entry ahead of the power amplifier, outputScale follows it: a
// power amplifier output of 40 leaves amplify as 1.
constexpr double outputScale = 0.025;
} // namespace

// The constructor calls the first factory once for each preamplifier index and the second for the
// power amplifier, so a core can be built on other models by passing another pair.
RigvaleCoreModels RigvaleCore::standardModels() noexcept
{
    return { makeRigvalePreampModel,
             [](float rate) -> std::unique_ptr<RigvalePowerampModel> { return std::make_unique<DefaultPoweramp>(rate); } };
}

RigvaleCore::RigvaleCore(float rate, const RigvaleCoreModels& models)
    : Unit(String::fromUTF8("Rigvale Core"), parameterCount, 1, 1, rate)
    , preEq(String::fromUTF8("Rigvale Eq"), 44100.0f)
    , stomps(stompCount)
    , preamps(preampCount)
    , tonestacks(tonestackSlotCount)
    , powerAmps(powerAmpCount)
    , dryBuffer(initialDryLength)
{
    stomps.set(od808Stomp, new MaxonOD808Lite(String::fromUTF8("OD808"), rate));
    stomps.set(bbPreampStomp, new XoticBBPreampLite(String::fromUTF8("BB Preamp"), rate));
    stomps.set(ds1Stomp, new BossDS1Lite(String::fromUTF8("DS-1"), rate));
    stomps.set(thirtyThreeStomp, new Fortin33(String::fromUTF8("33"), rate));
    stomps.set(precisionDriveStomp, new HorizonDevicesPrecisionDriveLite(String::fromUTF8("Precision Drive"), rate));
    stomps.set(hm2Stomp, new BossHM2Lite(String::fromUTF8("HM2"), rate));
    stomps.set(sixBandStomp, new MXRM109(String::fromUTF8("MXR6Bands"), rate));

    // Each index from 0 to 10 is built once, with 3 ahead of 1 and 2. The slot is the index
    // itself, so the order of building does not change where a model is found.
    for (int index : { 0, 3, 1, 2, 4, 5, 6, 7, 8, 9, 10 })
        preamps.set(index, models.preamp(index, rate).release());

    auto fmvFilter = std::make_unique<FMVTonestack>(rate);
    auto baxandallFilter = std::make_unique<BaxandallTonestack>(rate);
    // Taken before the filters move into their smoothers, since std::move leaves the unique_ptrs
    // empty. selectTonestack needs these pointers to change the circuit of a filter that otherwise
    // is reached through its smoother.
    fmv = fmvFilter.get();
    baxandall = baxandallFilter.get();
    tonestacks.set(fmvSlot, new TonestackSmoother(std::move(fmvFilter), 0.001f, 0.01f));
    tonestacks.set(pvSlot, new TonestackSmoother(std::make_unique<PVTonestack>(rate), 0.001f, 0.01f));
    tonestacks.set(baxandallSlot, new TonestackSmoother(std::move(baxandallFilter), 0.001f, 0.01f));

    powerAmps.set(0, models.powerAmp(rate).release());

    // Type 5 is left out because the PV filter has no variants to choose from; type 8 is bound to
    // variant 0 of the Baxandall filter. selectTonestack asks a binder just for the types bound
    // here.
    for (int type : { 0, 1, 2, 3, 4, 6, 7 })
        fmvVariantBinder.bind(type, type);
    baxandallVariantBinder.bind(8, 0);

    declareParameter(directDryLevelParameter, String::fromUTF8("Direct Dry Level"), 0.0f, ParameterRange());
}

RigvaleCore::~RigvaleCore() = default;

// The row is a preamplifier index and the column a tonestack type, as in amplify. Neither is
// checked, so the caller has to stay in range.
double RigvaleCore::gainTableEntry(int preamp, int column) noexcept { return generated::rigvaleCoreGainTable[preamp][column]; }

int RigvaleCore::tonestackSlotOf(int type) noexcept { return slotOfType[type]; }

int RigvaleCore::warmUpLength(float rate) noexcept
{
    // 100 ms rounded up to whole samples: 4800 at 48000 Hz, 4410 at 44100 Hz.
    const float samples = std::ceil(rate * 100.0f / 1000.0f);
    // Written as a negated comparison so that NaN ends here too. 2147483648 is 2^31, the first
    // value an int cannot hold, and converting it would be undefined.
    if (!(samples > 0.0f) || samples >= 2147483648.0f)
        return 0;
    return (int)samples;
}

void RigvaleCore::parameterChanged(int index, float value)
{
    // The index selects a row of targets directly, so anything outside the table has to stop here.
    if (index < 0 || index >= parameterCount)
        return;
    const Target& t = targets[index];
    switch (t.part)
    {
        case Part::none: break;
        case Part::stompsSwitch:
            // From 0.5 up the group is on. This is apart from the stomps' own status parameters,
            // which take the Part::stomp route.
            for (int s = 0; s < stompCount; ++s)
                stomps[s]->setGroupStatus(value >= 0.5f ? UnitStatus::On : UnitStatus::Bypassed, true);
            break;
        case Part::stomp: stomps[t.stomp]->setParameter(t.local, value); break;
        case Part::preEq: preEq.setParameter(t.local, value); break;
        // Goes into the settings record rather than into ampPath, so that the path changes when
        // applySettings takes the record and not in the middle of a block.
        case Part::amplifierSwitch: write(&RigvaleCoreSettings::amplifierOn, value >= 0.5f); break;
        case Part::preampGain:
            // The unselected preamplifiers get the value too, so that setPreampIndex can switch to
            // one without having to hand over the gain.
            for (int p = 0; p < preampCount; ++p)
                preamps[p]->setParameter(t.local, value);
            break;
        case Part::tonestack:
            for (int slot = 0; slot < tonestackSlotCount; ++slot)
                tonestacks[slot]->setParameter(t.local, value);
            if (index == C::tonestackMiddle)
                preamps[svtPreamp]->setParameter(svtMiddleParameter, value);
            break;
        case Part::powerAmp:
            for (int p = 0; p < powerAmpCount; ++p)
                powerAmps[p]->setParameter(t.local, value);
            break;
        // The control's 0..1 becomes a gain of 0..4, so 0.25 mixes the input in at its own level.
        // At exactly 0 the dry path is skipped altogether.
        case Part::dryLevel: write(&RigvaleCoreSettings::dryGain, (double)(value * 4.0f)); break;
    }
}

void RigvaleCore::setPreampIndex(int index)
{
    // An index out of range leaves the earlier choice in place. amplify uses the stored value as
    // an array index without checking it again, and the two setters below guard theirs for the
    // same reason.
    if (index >= 0 && index < preampCount)
        write(&RigvaleCoreSettings::preampIndex, index);
}

void RigvaleCore::setTonestackType(int type)
{
    if (type >= 0 && type < tonestackTypeCount)
        write(&RigvaleCoreSettings::tonestackType, type);
}

void RigvaleCore::setPowerAmpIndex(int index)
{
    if (index >= 0 && index < powerAmpCount)
        write(&RigvaleCoreSettings::powerAmpIndex, index);
}

void RigvaleCore::applySettings(const RigvaleCoreSettings& s) noexcept
{
    dryGain = s.dryGain;
    // The switch becomes a member function pointer, so the block code calls one path without
    // testing the setting, and processMonoPair can compare the paths of two cores.
    ampPath = s.amplifierOn ? &RigvaleCore::amplify : &RigvaleCore::passThrough;
    preampIndex = s.preampIndex;
    powerAmpIndex = s.powerAmpIndex;
    // gainColumn doubles as the record of the type last selected, so the filters are touched when
    // the type really changes and not with each new record.
    if (s.tonestackType != gainColumn)
        selectTonestack(s.tonestackType);
}

void RigvaleCore::selectTonestack(int type) noexcept
{
    const int slot = slotOfType[type];
    // The shared filter takes on the circuit of the type before its slot becomes current. The PV
    // slot matches neither branch, as it has a single circuit.
    if (slot == fmvSlot)
        fmv->setCircuitVariant(fmvVariantBinder.target(type));
    else if (slot == baxandallSlot)
        baxandall->setCircuitVariant(baxandallVariantBinder.target(type));
    tonestackSlot = slot;
    // Kept apart from the slot because types that share a filter still have their own gain: types
    // 0 and 6 both run in the FMV slot but read columns 0 and 6.
    gainColumn = type;
}

void RigvaleCore::monoKernel(const double* in, double* out, int n) noexcept
{
    // Blocks come in at most the block size, which the dry buffer holds; a longer one (before the
    // first block size) goes through in slices of the buffer.
    const int slice = dryBuffer.getAllocatedSize();
    // With a buffer of 512, a block of 1200 goes through as 512, 512 and 176. The loop needs a
    // slice above 0 to end, which the buffer's size at construction gives it.
    for (int done = 0; done < n; done += slice)
        processSlice(in + done, out + done, std::min(slice, n - done));
}

bool RigvaleCore::processMonoPair(PairedMonoProcessor& partner, const double* inL, double* outL, const double* inR, double* outR,
                                  int n) noexcept
{
    // What processMono does for each core, step by step: the unit base begins the block and
    // would run the status-On operation (the kit's, which takes the record, then monoKernel);
    // monoKernel slices by the dry buffer. Only the order between the two cores differs, and no
    // step of one core reads the other's state.
    auto& right = static_cast<RigvaleCore&>(partner);
    // The paired steps below do not slice, so a block that either dry buffer cannot hold is turned
    // down before any state has moved.
    if (n > dryBuffer.getAllocatedSize() || n > right.dryBuffer.getAllocatedSize())
        return false;
    if (!beginWholeMonoBlockOn(n) || !right.beginWholeMonoBlockOn(n))
        return false;
    // Done before the test for an empty block, so that a block of no samples still takes over new
    // settings.
    refreshSettings();
    right.refreshSettings();
    if (n <= 0)
        return true;
    processStomps(inL, outL, n);
    right.processStomps(inR, outR, n);
    // When the equalisers do not run as a pair, each processes its own channel, with the left one
    // first.
    if (!preEq.processMonoPair(right.preEq, outL, outL, outR, outR, n))
    {
        preEq.processMono(outL, outL, n);
        right.preEq.processMono(outR, outR, n);
    }
    // The amplifiers need the same selection to run in step. If they differ, for instance with one
    // core bypassed, each core follows its own path on its own channel.
    if (sharesAmplifierWith(right))
        amplifyPair(right, outL, outR, n);
    else
    {
        (this->*ampPath)(outL, n);
        (right.*right.ampPath)(outR, n);
    }
    mixDry(outL, n);
    right.mixDry(outR, n);
    return true;
}

void RigvaleCore::processSlice(const double* in, double* out, int n) noexcept
{
    processFront(in, out, n);
    (this->*ampPath)(out, n);
    // Has to follow in the same slice as processFront, because the next slice overwrites the dry
    // copy from the start of the buffer.
    mixDry(out, n);
}

void RigvaleCore::processFront(const double* in, double* out, int n) noexcept
{
    processStomps(in, out, n);
    preEq.processMono(out, out, n);
}

void RigvaleCore::processStomps(const double* in, double* out, int n) noexcept
{
    // At "Direct Dry Level" 0 (its default) the dry mix adds nothing, so neither the copy of the
    // input (which the in-place processing below overwrites) nor the mix is made.
    if (dryGain != 0.0)
        std::memcpy(dryBuffer.getChannel(0), in, (size_t)n * sizeof(double));
    // The first stomp carries the signal from in to out and the others work in place on out. The
    // slot numbers therefore set the order of the pedals, not the order in which the constructor
    // fills the slots.
    stomps[0]->processMono(in, out, n);
    for (int s = 1; s < stompCount; ++s)
        stomps[s]->processMono(out, out, n);
}

void RigvaleCore::mixDry(double* out, int n) noexcept
{
    // The same test as in processStomps. dryGain must not change between the two, or this would
    // add a copy left over from an earlier block.
    if (dryGain != 0.0)
        addWithGain(dryGain, dryBuffer.getChannel(0), out, n);
}

void RigvaleCore::amplify(double* buffer, int n) noexcept
{
    RigvalePreampModel& preamp = *preamps[preampIndex];
    // The preamplifier is split in two around the tonestack, so its output stage works on the
    // signal the tone controls have already shaped.
    preamp.processStages(buffer, buffer, n);
    tonestacks[tonestackSlot]->process(buffer, buffer, n);
    preamp.processOutputStage(buffer, buffer, n);
    // The level depends on the preamplifier and the tonestack type together. With trimScale at
    // 0.2, a table entry of 5 would give a factor of 1.
    multiplyInPlace(generated::rigvaleCoreGainTable[preampIndex][gainColumn] * trimScale, buffer, n);
    powerAmps[powerAmpIndex]->process(buffer, buffer, n);
    multiplyInPlace(outputScale, buffer, n);
}

// The column is compared as well as the slot, since two FMV types share a slot but not a gain, and
// amplifyPair computes one trim for both channels. Control values are not compared; each core's
// models hold their own.
bool RigvaleCore::sharesAmplifierWith(const RigvaleCore& right) const noexcept
{
    return ampPath == &RigvaleCore::amplify && right.ampPath == &RigvaleCore::amplify && preampIndex == right.preampIndex
           && tonestackSlot == right.tonestackSlot && gainColumn == right.gainColumn && powerAmpIndex == right.powerAmpIndex;
}

// Call this after sharesAmplifierWith has returned true: this core's indices also pick the models
// of the right core, whose own selection is not looked at.
void RigvaleCore::amplifyPair(RigvaleCore& right, double* l, double* r, int n) noexcept
{
    // The steps of amplify, each for both channels before the next.
    RigvalePreampModel& preamp = *preamps[preampIndex];
    preamp.processStagesPair(*right.preamps[preampIndex], l, l, r, r, n);
    processChainElementPair(*tonestacks[tonestackSlot], *right.tonestacks[tonestackSlot], l, l, r, r, n);
    preamp.processOutputStagePair(*right.preamps[preampIndex], l, l, r, r, n);
    const double trim = generated::rigvaleCoreGainTable[preampIndex][gainColumn] * trimScale;
    multiplyInPlace(trim, l, n);
    multiplyInPlace(trim, r, n);
    powerAmps[powerAmpIndex]->processPaired(*right.powerAmps[powerAmpIndex], l, l, r, r, n);
    multiplyInPlace(outputScale, l, n);
    multiplyInPlace(outputScale, r, n);
}

// The buffer already holds the output of the equaliser, so leaving it alone is the bypass. The
// stomps, the equaliser and the dry mix are still heard, without the trim or the output scale.
void RigvaleCore::passThrough(double*, int) noexcept {}

// Visits the parts whether selected or not, so that a later switch finds a model at the right rate
// and block size. The parts have different types, which is why the callers pass generic lambdas.
template <typename F>
void RigvaleCore::forEachPart(F&& f)
{
    for (int s = 0; s < stompCount; ++s)
        f(*stomps[s]);
    for (int p = 0; p < preampCount; ++p)
        f(*preamps[p]);
    for (int slot = 0; slot < tonestackSlotCount; ++slot)
        f(*tonestacks[slot]);
    for (int p = 0; p < powerAmpCount; ++p)
        f(*powerAmps[p]);
    f(preEq);
}

void RigvaleCore::clearState() noexcept
{
    // A reset returns to the construction state, also over a warm-up still owed.
    warmUpDue.store(false, std::memory_order_relaxed);
    // The dry buffer needs no clearing, as processStomps writes the samples that mixDry then
    // reads.
    forEachPart([](auto& part) { part.reset(); });
}

void RigvaleCore::rateChanged(float, float newRate)
{
    // The parts take the new rate before the warm-up, which would otherwise settle them at the old
    // one.
    forEachPart([newRate](auto& part) { part.setSampleRate(newRate); });
    // Before a block size is known the core cannot process yet: it is being built (the owner
    // moves it to its working rate while constructing) and may well be moved to another rate
    // when prepared. Its warm-up waits for the block size, so that only the rate it is prepared
    // at is warmed; the owner gives the block size before the first block.
    if (blockSize > 0)
        warmUp();
    else
        warmUpDue.store(true, std::memory_order_relaxed);
}

void RigvaleCore::warmUp()
{
    // Every preamplifier and every valve type of the power amplifier settle on 100 ms of silence,
    // so that the channel starts at its operating points. The models are fed in slices of the
    // block size, the longest block they are prepared for.
    const int n = warmUpLength(sampleRate);
    // At 48000 Hz and a block size of 512, the 4800 samples make nine full slices and a last one
    // of 192. Without a block size the dry buffer's length serves instead.
    const int slice = std::min(n, blockSize > 0 ? blockSize : dryBuffer.getAllocatedSize());
    // Covers a rate for which warmUpLength gives 0, and keeps feed from looping on a step of 0.
    if (slice <= 0)
        return;
    // These vectors allocate memory, so the warm-up belongs with preparation and not in a block.
    // What counts is the state left in the models; the output is thrown away.
    const std::vector<double> silence((size_t)slice, 0.0);
    std::vector<double> discarded((size_t)slice, 0.0);
    auto feed = [&](auto&& process) {
        for (int done = 0; done < n; done += slice)
            process(silence.data(), discarded.data(), std::min(slice, n - done));
    };
    for (int p = 0; p < preampCount; ++p)
    {
        RigvalePreampModel& preamp = *preamps[p];
        // Both halves of the preamplifier are fed silence separately, because the tonestack that
        // stands between them in amplify is not part of the warm-up.
        feed([&](const double* in, double* out, int m) { preamp.processStages(in, out, m); });
        feed([&](const double* in, double* out, int m) { preamp.processOutputStage(in, out, m); });
    }
    for (int p = 0; p < powerAmpCount; ++p)
    {
        RigvalePowerampModel& powerAmp = *powerAmps[p];
        // The loop below steps through the valve types, so the selected one is remembered and put
        // back. Each type keeps its own coupling state, and warming the selected type alone would
        // leave the other four unsettled.
        const int tube = powerAmp.getTube();
        for (int t = 0; t < 5; ++t)
        {
            powerAmp.setTube(t);
            feed([&](const double* in, double* out, int m) { powerAmp.process(in, out, m); });
        }
        powerAmp.setTube(tube);
    }
}

void RigvaleCore::blockSizeChanged(int newSize)
{
    // The owed warm-up runs first, in the slices it would have had at its rate change.
    if (warmUpDue.exchange(false, std::memory_order_relaxed))
        warmUp();
    // The buffer grows but does not shrink: from 512, a block size of 256 leaves it as it is and
    // 1024 enlarges it.
    if (newSize > dryBuffer.getAllocatedSize())
        dryBuffer.setSize(newSize);
    forEachPart([newSize](auto& part) { part.setBlockSize(newSize); });
}

} // namespace Ostrum
