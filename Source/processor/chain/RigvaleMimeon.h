#pragma once

// The amplifier rig as one unit: octaver, volume pedal, wah and compressor per channel, three
// neural stomp players, the two circuit amplifier cores inside the oversampler, the neural
// amplifier player with its two-slot cabinet stage, the post equaliser, the compensation
// convolver and the built-in cabinet of the circuit amplifier, in that order. One fixed order
// serves both amplifier types: the type only switches unit states (see updateAmpRouting and
// updateCabinetRouting).
//
// Two looping recordings of a capture (the direct, unprocessed one and the processed reference)
// can replace the guitar input for matching previews: "LoopReference" plays the reference alone,
// "LoopDirect" plays the direct recording through the circuit path. Both players always hold
// buffers of the same length and advance together, so switching between them keeps the place.
//
// Threads.
//   - Parameters (parameterChanged) arrive on any thread, the audio thread included (MIDI): they
//     only store values, set inner parameters and queue unit states, and never allocate. The
//     values the routing updates read are mirrored in atomics, so a routing update on one thread
//     never reads what another thread is writing.
//   - Metadata (metadataChanged) arrives on the message thread and may allocate: models, texts
//     and responses are prepared there and handed to the units through their own hand-overs.
//   - The preview recordings are the only thing a block reads that a control thread replaces.
//     A load checks the file's header first, then closes the block gate (ChainBlockGate: the
//     audio thread's try-lock never waits), refills the players and opens the gate again; the
//     chain is silent (state 12) meanwhile. The loop region travels through two triple-buffer
//     cells and is applied by the audio thread after a preview block has been read.
//   - Rate, block-size and reset calls are configuration calls, serialised with processing.

#include "Source/processor/chain/ChainBlockGate.h"
#include "Source/processor/chain/ChainParameters.h"
#include "Source/processor/chain/ChainUnits.h"
#include "Source/processor/chain/ChainVocabulary.h"

#include "framework/core/ConcurrentObject.h"
#include "framework/dsp/AudioPlayer.h"
#include "framework/dsp/PolyphaseIIROversamplerWrapper.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace Ostrum
{

class RigvaleMimeon : public Unit<double, RigvaleMimeon>
{
public:
    static constexpr int stompPlayerCount = 3;

    enum class OutputMode : int
    {
        stream = 0,
        loopReference = 1,
        loopDirect = 2
    };

    RigvaleMimeon(const String& name, float rate);
    ~RigvaleMimeon() override;

    /** The oversampling factor of the cores at a host rate: the smallest power of two that
        brings their rate to at least 176400 Hz, at most the oversampler's maximum. A power of
        two, because the oversampler runs only whole 2x stages: the cores then run at exactly the
        rate they are prepared for. */
    static int oversamplingFactorFor(float rate, int maximum) noexcept;

    void parameterChanged(int index, float value) override;
    void metadataChanged(const String& key, const Variant& value) override;

    /** "AudioReference" and "AudioDirect": whether the path names a WAV or AIFF file whose header
        reads ("OK", else "Error loading the file"); reads no sample and changes nothing. Any
        other key: "OK". */
    Result validateMetadata(const String& key, const Variant& value) override;

    /** The neural cabinets' grid of slot 0 or 1; null gives them the transparent cabinet. The
        caller keeps the grid alive while the cabinets may use it. */
    void setCabinetIRHandler(int slot, const RadialIR4DCabinetProcessor::IRHandler* set);

    /** The stream path's latency in host samples: the sum of its units' own, among them the
        oversampler's stages around the cores. The owner reports it to the host. */
    float getActiveLatency() const override;

    // Access for the owner's diagnostics and for tests.
    OutputMode getOutputMode() const noexcept { return static_cast<OutputMode>(outputMode.load(std::memory_order_relaxed)); }
    double getReferenceGain() const noexcept { return referenceGain.load(std::memory_order_relaxed); }
    double getDirectInputGain() const noexcept { return directInputGain.load(std::memory_order_relaxed); }
    double getDirectOutputGain() const noexcept { return directOutputGain.load(std::memory_order_relaxed); }
    ChainCore& getCore(int channel) noexcept { return static_cast<ChainCore&>(*oversampler.getProcessors()[channel]); }
    PolyphaseIIROversamplerWrapper<double, 1>& getOversampler() noexcept { return oversampler; }
    Dovuvazov& getOctaver(int channel) noexcept { return channel == 0 ? octaverLeft : octaverRight; }
    OstrumVolumePedal& getVolumePedal(int channel) noexcept { return channel == 0 ? volumePedalLeft : volumePedalRight; }
    DunlopCryBabyGCB95& getWah(int channel) noexcept { return channel == 0 ? wahLeft : wahRight; }
    SimpleCompressor& getCompressor(int channel) noexcept { return channel == 0 ? compressorLeft : compressorRight; }
    ChainTracePlayer& getStompPlayer(int i) noexcept { return *stompPlayers[static_cast<std::size_t>(i)]; }
    ChainTracePlayer& getAmpPlayer() noexcept { return ampPlayer; }
    ChainNeuralCabinet& getNeuralCabinet(int channel) noexcept { return channel == 0 ? neuralCabinetLeft : neuralCabinetRight; }
    RigvaleEq& getPostEq(int channel) noexcept { return channel == 0 ? postEqLeft : postEqRight; }
    ChainCompensation& getCompensation(int channel) noexcept { return channel == 0 ? compensationLeft : compensationRight; }
    ChainCabinet& getCabinet(int channel) noexcept { return channel == 0 ? cabinetLeft : cabinetRight; }
    AudioPlayerMono<double>& getDirectPlayer() noexcept { return directPlayer; }
    AudioPlayerMono<double>& getReferencePlayer() noexcept { return referencePlayer; }

private:
    friend Kit;

    // Audio thread.
    void monoKernel(const double* in, double* out, int n) noexcept;
    void stereoKernel(const double* inL, const double* inR, double* outL, double* outR, int n) noexcept;
    void streamMono(const double* in, double* out, int n) noexcept;
    void streamStereo(const double* inL, const double* inR, double* outL, double* outR, int n) noexcept;
    void previewMono(OutputMode mode, double* out, int n) noexcept;
    void circuitPathMono(double* inOut, int n) noexcept;
    void synchroniseRegion() noexcept;

    // Configuration.
    void rateChanged(float oldRate, float newRate);
    void blockSizeChanged(int newSize);
    void clearState() noexcept;
    template <typename F>
    void forEachInnerUnit(F&& f)
    {
        f(oversampler);
        for (AudioProcessor* unit : pairedUnits())
            f(*unit);
    }

    // Every inner unit but the oversampler, in the order they are configured.
    std::array<AudioProcessor*, 20> pairedUnits() noexcept;

    // Parameter side.
    float valueOf(int index) const noexcept { return values[static_cast<std::size_t>(index)].load(std::memory_order_relaxed); }
    template <typename F>
    void forEachStomp(F&& f);
    void setStompsStatus(int coreSwitch, float value);
    void setOnCores(int innerIndex, float value);
    void routeCabinetSlot(const ChainParameters::Declaration& d, float value);
    void updateAmpRouting();
    void updateCabinetRouting();

    // Metadata side.
    void setMatchingResponse(const Variant& value);
    void loadRecording(AudioPlayerMono<double>& target, AudioPlayerMono<double>& partner, const Variant& value);
    void relayToPlayer(ChainTracePlayer& player, const String& key, const Variant& value);

    Dovuvazov octaverLeft, octaverRight;
    OstrumVolumePedal volumePedalLeft, volumePedalRight;
    DunlopCryBabyGCB95 wahLeft, wahRight;
    SimpleCompressor compressorLeft, compressorRight;
    std::array<std::unique_ptr<ChainTracePlayer>, stompPlayerCount> stompPlayers;
    PolyphaseIIROversamplerWrapper<double, 1> oversampler; // owns the two cores
    ChainTracePlayer ampPlayer;
    ChainNeuralCabinet neuralCabinetLeft, neuralCabinetRight;
    RigvaleEq postEqLeft, postEqRight;
    ChainCompensation compensationLeft, compensationRight;
    ChainCabinet cabinetLeft, cabinetRight;

    std::atomic<int> outputMode{ 0 };
    AudioPlayerMono<double> directPlayer, referencePlayer;
    ConcurrentObject<float> regionStart{ 0.0f }, regionEnd{ 0.0f };
    std::atomic<double> referenceGain{ 1.0 }, directInputGain{ 1.0 }, directOutputGain{ 1.0 };

    ParameterBinder octaverBinder, volumeBinder, wahBinder, compressorBinder;
    std::array<ParameterBinder, stompPlayerCount> stompBinders;
    ParameterBinder coreBinder, ampPlayerBinder, postEqBinder;

    // What the routing updates read: the slots' values and two metadata facts.
    std::array<std::atomic<float>, ChainParameters::count> values{};
    std::atomic<bool> neuralAmpType{ false };
    std::atomic<bool> cabinetlessTrace{ false };

    ChainBlockGate gate;
    std::mutex loadLock; // one recording load at a time (control threads only)
};

} // namespace Ostrum
