/*
 * Plays a captured device: the model slot processes the input first, then each channel passes
 * either through three tone bands and a make-up gain (stomp traces) or through a tonestack, power
 * stage, optional cabinet and compensation response (amplifier traces). Knob and metadata handlers
 * drive some stages directly and write the rest as NeuralTracePlayerSettings, which derive turns
 * into the state the kernels read. The stages and the derived state are shared with matching,
 * which borrows the left channel and the model slot for its measurements. One mutex keeps the two
 * apart: matching, rate changes, block-size changes and clearing wait for it, while the kernels
 * only try it and output zeros when it is taken.
 */
#include "Source/neural/NeuralTracePlayer.h"

#include "Source/amp/DefaultPowerampFilterOnly.h"
#include "Source/neural/NamModelSlot.h"
#include "Source/neural/NeuralTracePlayerVocabulary.h"
#include "Source/neural/RigvaleIRConvolver.h"
#include "Source/neural/RigvaleIRPostProcessor.h"
#include "framework/application/units/ResponseCurves.h"
#include "framework/dsp/BufferUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrum
{

namespace
{

using namespace TracePlayerVocabulary;

// The built-in cabinet and the compensation convolvers are made at the rate of their responses
// and then re-rated to the player's.
constexpr float cabinetResponseRate = 44100.0f;

// The stomp bands: type, frequency, Q.
constexpr int bandTypes[3] = { VicanekFilter<double>::lowShelf, VicanekFilter<double>::proportionalPeak, VicanekFilter<double>::highShelf };
constexpr float bandFrequencies[3] = { 200.0f, 700.0f, 1500.0f };
constexpr float bandQ = 0.707f;

// Makes the default Volume (the taper's 0.2) unity on the stomp path.
constexpr double stompMakeUp = 5.0;

// The cabinet unit's parameters the player drives: "Z", "Resonance", "HPF", "LPF".
constexpr int cabinetZ = 3;
constexpr int cabinetResonance = 4;
constexpr int cabinetHighPass = 5;
constexpr int cabinetLowPass = 6;

// Gives a reference, so the Variant has to outlive its use; the static empty string serves values
// that are not strings. Callers therefore treat a value of the wrong type like an empty text.
const String& textOf(const Variant& value)
{
    static const String empty = String::fromUTF8("");
    return value.isString() ? value.getString() : empty;
}

void zero(double* out, int n) noexcept
{
    // A negative count cast to size_t would become a huge length, so counts of zero and below
    // write nothing.
    if (n > 0)
        std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(double));
}

} // namespace

// Position 0.5 gives 0.2. Matching measures its colouring through this same taper, so a change
// here alters both what is played and what newly matched responses compensate.
double NeuralTracePlayer::volumeTaper(double v) noexcept { return twoSegmentTaper(v, 0.5, 0.2); }

// The scratch buffer starts with 512 samples so that runFloatStage has a usable chunk size before
// blockSizeChanged has run.
NeuralTracePlayer::NeuralTracePlayer(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate, 2), modelSlot(std::make_unique<NamModelSlot>()), floatScratch(512)
{
    // The parameter and metadata handlers use these stages without null checks, so all of them are
    // built before anything is declared below.
    for (Channel& c : channels)
    {
        // Each channel owns one instance of every tonestack model. Changing the model is then a
        // change of index in derive, with nothing to construct while audio runs.
        c.tonestacks = makeTraceTonestacks(rate);
        for (int b = 0; b < 3; ++b)
            c.bands[(size_t)b] = VicanekFilter<double>(bandTypes[b], bandFrequencies[b], bandQ, 0.0f, 0.0f, rate);
        c.poweramp = std::make_unique<DefaultPowerampFilterOnly>(rate);
        c.cabinet = std::make_unique<RigvaleIRPostProcessor<float>>(cabinetResponseRate);
        c.cabinet->setSampleRate(rate);
    }
    for (auto& convolver : compensation)
    {
        convolver = std::make_unique<RigvaleIRConvolver<float>>(cabinetResponseRate, true);
        convolver->setSampleRate(rate);
    }
    modelSlot->setHostSampleRate(rate);

    const ParameterRange unit;
    const ParameterRange toneDb(-18.0f, 18.0f);
    declareParameter(gainParameter, String::fromUTF8("Gain"), 0.5f, ParameterRange(-1.0f, 1.0f));
    declareParameter(volumeParameter, String::fromUTF8("Volume"), 0.5f, unit);
    declareParameter(tonestackBassParameter, String::fromUTF8("TonestackBass"), 0.5f, toneDb);
    declareParameter(tonestackMiddleParameter, String::fromUTF8("TonestackMiddle"), 0.5f, toneDb);
    declareParameter(tonestackTrebleParameter, String::fromUTF8("TonestackTreble"), 0.5f, toneDb);
    declareParameter(powerampResonanceParameter, String::fromUTF8("PowerampResonance"), 0.5f, unit);
    declareParameter(powerampPresenceParameter, String::fromUTF8("PowerampPresence"), 0.5f, unit);
    declareParameter(powerampLevelParameter, String::fromUTF8("PowerampLevel"), 0.5f, unit);
    declareParameter(cabMicXPositionParameter, String::fromUTF8("CabMicXPosition"), 0.5f, unit);
    declareParameter(cabMicYPositionParameter, String::fromUTF8("CabMicYPosition"), 0.5f, unit);
    declareParameter(cabMicZPositionParameter, String::fromUTF8("CabMicZPosition"), 0.0f, unit);
    declareParameter(cabMicAngleParameter, String::fromUTF8("CabMicAngle"), 0.0f, unit);
    declareParameter(cabResonanceParameter, String::fromUTF8("CabResonance"), 0.0f, unit);
    declareParameter(cabHPFFrequencyParameter, String::fromUTF8("CabHPFFrequency"), 0.0f, unit);
    declareParameter(cabLPFFrequencyParameter, String::fromUTF8("CabLPFFrequency"), 1.0f, unit);
    // The default 0 is the bottom of the range, which parameterChanged takes as gate off.
    declareParameter(gateThresholdParameter, String::fromUTF8("NamPlayerGateThreshold"), 0.0f, ParameterRange(-92.0f, 0.0f));

    addMetadata(metadataKey(namModelDataKey), Variant::fromUTF8(""));
    addMetadata(metadataKey(traceTypeKey), Variant::fromUTF8("AmpCab"));
    addMetadata(metadataKey(tonestackModelKey), Variant::fromUTF8("BognerUberschall"));
    addMetadata(metadataKey(compensationSpectrumKey), Variant::fromUTF8(""));
    addMetadata(metadataKey(inputLevelScalingFactorKey), Variant::fromDouble(1.0));
    addMetadata(metadataKey(processedMimeonAudioFileSpectrumKey), Variant::fromUTF8(""));
    addMetadata(metadataKey(previewRawTraceKey), Variant::fromBool(false));
    addMetadata(metadataKey(cabMatchingAudioFileStartTimeKey), Variant::fromDouble(0.0));
    addMetadata(metadataKey(cabMatchingAudioFileEndTimeKey), Variant::fromDouble(0.0));

    applyAllParameters();
    applySettingsNow();
}

NeuralTracePlayer::~NeuralTracePlayer() = default;

// ---- parameters and metadata (any thread) ---------------------------------------------------

void NeuralTracePlayer::parameterChanged(int index, float value)
{
    // Stages that have setters of their own are driven directly from here; volume and tone values
    // that the kernels need go through write and reach them when derive runs.
    switch (index)
    {
        case statusParameter: updateStatus(); break;
        case gainParameter: updateInputGain(); break;
        case volumeParameter:
            // The volume goes two ways: to the tonestack models that have a volume control, and to
            // the settings, where volumeTaper uses it on the stomp path and for models without
            // one.
            writeKnob(traceVolumeKnob, value);
            write(&NeuralTracePlayerSettings::volume, value);
            break;
        case tonestackBassParameter:
            // The tonestack models take the knob's position, while the stomp bands take decibels
            // from the settings, so both forms are kept current whichever path is playing.
            writeKnob(traceBassKnob, value);
            write(&NeuralTracePlayerSettings::bassDb, realValue(index, value));
            break;
        case tonestackMiddleParameter:
            writeKnob(traceMiddleKnob, value);
            write(&NeuralTracePlayerSettings::middleDb, realValue(index, value));
            break;
        case tonestackTrebleParameter:
            writeKnob(traceTrebleKnob, value);
            write(&NeuralTracePlayerSettings::trebleDb, realValue(index, value));
            break;
        case powerampResonanceParameter:
        case powerampPresenceParameter:
        case powerampLevelParameter:
            // The subtraction turns resonance into the power stage's parameter 0 and the other two
            // into their offsets from it. The order of these three indices must therefore agree
            // with the power stage's own numbering.
            for (Channel& c : channels)
                c.poweramp->setParameter(index - powerampResonanceParameter, value);
            break;
        case cabMicXPositionParameter:
        case cabMicYPositionParameter:
            // The cabinet takes both coordinates in one call, so both are read back whichever of
            // them moved.
            for (Channel& c : channels)
                c.cabinet->setMicPosition(getParameterValue(cabMicXPositionParameter), getParameterValue(cabMicYPositionParameter));
            break;
        case cabMicAngleParameter:
            for (Channel& c : channels)
                c.cabinet->setMicAngle(value);
            break;
        case cabMicZPositionParameter:
        case cabResonanceParameter:
        case cabHPFFrequencyParameter:
        case cabLPFFrequencyParameter:
        {
            const int target = index == cabMicZPositionParameter   ? cabinetZ
                               : index == cabResonanceParameter    ? cabinetResonance
                               : index == cabHPFFrequencyParameter ? cabinetHighPass
                                                                   : cabinetLowPass;
            for (Channel& c : channels)
                c.cabinet->getCabinetUnit().setParameter(target, value);
            break;
        }
        case gateThresholdParameter:
        {
            // The lowest threshold switches the gate off.
            const bool on = value > 0.0f;
            modelSlot->setGateThresholdDb(realValue(index, value));
            modelSlot->setGateOn(on);
            // Kept apart from the slot because matchCabinet switches the slot's gate off while it
            // measures and has to put the user's choice back afterwards.
            gateOn.store(on, std::memory_order_relaxed);
            break;
        }
        default: break;
    }
}

void NeuralTracePlayer::metadataChanged(const String& key, const Variant& value)
{
    if (key == metadataKey(namModelDataKey))
    {
        // A value that is not a string leaves the current model and status alone; only an empty
        // string unloads the model.
        if (!value.isString())
            return;
        if (value.getString().isEmpty())
            modelSlot->clearModel();
        else
            modelSlot->loadModelText(value.getString().toStdString());
        // Asks the slot what it holds instead of assuming the load worked. The flag must be stored
        // before updateStatus, which reads it.
        modelLoaded.store(modelSlot->describe().hasModel, std::memory_order_release);
        updateStatus();
    }
    else if (key == metadataKey(traceTypeKey))
    {
        const String& type = textOf(value);
        // A stomp trace sets only the first flag and the two types with a cabinet only the second.
        // Any other text sets neither and so plays as an amplifier trace without the built-in
        // cabinet.
        writeTogether([&](auto& w) {
            w.set(&NeuralTracePlayerSettings::stompTrace, type == traceType(stompTrace));
            w.set(&NeuralTracePlayerSettings::cabinetEnabled, type == traceType(ampCabTrace) || type == traceType(stompAmpCabTrace));
        });
        updateCompensationState();
    }
    else if (key == metadataKey(tonestackModelKey))
        write(&NeuralTracePlayerSettings::tonestackType, traceTonestackTypeOf(textOf(value)));
    else if (key == metadataKey(compensationSpectrumKey))
    {
        // The convolvers decode the text, and load the unit impulse for "" and for texts that
        // hold no usable response.
        for (auto& convolver : compensation)
            convolver->setCompensationSpectrum(textOf(value));
        // Comes after the convolvers have received the text, so the amplifier stages are not
        // enabled ahead of the response they need.
        updateCompensationState();
    }
    else if (key == metadataKey(inputLevelScalingFactorKey))
    {
        // Anything but a finite number is ignored and the last factor stays, since a NaN or
        // infinity would be multiplied into the model's input gain.
        if (value.isDouble() && std::isfinite(value.getDouble()))
        {
            inputLevelScalingFactor.store(value.getDouble(), std::memory_order_relaxed);
            updateInputGain();
        }
    }
    else if (key == metadataKey(previewRawTraceKey))
        updateCompensationState();
}

void NeuralTracePlayer::updateStatus()
{
    // Without a model the unit is bypassed even when switched on. match also ends here, through
    // its StatusBack guard, to replace the silent status it set.
    const bool on = getParameterValue(statusParameter) >= 0.5f && modelLoaded.load(std::memory_order_acquire);
    setStatus(on ? UnitStatus::On : UnitStatus::Bypassed);
}

void NeuralTracePlayer::updateInputGain()
{
    const float gain = realValue(gainParameter, getParameterValue(gainParameter));
    // The knob's real value is a power of ten: -1 gives 0.1, 0 gives 1 and 1 gives 10. With a
    // scaling factor of 0.5, a knob at 1 therefore gives 5.
    const double effective = static_cast<double>(std::pow(10.0f, gain)) * inputLevelScalingFactor.load(std::memory_order_relaxed);
    // matchCabinet runs the model at gain 1 and afterwards restores the gain from the effective
    // value, so that value is stored as well as sent to the slot.
    effectiveInputGain.store(effective, std::memory_order_relaxed);
    modelSlot->setInputGain(static_cast<float>(effective));
}

// Whatever order the trace's keys arrive in (a program applies its metadata in the map's order,
// and the capture workflow changes the trace type alone), an amplifier trace without a
// compensation response is silent and a stomp trace plays.
void NeuralTracePlayer::updateCompensationState()
{
    // Everything is read from the stored metadata, not from a handler's argument, so the new value
    // must already be stored when this runs.
    const bool noResponse = textOf(getMetadata(metadataKey(compensationSpectrumKey))).isEmpty();
    const bool stomp = textOf(getMetadata(metadataKey(traceTypeKey))) == traceType(stompTrace);
    const Variant& preview = getMetadata(metadataKey(previewRawTraceKey));
    const bool raw = preview.isBool() && preview.getBool();
    writeTogether([&](auto& w) {
        // Raw preview does not lift the silence: an amplifier trace without a response stays
        // silent with preview on. With a response, preview only clears compensationEnabled, which
        // leaves the model's bare output.
        w.set(&NeuralTracePlayerSettings::silenced, noResponse && !stomp);
        w.set(&NeuralTracePlayerSettings::compensationEnabled, !noResponse && !raw);
        w.set(&NeuralTracePlayerSettings::previewRaw, raw);
    });
}

// Every entry of both channels follows every knob, so that a newly selected model already has
// the current positions.
void NeuralTracePlayer::writeKnob(TraceToneKnob knob, float value)
{
    for (Channel& c : channels)
        for (int entry = 0; entry < traceTonestackCount; ++entry)
        {
            // A negative index means that this model has no such knob.
            const int parameter = tonestackParameterOf(entry, knob);
            if (parameter >= 0)
                c.tonestacks[(size_t)entry]->setTarget(parameter, value);
        }
}

// ---- configuration --------------------------------------------------------------------------

void NeuralTracePlayer::rateChanged(float, float newRate)
{
    // Waits for a running block or a whole matching run to end. Matching re-rates some of these
    // stages and then restores the old rate, so the two must not interleave.
    std::lock_guard<std::mutex> guard(lock);
    modelSlot->setHostSampleRate(newRate);
    for (Channel& c : channels)
    {
        for (auto& tonestack : c.tonestacks)
            tonestack->setSampleRate(newRate);
        c.poweramp->setSampleRate(newRate);
        c.cabinet->setSampleRate(newRate);
    }
    for (auto& convolver : compensation)
        convolver->setSampleRate(newRate);
}

void NeuralTracePlayer::blockSizeChanged(int newSize)
{
    std::lock_guard<std::mutex> guard(lock);
    modelSlot->setMaximumBlockSize(newSize);
    for (Channel& c : channels)
    {
        c.poweramp->setBlockSize(newSize);
        c.cabinet->setBlockSize(newSize);
    }
    for (auto& convolver : compensation)
        convolver->setBlockSize(newSize);
    // At least one sample is kept because runFloatStage advances by this size and would never
    // finish with zero. The lock matters here too, as the buffer may move while a kernel would be
    // using it.
    floatScratch.assign(static_cast<std::size_t>(std::max(1, newSize)), 0.0f);
}

void NeuralTracePlayer::clearState() noexcept
{
    std::lock_guard<std::mutex> guard(lock);
    for (Channel& c : channels)
    {
        // All entries are cleared, not just the selected one, because derive switches models
        // without a reset and would otherwise bring old state back.
        for (auto& tonestack : c.tonestacks)
            tonestack->reset();
        for (auto& band : c.bands)
            band.reset();
        c.poweramp->reset();
        c.cabinet->reset();
    }
    for (auto& convolver : compensation)
        convolver->reset();
}

// ---- processing -----------------------------------------------------------------------------

void NeuralTracePlayer::derive(const NeuralTracePlayerSettings& s) noexcept
{
    // Callers hold the lock: this overwrites what the kernels read during a block. match calls it
    // too, so that it measures the settings as last written.
    derived = s;
    const float rate = getSampleRate();
    const float gains[3] = { s.bassDb, s.middleDb, s.trebleDb };
    for (Channel& c : channels)
        for (int b = 0; b < 3; ++b)
        {
            // The bands take the player's rate here; rateChanged does not touch them.
            c.bands[(size_t)b].sampleRate = rate;
            c.bands[(size_t)b].setGainDecibels(gains[b]);
        }
    // The tonestack is looked up only when its type differs from the last one, so other changes
    // leave the circuit variant alone. A negative variant means there is none to select.
    if (s.tonestackType != selectedType)
    {
        // The models keep their filter state: the new one takes over from where it stands.
        active = describeTraceTonestackType(s.tonestackType);
        if (active.circuitVariant >= 0)
            for (Channel& c : channels)
                c.tonestacks[(size_t)active.entry]->selectCircuitVariant(active.circuitVariant);
        selectedType = s.tonestackType;
    }
}

void NeuralTracePlayer::monoKernel(const double* in, double* out, int n) noexcept
{
    // Trying instead of waiting keeps the audio thread from stalling for the length of a
    // measurement. The lock is held to the end of the block, so no stage is reconfigured halfway
    // through.
    std::unique_lock<std::mutex> guard(lock, std::try_to_lock);
    if (!guard.owns_lock())
        return zero(out, n); // matching runs
    // A block that missed the lock returns before this point and leaves the flag set, so the
    // change is picked up by the next block that gets the lock.
    if (derivationPending)
    {
        derive(taken);
        derivationPending = false;
    }
    // Returns before the model runs, so a silenced trace costs no network processing.
    if (derived.silenced)
        return zero(out, n);
    modelSlot->processMono(in, out, n);
    processChannelStages(0, out, n);
}

void NeuralTracePlayer::stereoKernel(const double* inL, const double* inR, double* outL, double* outR, int n) noexcept
{
    std::unique_lock<std::mutex> guard(lock, std::try_to_lock);
    if (!guard.owns_lock())
    {
        zero(outL, n);
        return zero(outR, n);
    }
    if (derivationPending)
    {
        derive(taken);
        derivationPending = false;
    }
    if (derived.silenced)
    {
        zero(outL, n);
        return zero(outR, n);
    }
    // One slot handles both sides in a single call; the stages after it keep separate filter state
    // per channel and are run once for each.
    modelSlot->processStereo(inL, inR, outL, outR, n);
    processChannelStages(0, outL, n);
    processChannelStages(1, outR, n);
}

void NeuralTracePlayer::processChannelStages(int channel, double* io, int n) noexcept
{
    if (derived.stompTrace)
    {
        // Raw preview of a stomp trace is the model's output alone, without bands, volume or
        // make-up gain.
        if (derived.previewRaw)
            return;
        for (auto& band : channels[(size_t)channel].bands)
            band.process(io, io, n);
        multiplyInPlace(stompMakeUp * volumeTaper(derived.volume), io, n);
        return;
    }
    // When compensation is off, tonestack, power stage and cabinet are skipped along with it,
    // because the response is only meaningful as the counterpart of their colouring.
    if (derived.compensationEnabled)
        runAmplifierStages(channel, io, n);
}

void NeuralTracePlayer::runAmplifierStages(int channel, double* io, int n) noexcept
{
    Channel& c = channels[(size_t)channel];
    c.tonestacks[(size_t)active.entry]->process(io, n);
    // A model with its own volume control already got the knob through writeKnob; the taper on top
    // would apply the volume twice. matchTonestack makes the same choice in the same order, and
    // the two have to stay alike for the response to fit.
    if (!active.hasVolume)
        multiplyInPlace(volumeTaper(derived.volume), io, n);
    c.poweramp->process(io, io, n);
    // A null cabinet leaves just the compensation. matchCabinet does the reverse and passes no
    // convolver, to hear the cabinet without the response being computed.
    runFloatStage(derived.cabinetEnabled ? c.cabinet.get() : nullptr, compensation[(size_t)channel].get(), io, n);
}

// The cabinet and the compensation compute in single precision.
void NeuralTracePlayer::runFloatStage(RigvaleIRPostProcessor<float>* cabinetStage, RigvaleIRConvolver<float>* convolver, double* io,
                                      int n) noexcept
{
    float* f = floatScratch.data();
    const int chunk = static_cast<int>(floatScratch.size());
    // Blocks longer than the scratch buffer are split: with 512 samples of scratch, 1200 samples
    // run as 512, 512 and 176. The stages carry their state from one chunk to the next.
    for (int done = 0; done < n; done += chunk)
    {
        const int m = std::min(chunk, n - done);
        for (int i = 0; i < m; ++i)
            f[i] = static_cast<float>(io[done + i]);
        if (cabinetStage != nullptr)
            cabinetStage->processMono(f, f, m);
        if (convolver != nullptr)
            convolver->processMono(f, f, m);
        for (int i = 0; i < m; ++i)
            io[done + i] = static_cast<double>(f[i]);
    }
}

} // namespace Ostrum
