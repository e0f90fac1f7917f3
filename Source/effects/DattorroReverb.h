#pragma once

// The long plate: the published plate topology (pre-delay, input band limit, four input
// diffusers, a tank of two cross-coupled halves with a modulated diffuser, a long delay, damping,
// a second diffuser and a second long delay each; seven signed output taps per side), run by the
// multi reverb as algorithm 0 under a processor crossfader.
//
// Its eight diffuser lengths are the published millisecond values converted to samples twice,
// which makes them about rate / 1000 times longer than published (seconds instead of
// milliseconds). That is this plate's sound and is kept: the lines hold 455,865 samples at
// 44.1 kHz. They are allocated at construction and at a rate change only; sizes only shorten them.
// The modulated diffusers read their own line a few samples behind the write position.
//
// A plain class: its owner runs it sample by sample (tick) or through the block forms, and sets
// its parameters between blocks on the thread that processes it.

#include "Source/effects/FractionalTappedDelayLine.h"
#include "Source/effects/PlateOutputs.h"
#include "framework/dsp/IIRFilter.h"
#include "framework/dsp/PlateReverbTuning.h"

namespace Ostrum
{

template <typename T>
class DattorroReverb
{
public:
    enum ParameterId
    {
        preDelayParameter = 0,
        earlyReflectionsParameter = 1,
        bandwidthParameter = 2,
        decayParameter = 3,
        dampingParameter = 4,
        decayDiffusionParameter = 5,
        sizeParameter = 6,
        modulationDepthParameter = 7,
        dryParameter = 8,
        wetParameter = 9
    };

    /** The longest pre-delay the line is sized for; longer ones are held to it. */
    static constexpr double maxPreDelayMs = 200.0;

    explicit DattorroReverb(float rate = 44100.0f);

    /** One sample pair into the plate; outputLeft and outputRight then hold its outputs. */
    void tick(T a, T b) noexcept;
    T outputLeft() const noexcept { return left; }
    T outputRight() const noexcept { return right; }

    /** 0 pre-delay ms (1 sample at 0 or below), 1 early reflections, 2 bandwidth, 3 decay,
        4 damping, 5 decay diffusion 1, 6 size (at most 1), 7 modulation depth, 8 dry, 9 wet;
        other ids change nothing. Never allocates. */
    void setParameter(int id, double value) noexcept;
    /** The stored value of id, 0 for other ids. */
    double getParameter(int id) const noexcept;

    /** Configuration: every line keeps its time, every filter its cut-off; then reset. */
    void setSampleRate(float rate);
    void reset() noexcept;
    /** The signal state of another plate of the same rate (for a crossfade that starts from it). */
    void copyState(const DattorroReverb& other) noexcept;

    /** Block forms with the plate's early reflections and its dry and wet gains; in may equal out.
        Mono sums both outputs. Stereo without a right input runs as one to two. */
    void processMono(const T* in, T* out, int n) noexcept;
    void processMonoToStereo(const T* in, T* out0, T* out1, int n) noexcept;
    void processStereo(const T* in0, const T* in1, T* out0, T* out1, int n) noexcept;

    // Inspection (tests, the owner's tuning).
    float getSampleRate() const noexcept { return sampleRate; }
    const ScaledDelayLine<T>& getDiffuser(int i) const noexcept { return diffusers[i]; }
    const DelayLine<T>& getPreDelay() const noexcept { return preDelay; }
    const PlateOutputTaps& getOutputTaps() const noexcept { return taps; }
    const OnePoleLowPassFilter& getBandwidthFilter() const noexcept { return bandwidthLP; }
    const OnePoleLowPassFilter& getReflectionFilter(int side) const noexcept
    {
        return side == 0 ? reflections.lowPassLeft : reflections.lowPassRight;
    }
    const OnePoleLowPassFilter& getDampingFilter(int side) const noexcept { return side == 0 ? dampLeft : dampRight; }

private:
    /** The early reflections of both sides of one input pair, low-passed. */
    void reflect(T xL, T xR, T& eL, T& eR) noexcept
    {
        eL = reflections.left(xL);
        eR = reflections.right(xR);
    }

    void resizeDiffusers() noexcept;

    float sampleRate;
    LowFrequencyOscillator lfo;
    EarlyReflections<T> reflections;
    DelayLine<T> preDelay;
    DelayLine<T> tank[4];
    OnePoleLowPassFilter bandwidthLP, dampLeft, dampRight;
    // ap1..ap4 the input diffusers, ap5 and ap7 the modulated tank stages, ap6 and ap8 the second ones.
    ScaledDelayLine<T> diffusers[8];

    T dry = T(1), wet = T(0.5);
    double preDelayMs = 10.0, erLevel = 0.0, decay = 0.5, bandwidth = 0.9995, damping = 0.0005, decayDiffusion1 = 0.7;
    T outputGain = T(0.6);
    double size = 1.0, modDepth = 1.0;
    PlateOutputTaps taps;
    PlateOutputPoints outputPoints;
    T left = T(0), right = T(0);
    // No block ran since the lines were last zeroed (or made): a reset then leaves them as they
    // are. Zeroing the lines of reverbs that never played was much of an instance's start-up.
    bool linesClear = true;
};

extern template class DattorroReverb<double>;

} // namespace Ostrum
