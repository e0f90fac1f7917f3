#include "Source/processor/chain/RigvaleMimeon.h"

#include "Source/neural/NeuralTracePlayerVocabulary.h"

#include "framework/dsp/BufferUtilities.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

namespace Ostrum
{

namespace
{

namespace P = ChainParameters;

// The cores' inner rate the factor reaches at least.
constexpr double coreRate = 176400.0;

String text(const char* literal) { return String::fromUTF8(literal); }

void clear(double* out, int n)
{
    if (n > 0)
        std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(double));
}

void copy(const double* in, double* out, int n)
{
    if (in != out && n > 0)
        std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(double));
}

} // namespace

int RigvaleMimeon::oversamplingFactorFor(float rate, int maximum) noexcept
{
    if (!(rate > 0.0f)) // no rate to speak of (0, negative, NaN): the most the stages give
        return maximum;
    const double wanted = coreRate / static_cast<double>(rate);
    if (!(wanted < static_cast<double>(maximum)))
        return maximum;
    int factor = 1;
    while (static_cast<double>(factor) < wanted)
        factor *= 2;
    return factor < maximum ? factor : maximum;
}

RigvaleMimeon::RigvaleMimeon(const String& name, float rate)
    : Unit(name, P::count, 2, 2, rate)
    , octaverLeft(text("Dovuvazov"), rate)
    , octaverRight(text("Dovuvazov"), rate)
    , volumePedalLeft(text("Volume Left"), rate)
    , volumePedalRight(text("Volume Right"), rate)
    , wahLeft(text("Wah Cry Baby Left"), rate)
    , wahRight(text("Wah Cry Baby Right"), rate)
    , compressorLeft(text("Compressor Left"), rate)
    , compressorRight(text("Compressor Right"), rate)
    , oversampler(makeDefaultPolyphasePrototypes(), rate)
    , ampPlayer(text("Neural Mimeon Amp Player"), rate)
    , neuralCabinetLeft(rate)
    , neuralCabinetRight(rate)
    , postEqLeft(text("Rigvale Eq"), rate)
    , postEqRight(text("Rigvale Eq"), rate)
    , compensationLeft(rate, false)
    , compensationRight(rate, false)
    , cabinetLeft(rate)
    , cabinetRight(rate)
    , directPlayer(rate, true)
    , referencePlayer(rate, true)
{
    using namespace TracePlayerVocabulary;
    const ChainVocabulary::Keys& keys = ChainVocabulary::keys();

    // The octavers run the lightest quality, kept as their default so that loading their
    // default program does not take it back.
    for (Dovuvazov* octaver : { &octaverLeft, &octaverRight })
    {
        octaver->setMetadata(text("Algorithm"), Variant::fromUTF8("PitchLock LQ / LL"));
        octaver->storeAsDefaults();
    }

    oversampler.addProcessor(new ChainCore(rate));
    oversampler.addProcessor(new ChainCore(rate));
    oversampler.setOversamplingFactor(oversamplingFactorFor(rate, oversampler.getMaxFactor()));

    for (int i = 0; i < stompPlayerCount; ++i)
    {
        const std::string playerName = "Neural Mimeon Stomp " + std::to_string(i + 1) + " Player";
        auto& player = stompPlayers[static_cast<std::size_t>(i)];
        player = std::make_unique<ChainTracePlayer>(text(playerName.c_str()), rate);
        player->setMetadata(metadataKey(traceTypeKey), Variant::fromString(traceType(stompTrace)));
    }

    for (int i = 0; i < P::count; ++i)
    {
        const P::Declaration& d = P::declaration(i);
        if (d.name != nullptr)
            declareParameter(i, text(d.name), d.defaultValue, d.decibels ? ParameterRange(-18.0f, 18.0f) : ParameterRange());
        values[static_cast<std::size_t>(i)].store(getParameterValue(i), std::memory_order_relaxed);
    }

    const Variant none = Variant::fromUTF8("");
    addMetadata(keys.preampModel, Variant::fromUTF8("EVH5150III"));
    addMetadata(keys.tonestackModel, Variant::fromUTF8("JCM800"));
    addMetadata(keys.powerampModel, Variant::fromUTF8("Default"));
    addMetadata(keys.powerampTubes, Variant::fromUTF8("EL34"));
    addMetadata(keys.matchingEq, none);
    addMetadata(keys.audioDirect, none);
    addMetadata(keys.audioReference, none);
    addMetadata(keys.outputMode, Variant::fromUTF8("Stream"));
    addMetadata(keys.playerAmpType, Variant::fromUTF8(ChainVocabulary::ampTypeCircuit));
    for (const String* key : { &keys.ampNamModelData, &keys.ampTraceType, &keys.ampTonestackModel, &keys.ampCompensationSpectrum })
        addMetadata(*key, none);
    for (int i = 0; i < stompPlayerCount; ++i)
    {
        addMetadata(keys.stompNamModelData[i], none);
        addMetadata(keys.stompTonestackModel[i], none);
        addMetadata(keys.stompCompensationSpectrum[i], none);
    }
    addMetadata(keys.inputLevelScalingFactor, Variant::fromDouble(1.0));
    for (int slot = 0; slot < 2; ++slot)
        addMetadata(keys.ampCabIRMode[slot], Variant::fromUTF8(ChainVocabulary::cabIRModeInternal));
    for (int slot = 0; slot < 2; ++slot)
        addMetadata(keys.ampExternalCabIR[slot], none);

    P::bindInner(octaverBinder, P::Inner::octavers);
    P::bindInner(volumeBinder, P::Inner::volumePedals);
    P::bindInner(wahBinder, P::Inner::wahs);
    P::bindInner(compressorBinder, P::Inner::compressors);
    const String& modelData = metadataKey(namModelDataKey);
    const String& compensation = metadataKey(compensationSpectrumKey);
    for (int i = 0; i < stompPlayerCount; ++i)
    {
        ParameterBinder& binder = stompBinders[static_cast<std::size_t>(i)];
        P::bindInner(binder, P::Inner::stompPlayer, i);
        binder.bindNames(keys.stompNamModelData[i], modelData);
        binder.bindNames(keys.stompTonestackModel[i], metadataKey(tonestackModelKey));
        binder.bindNames(keys.stompCompensationSpectrum[i], compensation);
    }
    P::bindInner(coreBinder, P::Inner::cores);
    P::bindInner(ampPlayerBinder, P::Inner::ampPlayer);
    ampPlayerBinder.bindNames(keys.ampNamModelData, modelData);
    ampPlayerBinder.bindNames(keys.ampTraceType, metadataKey(traceTypeKey));
    ampPlayerBinder.bindNames(keys.ampTonestackModel, metadataKey(tonestackModelKey));
    ampPlayerBinder.bindNames(keys.ampCompensationSpectrum, compensation);
    P::bindInner(postEqBinder, P::Inner::postEqs);

    applyAllParameters();
}

RigvaleMimeon::~RigvaleMimeon() = default;

std::array<AudioProcessor*, 20> RigvaleMimeon::pairedUnits() noexcept
{
    return { &octaverLeft,
             &octaverRight,
             &volumePedalLeft,
             &volumePedalRight,
             &wahLeft,
             &wahRight,
             &compressorLeft,
             &compressorRight,
             stompPlayers[0].get(),
             stompPlayers[1].get(),
             stompPlayers[2].get(),
             &ampPlayer,
             &neuralCabinetLeft,
             &neuralCabinetRight,
             &postEqLeft,
             &postEqRight,
             &compensationLeft,
             &compensationRight,
             &cabinetLeft,
             &cabinetRight };
}

float RigvaleMimeon::getActiveLatency() const
{
    // The left channel's units; the right ones are their twins.
    float latency = 0.0f;
    for (const AudioProcessor* unit :
         std::initializer_list<const AudioProcessor*>{ &octaverLeft, &volumePedalLeft, &wahLeft, &compressorLeft })
        latency += unit->getLatency();
    for (const auto& player : stompPlayers)
        latency += player->getLatency();
    for (const AudioProcessor* unit : std::initializer_list<const AudioProcessor*>{ &oversampler, &ampPlayer, &neuralCabinetLeft,
                                                                                    &postEqLeft, &compensationLeft, &cabinetLeft })
        latency += unit->getLatency();
    return latency;
}

// ---- configuration --------------------------------------------------------------------------

void RigvaleMimeon::rateChanged(float, float newRate)
{
    // The factor first: the kit then re-rates the oversampler, which rates the cores at
    // factor x rate, and every other unit at the rate.
    oversampler.setOversamplingFactor(oversamplingFactorFor(newRate, oversampler.getMaxFactor()));
    directPlayer.setSampleRate(newRate);
    referencePlayer.setSampleRate(newRate);
}

void RigvaleMimeon::blockSizeChanged(int newSize)
{
    directPlayer.setBlockSize(newSize);
    referencePlayer.setBlockSize(newSize);
}

void RigvaleMimeon::clearState() noexcept
{
    directPlayer.reset();
    referencePlayer.reset();
}

// ---- processing -----------------------------------------------------------------------------

void RigvaleMimeon::monoKernel(const double* in, double* out, int n) noexcept
{
    ChainBlockGate::Block block(gate);
    if (!block.runs())
        return clear(out, n);
    const auto mode = static_cast<OutputMode>(outputMode.load(std::memory_order_relaxed));
    if (mode == OutputMode::stream)
        streamMono(in, out, n);
    else
        previewMono(mode, out, n);
}

void RigvaleMimeon::stereoKernel(const double* inL, const double* inR, double* outL, double* outR, int n) noexcept
{
    ChainBlockGate::Block block(gate);
    if (!block.runs())
    {
        clear(outL, n);
        return clear(outR, n);
    }
    const auto mode = static_cast<OutputMode>(outputMode.load(std::memory_order_relaxed));
    if (mode == OutputMode::stream)
        return streamStereo(inL, inR, outL, outR, n);
    // A preview is one recording: the left channel plays it and the right one repeats it.
    previewMono(mode, outL, n);
    copy(outL, outR, n);
}

void RigvaleMimeon::streamMono(const double* in, double* out, int n) noexcept
{
    octaverLeft.processMono(in, out, n);
    volumePedalLeft.processMono(out, out, n);
    wahLeft.processMono(out, out, n);
    compressorLeft.processMono(out, out, n);
    for (auto& player : stompPlayers)
        player->processMono(out, out, n);
    oversampler.processMono(out, out, n);
    ampPlayer.processMono(out, out, n);
    neuralCabinetLeft.processMono(out, out, n);
    postEqLeft.processMono(out, out, n);
    compensationLeft.processMono(out, out, n);
    cabinetLeft.processMono(out, out, n);
}

void RigvaleMimeon::streamStereo(const double* inL, const double* inR, double* outL, double* outR, int n) noexcept
{
    octaverLeft.processMono(inL, outL, n);
    octaverRight.processMono(inR, outR, n);
    volumePedalLeft.processMono(outL, outL, n);
    volumePedalRight.processMono(outR, outR, n);
    wahLeft.processMono(outL, outL, n);
    wahRight.processMono(outR, outR, n);
    compressorLeft.processMono(outL, outL, n);
    compressorRight.processMono(outR, outR, n);
    for (auto& player : stompPlayers)
        player->processStereo(outL, outR, outL, outR, n);
    oversampler.processStereo(outL, outR, outL, outR, n);
    ampPlayer.processStereo(outL, outR, outL, outR, n);
    neuralCabinetLeft.processMono(outL, outL, n);
    neuralCabinetRight.processMono(outR, outR, n);
    postEqLeft.processMono(outL, outL, n);
    postEqRight.processMono(outR, outR, n);
    compensationLeft.processMono(outL, outL, n);
    compensationRight.processMono(outR, outR, n);
    cabinetLeft.processMono(outL, outL, n);
    cabinetRight.processMono(outR, outR, n);
}

void RigvaleMimeon::previewMono(OutputMode mode, double* out, int n) noexcept
{
    // The player not heard advances by the same count, so both stay at one place.
    AudioPlayerMono<double>& heard = mode == OutputMode::loopReference ? referencePlayer : directPlayer;
    AudioPlayerMono<double>& silent = mode == OutputMode::loopReference ? directPlayer : referencePlayer;
    heard.read(out, n);
    silent.advance(n);
    synchroniseRegion();
    if (mode == OutputMode::loopReference)
    {
        multiplyInPlace(referenceGain.load(std::memory_order_relaxed), out, n);
        return;
    }

    multiplyInPlace(directInputGain.load(std::memory_order_relaxed), out, n);
    circuitPathMono(out, n);
    multiplyInPlace(directOutputGain.load(std::memory_order_relaxed), out, n);
}

void RigvaleMimeon::circuitPathMono(double* inOut, int n) noexcept
{
    // The direct recording is a guitar without its amplifier: the neural players and their
    // cabinet do not take part in its preview.
    octaverLeft.processMono(inOut, inOut, n);
    volumePedalLeft.processMono(inOut, inOut, n);
    wahLeft.processMono(inOut, inOut, n);
    compressorLeft.processMono(inOut, inOut, n);
    oversampler.processMono(inOut, inOut, n);
    postEqLeft.processMono(inOut, inOut, n);
    compensationLeft.processMono(inOut, inOut, n);
    cabinetLeft.processMono(inOut, inOut, n);
}

void RigvaleMimeon::synchroniseRegion() noexcept
{
    // Applied after the block was read, so a new region governs the blocks that follow.
    if (regionStart.take())
        for (AudioPlayerMono<double>* player : { &directPlayer, &referencePlayer })
            player->setStartPosition(regionStart.getCurrent());
    if (regionEnd.take())
        for (AudioPlayerMono<double>* player : { &directPlayer, &referencePlayer })
            player->setEndPosition(regionEnd.getCurrent());
}

} // namespace Ostrum
