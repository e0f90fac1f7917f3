#pragma once

// The player of a trace: a neural model of a captured amplifier or pedal, followed, for amplifier
// traces, by a modelled tonestack, a linear power stage, the built-in cabinet (for traces captured
// with their cabinet, whose sound the compensation response then restores) and a compensation
// response, and, for stomp traces, by three simple tone bands. A trace reaches the player as metadata (the model's
// text, its type, its tonestack, its compensation response); its knobs are the 17 parameters.
//
// Signal paths, per channel:
//   no model                 the input passes (the unit is bypassed)
//   amplifier trace          model, tonestack, volume (when the tonestack has none), power stage,
//                            cabinet ("AmpCab", "StompAmpCab"), compensation;
//                            without a compensation response the output is silent
//   stomp trace              model, bass, middle and treble bands, x5 and the volume taper
//   "PreviewRawTrace" true   the model alone
//
// Threads. Parameters and metadata arrive on any thread but the audio thread's processing: they
// store smoother targets, settings-record fields and the model slot's gains; the model, the
// compensation response and the cabinet's grid are built on the calling thread and handed over
// lock-free by their owners. The audio thread derives everything else (bands, the tonestack's
// component set) at the start of a block. Matching (match) runs on a worker thread and holds the
// player's lock for its whole run: the audio thread only ever tries that lock and plays silence
// while it is taken, so it never waits.

#include "Source/effects/EffectUnit.h"
#include "Source/neural/TraceTonestacks.h"
#include "framework/core/Result.h"
#include "framework/dsp/VicanekFilter.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Ostrum
{

class NamModelSlot;
class DefaultPowerampFilterOnly;
template <typename T>
class RigvaleIRPostProcessor;
template <typename T>
class RigvaleIRConvolver;

struct NeuralTracePlayerSettings
{
    double volume = 0.5; // normalised Volume
    float bassDb = 0.0f; // the stomp bands' gains
    float middleDb = 0.0f;
    float trebleDb = 0.0f;
    int tonestackType = 3;
    bool stompTrace = false;
    bool cabinetEnabled = true;
    bool compensationEnabled = true;
    bool silenced = false;
    bool previewRaw = false;
};

class NeuralTracePlayer : public EffectUnit<NeuralTracePlayer, NeuralTracePlayerSettings>
{
public:
    enum ParameterIndex
    {
        gainParameter = 1,
        volumeParameter,
        tonestackBassParameter,
        tonestackMiddleParameter,
        tonestackTrebleParameter,
        powerampResonanceParameter,
        powerampPresenceParameter,
        powerampLevelParameter,
        cabMicXPositionParameter,
        cabMicYPositionParameter,
        cabMicZPositionParameter,
        cabMicAngleParameter,
        cabResonanceParameter,
        cabHPFFrequencyParameter,
        cabLPFFrequencyParameter,
        gateThresholdParameter,
        parameterCount
    };

    /** The length of the matching analysis frames. */
    static constexpr int matchingFrameLength = 2048;
    /** The rate at which matching measures and at which it delivers its response. */
    static constexpr float matchingRate = 44100.0f;

    NeuralTracePlayer(const String& name, float rate);
    ~NeuralTracePlayer() override;

    void parameterChanged(int index, float value) override;
    void metadataChanged(const String& key, const Variant& value) override;

    /** Fits the compensation response to the player's current settings (see
        NeuralTraceMatching.cpp): the white-noise file measures the tonestack and power stage;
        for traces with a cabinet, the processed recording (or, for an empty path, the spectrum
        stored by an earlier match) against the test tone through the model and the built-in
        cabinet. Worker thread; the player is silent meanwhile. */
    Result match(const String& whiteNoiseFile, const String& processedRecordingFile, const String& testToneFile);

    /** The model input gain last computed: 10^Gain times "InputLevelScalingFactor". */
    double getEffectiveInputGain() const noexcept { return effectiveInputGain.load(std::memory_order_relaxed); }
    bool isGateOn() const noexcept { return gateOn.load(std::memory_order_relaxed); }
    bool hasModel() const noexcept { return modelLoaded.load(std::memory_order_acquire); }

    /** The Volume taper: 0.4 v up to 0.5, then 0.2 + 1.6 (v - 0.5). */
    static double volumeTaper(double v) noexcept;

    /** For tests and diagnostics. */
    NamModelSlot& getModelSlot() noexcept { return *modelSlot; }
    RigvaleIRConvolver<float>& getCompensation(int channel) noexcept { return *compensation[(size_t)channel]; }

private:
    friend Kit;

    // One channel's signal objects.
    struct Channel
    {
        std::array<std::unique_ptr<TraceTonestack>, traceTonestackCount> tonestacks;
        std::array<VicanekFilter<double>, 3> bands; // bass, middle, treble
        std::unique_ptr<DefaultPowerampFilterOnly> poweramp;
        std::unique_ptr<RigvaleIRPostProcessor<float>> cabinet;
    };

    // The audio thread: keeps the snapshot; the kernel derives from it under the lock.
    void applySettings(const NeuralTracePlayerSettings& s) noexcept
    {
        taken = s;
        derivationPending = true;
    }
    void monoKernel(const double* in, double* out, int n) noexcept;
    void stereoKernel(const double* inL, const double* inR, double* outL, double* outR, int n) noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);
    void blockSizeChanged(int newSize);

    // Under the lock: the bands and the tonestack from a record.
    void derive(const NeuralTracePlayerSettings& s) noexcept;
    // Under the lock: one channel from the model's output on.
    void processChannelStages(int channel, double* io, int n) noexcept;
    void runAmplifierStages(int channel, double* io, int n) noexcept;
    void runFloatStage(RigvaleIRPostProcessor<float>* cabinetStage, RigvaleIRConvolver<float>* convolver, double* io, int n) noexcept;

    void updateStatus();
    void updateInputGain();
    // silenced and compensationEnabled from the current metadata.
    void updateCompensationState();
    void writeKnob(TraceToneKnob knob, float value);

    // Matching (NeuralTraceMatching.cpp), under the lock.
    Result matchTonestack(const String& whiteNoiseFile, std::vector<double>& response);
    Result storeProcessedSpectrum(const String& processedRecordingFile);
    Result matchCabinet(const String& testToneFile, std::vector<double>& response);
    bool readSection(const String& path, bool wholeFile, std::vector<double>& section);

    std::unique_ptr<NamModelSlot> modelSlot;
    std::array<Channel, 2> channels;
    std::array<std::unique_ptr<RigvaleIRConvolver<float>>, 2> compensation;

    // Written by the parameter and metadata handlers.
    std::atomic<double> gainFactor{ 1.0 };
    std::atomic<double> inputLevelScalingFactor{ 1.0 };
    std::atomic<double> effectiveInputGain{ 1.0 };
    std::atomic<bool> gateOn{ true };
    std::atomic<bool> modelLoaded{ false };

    // The audio thread's (and matching's, under the lock).
    NeuralTracePlayerSettings taken;
    NeuralTracePlayerSettings derived;
    bool derivationPending = true;
    int selectedType = -1;
    TraceTonestackType active;
    std::vector<float> floatScratch;

    std::mutex lock;
};

} // namespace Ostrum
