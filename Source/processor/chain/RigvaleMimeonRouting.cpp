// The chain's parameter handler and its two routing updates: where each slot's change goes, and
// which inner units process for the selected amplifier type and cabinet switches.

#include "Source/processor/chain/RigvaleMimeon.h"

#include <cmath>

namespace Ostrum
{

namespace
{

namespace P = ChainParameters;
using P::Route;

UnitStatus switchStatus(float value) noexcept { return value >= 0.5f ? UnitStatus::On : UnitStatus::Bypassed; }

template <typename Unit>
void setOnPair(Unit& left, Unit& right, int inner, float value)
{
    left.setParameter(inner, value);
    right.setParameter(inner, value);
}

// 10^(r / 20) of a level slot's real value, in single precision as the level tables are.
double levelGain(const ParameterRange& range, float value) noexcept
{
    return static_cast<double>(std::pow(10.0f, 0.05f * range.mapThroughResponseCurve(value)));
}

} // namespace

template <typename F>
void RigvaleMimeon::forEachStomp(F&& f)
{
    for (AudioProcessor* unit : { static_cast<AudioProcessor*>(&octaverLeft), static_cast<AudioProcessor*>(&octaverRight),
                                  static_cast<AudioProcessor*>(&volumePedalLeft), static_cast<AudioProcessor*>(&volumePedalRight),
                                  static_cast<AudioProcessor*>(&wahLeft), static_cast<AudioProcessor*>(&wahRight),
                                  static_cast<AudioProcessor*>(&compressorLeft), static_cast<AudioProcessor*>(&compressorRight) })
        f(*unit);
    for (auto& player : stompPlayers)
        f(*player);
}

void RigvaleMimeon::setOnCores(int innerIndex, float value)
{
    for (int channel = 0; channel < 2; ++channel)
        getCore(channel).setParameter(innerIndex, value);
}

void RigvaleMimeon::setStompsStatus(int coreSwitch, float value)
{
    const UnitStatus s = switchStatus(value);
    forEachStomp([s](AudioProcessor& unit) { unit.setStatus(s); });
    setOnCores(coreSwitch, value);
}

void RigvaleMimeon::parameterChanged(int index, float value)
{
    if (index < 0 || index >= P::count)
        return;
    values[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);

    const P::Declaration& d = P::declaration(index);
    switch (d.route)
    {
        case Route::none: return;
        case Route::stompsStatus: return setStompsStatus(d.inner, value);
        case Route::preEqStatus:
            if (!neuralAmpType.load(std::memory_order_relaxed))
                setOnCores(d.inner, value);
            return;
        case Route::core: return setOnCores(d.inner, value);
        case Route::coreAndAmpPlayer:
            setOnCores(d.inner, value);
            ampPlayer.setParameter(d.player, value);
            return;
        case Route::cabinetRouting: return updateCabinetRouting();
        case Route::postEq: return setOnPair(postEqLeft, postEqRight, d.inner, value);
        case Route::octaver: return setOnPair(octaverLeft, octaverRight, d.inner, value);
        case Route::volumePedal: return setOnPair(volumePedalLeft, volumePedalRight, d.inner, value);
        case Route::wah: return setOnPair(wahLeft, wahRight, d.inner, value);
        case Route::compressor: return setOnPair(compressorLeft, compressorRight, d.inner, value);
        case Route::stompPlayer: stompPlayers[static_cast<std::size_t>(d.slot)]->setParameter(d.inner, value); return;
        case Route::ampRouting: return updateAmpRouting();
        case Route::regionStart: return regionStart.publish(value);
        case Route::regionEnd: return regionEnd.publish(value);
        case Route::referenceLevel: return referenceGain.store(levelGain(getParameterInfo(index), value), std::memory_order_relaxed);
        case Route::directInputLevel: return directInputGain.store(2.0 * static_cast<double>(value), std::memory_order_relaxed);
        case Route::directOutputLevel: return directOutputGain.store(levelGain(getParameterInfo(index), value), std::memory_order_relaxed);
        case Route::gateThreshold:
            ampPlayer.setParameter(d.inner, value);
            for (auto& player : stompPlayers)
                player->setParameter(d.inner, value);
            return;
        case Route::neuralBalance:
            neuralCabinetLeft.setBalance(value);
            neuralCabinetRight.setBalance(value);
            return;
        case Route::neuralSlotEnabled:
            neuralCabinetLeft.setSlotEnabled(d.slot, value >= 0.5f);
            neuralCabinetRight.setSlotEnabled(d.slot, value >= 0.5f);
            return updateCabinetRouting();
        default: return routeCabinetSlot(d, value);
    }
}

void RigvaleMimeon::routeCabinetSlot(const ChainParameters::Declaration& d, float value)
{
    const int slot = d.slot;
    // Slot 0's microphone and filters are also those of the circuit amplifier's cabinets and of
    // the amplifier player's own cabinet.
    const bool sharedSlot = slot == 0;
    const int firstSlotIndex = slot == 0 ? P::cabMicX : P::cab2MicX;
    if (d.player >= 0)
        ampPlayer.setParameter(d.player, value);

    for (ChainNeuralCabinet* neural : { &neuralCabinetLeft, &neuralCabinetRight })
    {
        switch (d.route)
        {
            case Route::micX: neural->setMicPosition(slot, value, valueOf(firstSlotIndex + 1)); break;
            case Route::micY: neural->setMicPosition(slot, valueOf(firstSlotIndex), value); break;
            case Route::micZ: neural->getCabinet(slot).setParameter(P::zephal4Z, value); break;
            case Route::micAngle: neural->getCabinet(slot).setParameter(P::zephal4W, value); break;
            case Route::resonance: neural->setResonance(slot, value); break;
            case Route::highPass: neural->setHighPassFrequency(slot, value); break;
            case Route::lowPass: neural->setLowPassFrequency(slot, value); break;
            case Route::neuralLevel: neural->setLevel(slot, value); break;
            case Route::neuralPhase: neural->setPhase(slot, value); break;
            default: break;
        }
    }
    if (!sharedSlot)
        return;
    for (ChainCabinet* cabinet : { &cabinetLeft, &cabinetRight })
    {
        switch (d.route)
        {
            case Route::micX: cabinet->setMicPosition(value, valueOf(P::cabMicY)); break;
            case Route::micY: cabinet->setMicPosition(valueOf(P::cabMicX), value); break;
            case Route::micZ: cabinet->getCabinetUnit().setParameter(P::zephalZ, value); break;
            case Route::micAngle: cabinet->setMicAngle(value); break;
            case Route::resonance: cabinet->getCabinetUnit().setParameter(P::zephalResonance, value); break;
            case Route::highPass: cabinet->getCabinetUnit().setParameter(P::zephalHighPass, value); break;
            case Route::lowPass: cabinet->getCabinetUnit().setParameter(P::zephalLowPass, value); break;
            default: break;
        }
    }
}

void RigvaleMimeon::updateAmpRouting()
{
    const bool neural = neuralAmpType.load(std::memory_order_relaxed);
    const bool ampOn = valueOf(P::ampStatus) >= 0.5f;
    // The neural type keeps the cores' own pedals and switches off their amplifier and
    // pre-equaliser; the amplifier player plays instead, while "AmpStatus" is on.
    setOnCores(RigvaleCoreParameters::amplifierStatus, neural ? 0.0f : 1.0f);
    setOnCores(RigvaleCoreParameters::preEqStatus, neural ? 0.0f : valueOf(P::preEqStatus));
    ampPlayer.setParameter(NeuralTracePlayer::statusParameter, neural && ampOn ? 1.0f : 0.0f);
}

void RigvaleMimeon::updateCabinetRouting()
{
    const bool neural = neuralAmpType.load(std::memory_order_relaxed);
    const bool cabinetOn = valueOf(P::cabinetStatus) >= 0.5f;
    const bool anySlot = valueOf(P::cabStatus) >= 0.5f || valueOf(P::cab2Status) >= 0.5f;
    const bool cabinetless = cabinetlessTrace.load(std::memory_order_relaxed);

    const UnitStatus circuit = neural || !cabinetOn ? UnitStatus::Bypassed : UnitStatus::On;
    for (AudioProcessor* unit : { static_cast<AudioProcessor*>(&compensationLeft), static_cast<AudioProcessor*>(&compensationRight),
                                  static_cast<AudioProcessor*>(&cabinetLeft), static_cast<AudioProcessor*>(&cabinetRight) })
        unit->setStatus(circuit);

    // A trace that carries its cabinet needs none after it.
    const UnitStatus neuralCabinets = neural && cabinetless && anySlot ? UnitStatus::On : UnitStatus::Bypassed;
    neuralCabinetLeft.setStatus(neuralCabinets);
    neuralCabinetRight.setStatus(neuralCabinets);
}

} // namespace Ostrum
