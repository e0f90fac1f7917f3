#pragma once

// Level followers and gain laws: the one-pole envelope follower and its instant-attack peak
// variant (meters), the peak hold, and the dynamic processors built on two followers (noise
// gate, hard-knee compressor; the soft-knee compressor derives from the compressor).
//
// Every field is a relaxed atomic: the owning unit may change thresholds and times from the
// thread that delivers parameter changes while the audio thread processes, and meters are read
// by the editor. On x86-64 a relaxed load or store is a plain move, so this costs nothing on
// the audio path. None of these objects allocates memory.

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
        sampleRate.store(rate, std::memory_order_relaxed);
        updateCoefficient();
    }

    virtual void process(const T* in, T* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSample(in[i]);
    }

    // Moves an envelope held by the caller one step towards x.
    virtual void followInto(T x, T& value) { value = value + (x - value) * coefficient.load(std::memory_order_relaxed); }

    virtual T processSample(T x)
    {
        T value = envelope.load(std::memory_order_relaxed);
        value = value + (x - value) * coefficient.load(std::memory_order_relaxed);
        envelope.store(value, std::memory_order_relaxed);
        return value;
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

    virtual void reset() { envelope.store(T(0), std::memory_order_relaxed); }

    virtual void setEnvelope(T value) { envelope.store(value, std::memory_order_relaxed); }

    void setTime(T timeMs)
    {
        time.store(timeMs, std::memory_order_relaxed);
        updateCoefficient();
    }

    T getTime() const { return time.load(std::memory_order_relaxed); }
    T getCoefficient() const { return coefficient.load(std::memory_order_relaxed); }
    T getEnvelope() const { return envelope.load(std::memory_order_relaxed); }
    float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }

    static T computeCoefficient(T timeMs, float rate) { return T(1) - std::exp(T(-1000) / (timeMs * T(rate))); }

protected:
    void updateCoefficient()
    {
        coefficient.store(computeCoefficient(time.load(std::memory_order_relaxed), sampleRate.load(std::memory_order_relaxed)),
                          std::memory_order_relaxed);
    }

    std::atomic<float> sampleRate;
    std::atomic<T> time;
    std::atomic<T> coefficient;
    std::atomic<T> envelope;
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
            value = value + (x - value) * coefficient.load(std::memory_order_relaxed);
    }

    float processSample(float x) override
    {
        float value = envelope.load(std::memory_order_relaxed);
        followInto(x, value);
        envelope.store(value, std::memory_order_relaxed);
        return value;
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
        thresholdDecibels.store(dB, std::memory_order_relaxed);
        thresholdLinear.store(decibelsToGain(dB), std::memory_order_relaxed);
    }

    virtual double getThresholdDecibels() { return thresholdDecibels.load(std::memory_order_relaxed); }

    virtual void setSampleRate(float rate)
    {
        attack.setSampleRate(rate);
        release.setSampleRate(rate);
    }

    virtual void reset()
    {
        gainState.store(0.0, std::memory_order_relaxed);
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
        double state = gainState.load(std::memory_order_relaxed);
        follow(x, state);
        gainState.store(state, std::memory_order_relaxed);
        return state;
    }

    double getThresholdLinear() const { return thresholdLinear.load(std::memory_order_relaxed); }
    double getGainState() const { return gainState.load(std::memory_order_relaxed); }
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

    std::atomic<double> thresholdLinear;
    std::atomic<double> thresholdDecibels;
    EnvelopeDetector<double> attack;
    EnvelopeDetector<double> release;
    std::atomic<double> gainState{ 0.0 };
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
        const double open = (std::abs(x) - thresholdLinear.load(std::memory_order_relaxed) > 0.0) ? 1.0 : 0.0;
        double state = gainState.load(std::memory_order_relaxed);
        follow(open, state);
        gainState.store(state, std::memory_order_relaxed);
        lastGain.store(state, std::memory_order_relaxed);
        return state * x;
    }

    double getLastGain() const { return lastGain.load(std::memory_order_relaxed); }
    void setLastGain(double gain) { lastGain.store(gain, std::memory_order_relaxed); }

protected:
    std::atomic<double> lastGain{ 0.0 };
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
        lastGain.store(1.0, std::memory_order_relaxed);
    }

    ~Compressor() override = default;

    void process(const double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSidechainSample(in[i], in[i]);
    }

    double processSample(double x) override { return processSidechainSample(x, x); }

    virtual void setSlope(double newSlope) { slope.store(newSlope, std::memory_order_relaxed); }

    virtual double getLastGain() { return lastGain.load(std::memory_order_relaxed); }

    virtual void processSidechain(const double* detector, const double* in, double* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSidechainSample(detector[i], in[i]);
    }

    virtual double processSidechainSample(double detector, double x)
    {
        double gain = 1.0;
        const double y = computeGain(detector, x, gain);
        lastGain.store(gain, std::memory_order_relaxed);
        return y;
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
        lastGain.store(gain, std::memory_order_relaxed);
        return y;
    }

    virtual double processSampleWithGain(double x, double& gain) { return processSidechainSampleWithGain(x, x, gain); }

    // Writes the gain for this sample and returns gain * x. A detector of 0 (-inf dB) or NaN
    // counts as no excess.
    virtual double computeGain(double detector, double x, double& gain)
    {
        const double threshold = thresholdDecibels.load(std::memory_order_relaxed);
        const double level = 20.0 * std::log10(std::abs(detector)) - threshold;
        const double over = level > 0.0 ? level : 0.0;

        double state = gainState.load(std::memory_order_relaxed);
        follow(over, state);
        gainState.store(state, std::memory_order_relaxed);

        if (state > 0.0)
        {
            const double k = slope.load(std::memory_order_relaxed);
            gain = std::pow(10.0, ((threshold + k * state) - (threshold + state)) * 0.05);
        }
        else
        {
            gain = 1.0;
        }
        return gain * x;
    }

    double getSlope() const { return slope.load(std::memory_order_relaxed); }

protected:
    std::atomic<double> slope{ 1.0 };
    std::atomic<double> lastGain{ 1.0 };
};

} // namespace Ostrum
