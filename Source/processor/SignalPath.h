#pragma once

// The plug-in's signal path for one host block: input gain and meters, tuner and gates, the
// chain of units in one of three routings, output gain and meters, and the guard that keeps
// non-finite samples from the host.
//
// Routings (with two or more output channels; one output channel always runs mono):
//   mono (0):           every unit on the left channel; the right channel leaves as a copy.
//   mono to stereo (1): a mono input up to the post delay or reverb, which opens the stereo
//                       image; the effects after it run a left and a right unit.
//   stereo (2):         both channels from the input on, with the pre effects and gates doubled.
// While the preview is active, the gate output goes through the preview player alone.
//
// Threads. process runs on the audio thread and allocates nothing. The routing, the gains and
// the preview flag are atomics that other threads change between blocks; a block sees either the
// old or the new value of each. The meters are published as atomics at the end of each block for
// the editor. Rate, block size and reset are configuration calls, serialised with processing
// (the reset also runs on the audio thread, from the guard).

#include "Source/processor/RigUnits.h"

#include "Source/neural/MultiplicativeSmoother.h"
#include "framework/application/units/AudioProcessor.h"
#include "framework/dsp/Dynamics.h"

#include <atomic>

class RigvaleSignalPath
{
public:
    enum Routing : int
    {
        monoRouting = 0,
        monoToStereoRouting = 1,
        stereoRouting = 2
    };

    using Units = RigvaleUnits;

    explicit RigvaleSignalPath(const Units& units);

    RigvaleSignalPath(const RigvaleSignalPath&) = delete;
    RigvaleSignalPath& operator=(const RigvaleSignalPath&) = delete;

    // ---- configuration -----------------------------------------------------------------------

    /** Every unit, then the meters (their release follows the rate), the preview player last. */
    void setSampleRate(float rate);

    /** The largest block to every unit, the preview player last. */
    void setBlockSize(int n);

    /** Clears the input peak, every unit's memory and the meters; the next block takes its
        output gain at once. */
    void reset();

    // ---- the audio thread --------------------------------------------------------------------

    /** One block, in place: channels[0] holds the input (channels[1] too in stereo), and
        outputChannels channels of n samples leave with the output, times outputGain: a new
        gain glides there over outputRampMs (the first block after construction or a reset
        takes it at once). Returns true when the guard
        zeroed non-finite samples (or their sum overflowed): the owner then resets everything. */
    bool process(float* const* channels, int outputChannels, int n, float outputGain) noexcept;

    /** The three delays follow a host tempo: a finite tempo of 2 to 960 BPM reaches each delay
        whose own tempo differs; anything else leaves them at their last tempo. */
    void setDelayTempo(double bpm) noexcept;

    /** Silences the rig (or the preview player) for 150 ms so that a new amplifier or trace
        settles before it is heard; nothing unless the unit is on. Any thread: the unit applies
        the status at its next block. */
    void startUnitFadeOut(bool previewUnit);

    // ---- state other threads set and read ------------------------------------------------------

    /** Linear; 2 is what the session's input level 0.5 (0 dB on its scale) stands for. */
    std::atomic<float> inputGain{ 2.0f };
    std::atomic<int> routingMode{ monoRouting };
    std::atomic<bool> previewPlayerActive{ false };

    /** The input's held peak before the input gain; the editor reads and clears it. */
    Ostrum::PeakHolder<float> inputPeakHolder;

    /** The meters' levels after the last block (left and right). */
    float getInputLevel(int channel) const noexcept { return inputLevels[channel & 1].load(std::memory_order_relaxed); }
    float getOutputLevel(int channel) const noexcept { return outputLevels[channel & 1].load(std::memory_order_relaxed); }

    /** The meters' release, in ms. */
    static constexpr float meterTimeMs = 200.0f;

    /** How long a unit stays silent after a fade-out start, in ms. */
    static constexpr float fadeOutMs = 150.0f;

    /** How long a change of the output gain glides, in ms: by a constant factor per sample, as
        the neural model's gains do, so that a step of the level is never a click. */
    static constexpr float outputRampMs = 50.0f;

private:
    template <typename F>
    void forEachUnit(F&& f);

    void runChain(int mode, float* left, float* right, int n) noexcept;
    bool outputStage(bool stereo, float* const* channels, int outputChannels, int n, float outputGain) noexcept;
    void publishMeters() noexcept;
    void setOutputRampRate(float rate);
    void applyOutputGain(float gain, float* left, float* right, int n) noexcept;

    Units units;
    Ostrum::PeakDetector<float> inputMeterLeft{ 1.0f, 44100.0f };
    Ostrum::PeakDetector<float> inputMeterRight{ 1.0f, 44100.0f };
    Ostrum::PeakDetector<float> outputMeterLeft{ 1.0f, 44100.0f };
    Ostrum::PeakDetector<float> outputMeterRight{ 1.0f, 44100.0f };
    std::atomic<float> inputLevels[2] = { 0.0f, 0.0f };
    std::atomic<float> outputLevels[2] = { 0.0f, 0.0f };
    Ostrum::MultiplicativeSmoother outputRamp{ 1.0f };
    int outputRampSamples = 0;
    bool outputRampPrimed = false;
};
