#pragma once

// Level followers and gain laws: the one-pole envelope follower and its instant-attack peak
// variant (meters), the peak hold, and the dynamic processors built on two followers (noise
// gate, hard-knee compressor; the soft-knee compressor derives from the compressor).
//
// They are plain data of the thread that processes: the owning unit sets thresholds and times
// where it derives its settings (the audio thread, before a block), never from another thread.
// The one exception is the peak holder, whose held value a meter reads and clears from the
// editor. None of these objects allocates memory.

#include <atomic>
#include <cmath>

namespace Ostrum
{

//==============================================================================
// One-pole follower: coefficient = 1 - exp(-1000 / (time * sampleRate)), so the envelope covers
// 1 - 1/e of a step in the given number of milliseconds. The float instance computes its
// coefficient in single precision.
template <typename T>
class EnvelopeDetector
{
public:
    EnvelopeDetector(T timeMs, float rate) : sampleRate(rate), time(timeMs), coefficient(computeCoefficient(timeMs, rate)), envelope(T(0))
    {
    }

    EnvelopeDetector(const EnvelopeDetector&) = delete;
    EnvelopeDetector& operator=(const EnvelopeDetector&) = delete;

    virtual ~EnvelopeDetector() = default;

    virtual void setSampleRate(float rate)
    {
        sampleRate = rate;
        updateCoefficient();
    }

    virtual void process(const T* in, T* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSample(in[i]);
    }

    // Moves an envelope held by the caller one step towards x.
    virtual void followInto(T x, T& value) { value = value + (x - value) * coefficient; }

    virtual T processSample(T x)
    {
        envelope = envelope + (x - envelope) * coefficient;
        return envelope;
    }

    virtual T processMagnitude(T x) { return processSample(std::abs(x)); }

    virtual void analyse(const T* in, int n)
    {
        for (int i = 0; i < n; ++i)
            processSample(std::abs(in[i]));
    }

    virtual void processMagnitudes(const T* in, T* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSample(std::abs(in[i]));
    }

    virtual void reset() { envelope = T(0); }

    virtual void setEnvelope(T value) { envelope = value; }

    void setTime(T timeMs)
    {
        time = timeMs;
        updateCoefficient();
    }

    T getTime() const { return time; }
    T getCoefficient() const { return coefficient; }
    T getEnvelope() const { return envelope; }
    float getSampleRate() const { return sampleRate; }

    static T computeCoefficient(T timeMs, float rate) { return T(1) - std::exp(T(-1000) / (timeMs * T(rate))); }

protected:
    void updateCoefficient() { coefficient = computeCoefficient(time, sampleRate); }

    float sampleRate;
    T time;
    T coefficient;
    T envelope;
};

extern template class EnvelopeDetector<float>;
extern template class EnvelopeDetector<double>;

//==============================================================================
// Instant attack, exponential release: the level meters' follower.
template <typename T>
class PeakDetector;

template <>
class PeakDetector<float> : public EnvelopeDetector<float>
{
public:
    PeakDetector(float timeMs, float rate) : EnvelopeDetector<float>(timeMs, rate) {}

    void followInto(float x, float& value) override
    {
        if (x > value)
            value = x;
        else
            value = value + (x - value) * coefficient;
    }

    float processSample(float x) override
    {
        followInto(x, envelope);
        return envelope;
    }
};

//==============================================================================
// The largest magnitude seen since the owner last cleared it.
template <typename T>
class PeakHolder;

template <>
class PeakHolder<float>
{
public:
    PeakHolder() = default;
    PeakHolder(const PeakHolder&) = delete;
    PeakHolder& operator=(const PeakHolder&) = delete;
    virtual ~PeakHolder() = default;

    void process(const float* in, int n)
    {
        float held = value.load(std::memory_order_relaxed);
        float peak = held;
        for (int i = 0; i < n; ++i)
        {
            const float magnitude = std::abs(in[i]);
            if (magnitude > peak)
                peak = magnitude;
        }
        // A clear from another thread between the load and this store must not be undone by a
        // smaller block peak, so only a larger value is ever written.
        while (peak > held && !value.compare_exchange_weak(held, peak, std::memory_order_relaxed))
        {
        }
    }

    float getValue() const { return value.load(std::memory_order_relaxed); }
    void clear() { value.store(0.0f, std::memory_order_relaxed); }

private:
    std::atomic<float> value{ 0.0f };
};

//==============================================================================
// Threshold and two followers that move one gain state: the attack follower while the detected
// value rises above the state, the release follower otherwise.
template <typename T>
class BaseDynamicProcessor;

template <>
class BaseDynamicProcessor<double>
{
public:
    BaseDynamicProcessor(double thresholdDb, double attackMs, double releaseMs, float sampleRate)
        : thresholdLinear(decibelsToGain(thresholdDb))
        , thresholdDecibels(thresholdDb)
        , attack(attackMs, sampleRate)
        , release(releaseMs, sampleRate)
    {
    }

    BaseDynamicProcessor(const BaseDynamicProcessor&) = delete;
    BaseDynamicProcessor& operator=(const BaseDynamicProcessor&) = delete;

    virtual void setAttackTime(double ms) { attack.setTime(ms); }
    virtual double getAttackTime() { return attack.getTime(); }
    virtual void setReleaseTime(double ms) { release.setTime(ms); }
    virtual double getReleaseTime() { return release.getTime(); }

    virtual void setTimes(double attackMs, double releaseMs)
    {
        setAttackTime(attackMs);
        setReleaseTime(releaseMs);
    }

    virtual void setThresholdDecibels(double dB)
    {
        thresholdDecibels = dB;
        thresholdLinear = decibelsToGain(dB);
    }

    virtual double getThresholdDecibels() { return thresholdDecibels; }

    virtual void setSampleRate(float rate)
    {
        attack.setSampleRate(rate);
        release.setSampleRate(rate);
    }

    virtual void reset()
    {
        gainState = 0.0;
        attack.reset();
        release.reset();
    }

    virtual ~BaseDynamicProcessor() = default;

    virtual void process(const double* in, double* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSample(in[i]);
    }

    // x is the detector value (callers pass magnitudes); returns the smoothed state.
    virtual double processSample(double x)
    {
        follow(x, gainState);
        return gainState;
    }

    double getThresholdLinear() const { return thresholdLinear; }
    double getGainState() const { return gainState; }
    const EnvelopeDetector<double>& getAttackFollower() const { return attack; }
    const EnvelopeDetector<double>& getReleaseFollower() const { return release; }

    static double decibelsToGain(double dB) { return std::pow(10.0, dB / 20.0); }

protected:
    // One step of the state towards target: attack when the target lies above it.
    void follow(double target, double& state)
    {
        if (target > state)
            attack.followInto(target, state);
        else
            release.followInto(target, state);
    }

    double thresholdLinear;
    double thresholdDecibels;
    EnvelopeDetector<double> attack;
    EnvelopeDetector<double> release;
    double gainState = 0.0;
};

//==============================================================================
// Noise gate law: the state follows 1 while |x| is strictly above the threshold and 0 otherwise,
// so it opens with the attack time and closes with the release time.
template <typename T>
class Gate;

template <>
class Gate<double> : public BaseDynamicProcessor<double>
{
public:
    using BaseDynamicProcessor<double>::BaseDynamicProcessor;

    ~Gate() override = default;

    double processSample(double x) override
    {
        const double open = (std::abs(x) - thresholdLinear > 0.0) ? 1.0 : 0.0;
        follow(open, gainState);
        lastGain = gainState;
        return gainState * x;
    }

    double getLastGain() const { return lastGain; }
    void setLastGain(double gain) { lastGain = gain; }

protected:
    double lastGain = 0.0;
};

//==============================================================================
// Hard-knee compressor law. The state follows the excess of the detector level over the
// threshold in dB; the output level above the threshold is slope times that smoothed excess.
template <typename T>
class Compressor;

template <>
class Compressor<double> : public BaseDynamicProcessor<double>
{
public:
    using BaseDynamicProcessor<double>::BaseDynamicProcessor;

    void reset() override
    {
        BaseDynamicProcessor<double>::reset();
        lastGain = 1.0;
    }

    ~Compressor() override = default;

    void process(const double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSidechainSample(in[i], in[i]);
    }

    double processSample(double x) override { return processSidechainSample(x, x); }

    virtual void setSlope(double newSlope) { slope = newSlope; }

    virtual double getLastGain() { return lastGain; }

    virtual void processSidechain(const double* detector, const double* in, double* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSidechainSample(detector[i], in[i]);
    }

    virtual double processSidechainSample(double detector, double x)
    {
        double gain = 1.0;
        return Compressor::processSidechainSampleWithGain(detector, x, gain);
    }

    virtual void processSidechainWithGains(const double* detector, const double* in, double* out, double* gains, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSidechainSampleWithGain(detector[i], in[i], gains[i]);
    }

    virtual void processWithGains(const double* in, double* out, double* gains, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSampleWithGain(in[i], gains[i]);
    }

    virtual double processSidechainSampleWithGain(double detector, double x, double& gain)
    {
        const double y = computeGain(detector, x, gain);
        lastGain = gain;
        return y;
    }

    virtual double processSampleWithGain(double x, double& gain) { return processSidechainSampleWithGain(x, x, gain); }

    // Writes the gain for this sample and returns gain * x. A detector of 0 (-inf dB) or NaN
    // counts as no excess.
    virtual double computeGain(double detector, double x, double& gain)
    {
        const double threshold = thresholdDecibels;
        const double level = 20.0 * std::log10(std::abs(detector)) - threshold;
        const double over = level > 0.0 ? level : 0.0;

        follow(over, gainState);
        const double state = gainState;
        if (state > 0.0)
        {
            const double k = slope;
            gain = std::pow(10.0, ((threshold + k * state) - (threshold + state)) * 0.05);
        }
        else
        {
            gain = 1.0;
        }
        return gain * x;
    }

    double getSlope() const { return slope; }

protected:
    double slope = 1.0;
    double lastGain = 1.0;
};

} // namespace Ostrum
