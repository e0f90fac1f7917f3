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
constexpr int stompsStatusParameter = 1;
constexpr int preEqStatusParameter = 2;
constexpr int amplifierStatusParameter = 6;
constexpr int firstStompParameter = 7;
constexpr int lastStompParameter = 38;
constexpr int firstPreEqParameter = 39;
constexpr int lastPreEqParameter = 51;
constexpr int preampGainParameter = 52;
constexpr int firstTonestackParameter = 53;
constexpr int preampMidsParameter = 54;
constexpr int lastTonestackParameter = 57;
constexpr int firstPowerAmpParameter = 58;
constexpr int lastPowerAmpParameter = 62;

// The core's stomp parameters 7 .. 38: the stomp of each index and its local parameter there
// (the Precision Drive takes its attack before its level, the HM2 its four knobs from the end of
// its list).
struct StompParameter
{
    int stomp;
    int local;
};

constexpr StompParameter stompParameters[lastStompParameter - firstStompParameter + 1] = {
    { RigvaleCore::ds1Stomp, 0 },
    { RigvaleCore::ds1Stomp, 1 },
    { RigvaleCore::ds1Stomp, 2 },
    { RigvaleCore::ds1Stomp, 3 },
    { RigvaleCore::od808Stomp, 0 },
    { RigvaleCore::od808Stomp, 1 },
    { RigvaleCore::od808Stomp, 2 },
    { RigvaleCore::od808Stomp, 3 },
    { RigvaleCore::bbPreampStomp, 0 },
    { RigvaleCore::bbPreampStomp, 1 },
    { RigvaleCore::bbPreampStomp, 2 },
    { RigvaleCore::bbPreampStomp, 3 },
    { RigvaleCore::bbPreampStomp, 4 },
    { RigvaleCore::thirtyThreeStomp, 0 },
    { RigvaleCore::thirtyThreeStomp, 1 },
    { RigvaleCore::precisionDriveStomp, 0 },
    { RigvaleCore::precisionDriveStomp, 1 },
    { RigvaleCore::precisionDriveStomp, 2 },
    { RigvaleCore::precisionDriveStomp, 4 },
    { RigvaleCore::precisionDriveStomp, 3 },
    { RigvaleCore::hm2Stomp, 0 },
    { RigvaleCore::hm2Stomp, 10 },
    { RigvaleCore::hm2Stomp, 8 },
    { RigvaleCore::hm2Stomp, 9 },
    { RigvaleCore::hm2Stomp, 7 },
    { RigvaleCore::sixBandStomp, 0 },
    { RigvaleCore::sixBandStomp, 1 },
    { RigvaleCore::sixBandStomp, 2 },
    { RigvaleCore::sixBandStomp, 3 },
    { RigvaleCore::sixBandStomp, 4 },
    { RigvaleCore::sixBandStomp, 5 },
    { RigvaleCore::sixBandStomp, 6 },
};

constexpr int slotOfType[RigvaleCore::tonestackTypeCount] = {
    RigvaleCore::fmvSlot, RigvaleCore::fmvSlot, RigvaleCore::fmvSlot, RigvaleCore::fmvSlot,       RigvaleCore::fmvSlot,
    RigvaleCore::pvSlot,  RigvaleCore::fmvSlot, RigvaleCore::fmvSlot, RigvaleCore::baxandallSlot,
};

// The dry buffer's size at construction; it grows with the block size.
constexpr int initialDryLength = 512;

// The gain and the trim are applied as in-place products over the block.
constexpr double trimScale = 0.2;
constexpr double outputScale = 0.025;
} // namespace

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

    for (int index : { 0, 3, 1, 2, 4, 5, 6, 7, 8, 9, 10 })
        preamps.set(index, models.preamp(index, rate).release());

    auto fmvFilter = std::make_unique<FMVTonestack>(rate);
    auto baxandallFilter = std::make_unique<BaxandallTonestack>(rate);
    fmv = fmvFilter.get();
    baxandall = baxandallFilter.get();
    tonestacks.set(fmvSlot, new TonestackSmoother(std::move(fmvFilter), 0.001f, 0.01f));
    tonestacks.set(pvSlot, new TonestackSmoother(std::make_unique<PVTonestack>(rate), 0.001f, 0.01f));
    tonestacks.set(baxandallSlot, new TonestackSmoother(std::move(baxandallFilter), 0.001f, 0.01f));

    powerAmps.set(0, models.powerAmp(rate).release());

    for (int index = firstStompParameter; index <= lastStompParameter; ++index)
        stompBinder.bind(index, stompParameters[index - firstStompParameter].local);
    preEqBinder.bind(preEqStatusParameter, 0);
    for (int index = firstPreEqParameter; index <= lastPreEqParameter; ++index)
        preEqBinder.bind(index, index - firstPreEqParameter + 1);
    preampBinder.bind(preampGainParameter, 0);
    for (int index = firstTonestackParameter; index <= lastTonestackParameter; ++index)
        tonestackBinder.bind(index, index - firstTonestackParameter);
    for (int index = firstPowerAmpParameter; index <= lastPowerAmpParameter; ++index)
        powerAmpBinder.bind(index, index - firstPowerAmpParameter);
    for (int type : { 0, 1, 2, 3, 4, 6, 7 })
        fmvVariantBinder.bind(type, type);
    baxandallVariantBinder.bind(8, 0);

    declareParameter(directDryLevelParameter, String::fromUTF8("Direct Dry Level"), 0.0f, ParameterRange());
}

RigvaleCore::~RigvaleCore() = default;

double RigvaleCore::gainTableEntry(int preamp, int column) noexcept { return generated::rigvaleCoreGainTable[preamp][column]; }

int RigvaleCore::tonestackSlotOf(int type) noexcept { return slotOfType[type]; }

int RigvaleCore::warmUpLength(float rate) noexcept
{
    const float samples = std::ceil(rate * 100.0f / 1000.0f);
    if (!(samples > 0.0f) || samples >= 2147483648.0f)
        return 0;
    return (int)samples;
}

void RigvaleCore::parameterChanged(int index, float value)
{
    const bool on = value >= 0.5f;
    if (index == stompsStatusParameter)
    {
        for (int s = 0; s < stompCount; ++s)
            stomps[s]->setGroupStatus(on ? UnitStatus::On : UnitStatus::Bypassed, true);
    }
    else if (index == preEqStatusParameter || (index >= firstPreEqParameter && index <= lastPreEqParameter))
        preEq.setParameter(preEqBinder.target(index), value);
    else if (index == amplifierStatusParameter)
        write(&RigvaleCoreSettings::amplifierOn, on);
    else if (index >= firstStompParameter && index <= lastStompParameter)
        stomps[stompParameters[index - firstStompParameter].stomp]->setParameter(stompBinder.target(index), value);
    else if (index == preampGainParameter)
    {
        for (int p = 0; p < preampCount; ++p)
            preamps[p]->setParameter(preampBinder.target(index), value);
    }
    else if (index >= firstTonestackParameter && index <= lastTonestackParameter)
    {
        const int knob = tonestackBinder.target(index);
        for (int slot = 0; slot < tonestackSlotCount; ++slot)
            tonestacks[slot]->setParameter(knob, value);
        if (index == preampMidsParameter)
            preamps[svtPreamp]->setParameter(1, value);
    }
    else if (index >= firstPowerAmpParameter && index <= lastPowerAmpParameter)
    {
        for (int p = 0; p < powerAmpCount; ++p)
            powerAmps[p]->setParameter(powerAmpBinder.target(index), value);
    }
    else if (index == directDryLevelParameter)
        write(&RigvaleCoreSettings::dryGain, (double)(value * 4.0f));
}

void RigvaleCore::setPreampIndex(int index)
{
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
    ampPath = s.amplifierOn ? &RigvaleCore::amplify : &RigvaleCore::passThrough;
    preampIndex = s.preampIndex;
    powerAmpIndex = s.powerAmpIndex;
    if (s.tonestackType != gainColumn)
        selectTonestack(s.tonestackType);
}

void RigvaleCore::selectTonestack(int type) noexcept
{
    const int slot = slotOfType[type];
    if (slot == fmvSlot)
        fmv->setCircuitVariant(fmvVariantBinder.target(type));
    else if (slot == baxandallSlot)
        baxandall->setCircuitVariant(baxandallVariantBinder.target(type));
    tonestackSlot = slot;
    gainColumn = type;
}

void RigvaleCore::monoKernel(const double* in, double* out, int n) noexcept
{
    // Blocks come in at most the block size, which the dry buffer holds; a longer one (before the
    // first block size) goes through in slices of the buffer.
    const int slice = dryBuffer.getAllocatedSize();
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
    if (n > dryBuffer.getAllocatedSize() || n > right.dryBuffer.getAllocatedSize())
        return false;
    if (!beginWholeMonoBlockOn(n) || !right.beginWholeMonoBlockOn(n))
        return false;
    refreshSettings();
    right.refreshSettings();
    if (n <= 0)
        return true;
    processStomps(inL, outL, n);
    right.processStomps(inR, outR, n);
    if (!preEq.processMonoPair(right.preEq, outL, outL, outR, outR, n))
    {
        preEq.processMono(outL, outL, n);
        right.preEq.processMono(outR, outR, n);
    }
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
    stomps[0]->processMono(in, out, n);
    for (int s = 1; s < stompCount; ++s)
        stomps[s]->processMono(out, out, n);
}

void RigvaleCore::mixDry(double* out, int n) noexcept
{
    if (dryGain != 0.0)
        addWithGain(dryGain, dryBuffer.getChannel(0), out, n);
}

void RigvaleCore::amplify(double* buffer, int n) noexcept
{
    RigvalePreampModel& preamp = *preamps[preampIndex];
    preamp.processStages(buffer, buffer, n);
    tonestacks[tonestackSlot]->process(buffer, buffer, n);
    preamp.processOutputStage(buffer, buffer, n);
    multiplyInPlace(generated::rigvaleCoreGainTable[preampIndex][gainColumn] * trimScale, buffer, n);
    powerAmps[powerAmpIndex]->process(buffer, buffer, n);
    multiplyInPlace(outputScale, buffer, n);
}

bool RigvaleCore::sharesAmplifierWith(const RigvaleCore& right) const noexcept
{
    return ampPath == &RigvaleCore::amplify && right.ampPath == &RigvaleCore::amplify && preampIndex == right.preampIndex
           && tonestackSlot == right.tonestackSlot && gainColumn == right.gainColumn && powerAmpIndex == right.powerAmpIndex;
}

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

void RigvaleCore::passThrough(double*, int) noexcept {}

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
    forEachPart([](auto& part) { part.reset(); });
}

void RigvaleCore::rateChanged(float, float newRate)
{
    forEachPart([newRate](auto& part) { part.setSampleRate(newRate); });
    warmUp();
}

void RigvaleCore::warmUp()
{
    // Every preamplifier and every valve type of the power amplifier settle on 100 ms of silence,
    // so that the channel starts at its operating points. The models are fed in slices of the
    // block size, the longest block they are prepared for.
    const int n = warmUpLength(sampleRate);
    const int slice = std::min(n, blockSize > 0 ? blockSize : dryBuffer.getAllocatedSize());
    if (slice <= 0)
        return;
    const std::vector<double> silence((size_t)slice, 0.0);
    std::vector<double> discarded((size_t)slice, 0.0);
    auto feed = [&](auto&& process) {
        for (int done = 0; done < n; done += slice)
            process(silence.data(), discarded.data(), std::min(slice, n - done));
    };
    for (int p = 0; p < preampCount; ++p)
    {
        RigvalePreampModel& preamp = *preamps[p];
        feed([&](const double* in, double* out, int m) { preamp.processStages(in, out, m); });
        feed([&](const double* in, double* out, int m) { preamp.processOutputStage(in, out, m); });
    }
    for (int p = 0; p < powerAmpCount; ++p)
    {
        RigvalePowerampModel& powerAmp = *powerAmps[p];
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
    if (newSize > dryBuffer.getAllocatedSize())
        dryBuffer.setSize(newSize);
    forEachPart([newSize](auto& part) { part.setBlockSize(newSize); });
}

} // namespace Ostrum
