#include "framework/dsp/DelayEffect.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

namespace
{

String text(const char* s) { return String::fromUTF8(s); }

} // namespace

// ---- BaseMultichannelDelayEffect -----------------------------------------------------------------

template <typename T, int Channels>
alignas(16) const float BaseMultichannelDelayEffect<T, Channels>::tempoDivisions[tempoDivisionCount] = {
    1.0f / 48.0f, 1.0f / 32.0f, 3.0f / 64.0f, 1.0f / 24.0f, 1.0f / 16.0f, 3.0f / 32.0f, 1.0f / 12.0f,
    1.0f / 8.0f,  3.0f / 16.0f, 1.0f / 6.0f,  1.0f / 4.0f,  3.0f / 8.0f,  1.0f / 3.0f,  1.0f / 2.0f,
    3.0f / 4.0f,  2.0f / 3.0f,  1.0f,         3.0f / 2.0f,  4.0f / 3.0f,  2.0f,         3.0f,
};

template <typename T, int Channels>
BaseMultichannelDelayEffect<T, Channels>::BaseMultichannelDelayEffect(const String& name, int parameterCount, float minDelayMs,
                                                                      float maxDelayMs, float rate)
    : ProgrammableSpecializedAudioProcessor<T>(name, parameterCount, Channels, Channels, rate)
    , maximumDelayMs(maxDelayMs)
    , delayTimeMs(0.5f * (minDelayMs + maxDelayMs))
{
    const int maxSamples = lengthToSamples(maxDelayMs, delayInMilliseconds, rate);
    for (auto& line : lines)
        line = std::make_unique<DelayLine<T>>(maxSamples, rate);
    sizeLines();

    this->declareParameter(statusParameter, text("Status"), 1.0f, ParameterRange());
    this->declareParameter(delayTimeParameter, text("Delay Time"), 0.5f, ParameterRange(minDelayMs, maxDelayMs));
    this->declareParameter(delayTempoParameter, text("Delay Tempo"), 0.5f, ParameterRange());
    this->declareParameter(bpmSyncParameter, text("BPM Sync"), 0.0f, ParameterRange());
    this->declareParameter(feedbackParameter, text("Feedback"), 0.5f, ParameterRange());
    this->declareParameter(dryLevelParameter, text("Dry Level"), 0.5f, ParameterRange());
    this->declareParameter(wetLevelParameter, text("Wet Level"), 0.5f, ParameterRange());
    this->declareParameter(tailSpilloverParameter, text("Tail Spillover"), 0.0f, ParameterRange());
}

template <typename T, int Channels>
bool BaseMultichannelDelayEffect<T, Channels>::handleDelayParameter(int, float)
{
    return false;
}

template <typename T, int Channels>
void BaseMultichannelDelayEffect<T, Channels>::parameterChanged(int index, float value)
{
    if (index >= statusParameter && index <= tailSpilloverParameter && handleDelayParameter(index, value))
        return;
    auto real = [&] { return this->getParameterInfo(index).mapThroughResponseCurve(value); };
    switch (index)
    {
        case statusParameter:
            if (value >= 0.5f)
                this->setStatus(UnitStatus::On);
            else if (tailSpillover.load(std::memory_order_relaxed) >= 0.5f)
                this->setStatus(UnitStatus::TailSpillOver);
            else
            {
                this->setStatus(UnitStatus::Bypassed);
                // The lines are cleared by the thread that processes, before its next block.
                resetRequested.store(true, std::memory_order_release);
            }
            return;
        case delayTimeParameter: delayTimeMs.store(real(), std::memory_order_relaxed); break;
        case delayTempoParameter: delayTempo.store(value, std::memory_order_relaxed); break;
        case bpmSyncParameter: tempoSync.store(value >= 0.5f, std::memory_order_relaxed); break;
        case feedbackParameter: feedbackValue.store(static_cast<T>(value), std::memory_order_relaxed); break;
        case dryLevelParameter: dryValue.store(static_cast<T>(real()), std::memory_order_relaxed); break;
        case wetLevelParameter: wetValue.store(static_cast<T>(real()), std::memory_order_relaxed); break;
        case tailSpilloverParameter: tailSpillover.store(value, std::memory_order_relaxed); return;
        default: return;
    }
    markChanged();
}

template <typename T, int Channels>
void BaseMultichannelDelayEffect<T, Channels>::setTempoSyncAvailable(bool available)
{
    if (available == tempoSyncAvailable)
        return;
    tempoSyncAvailable = available;
    sizeLines();
    applySettings();
}

template <typename T, int Channels>
int BaseMultichannelDelayEffect<T, Channels>::tempoDelaySamples(float x, float bpm, float rate) noexcept
{
    const float position = std::trunc(static_cast<float>(tempoDivisionCount) * x);
    int i = 0;
    if (position >= static_cast<float>(tempoDivisionCount))
        i = tempoDivisionCount - 1;
    else if (position > 0.0f)
        i = static_cast<int>(position);
    const float ms = tempoDivisions[i] * (60000.0f / bpm * 4.0f);
    return lengthToSamples(ms, delayInMilliseconds, rate);
}

template <typename T, int Channels>
void BaseMultichannelDelayEffect<T, Channels>::applyPendingChangesSlowly() noexcept
{
    if (resetRequested.exchange(false, std::memory_order_acquire))
        onReset();
    if (changed.exchange(false, std::memory_order_acq_rel))
        applySettings();
}

template <typename T, int Channels>
void BaseMultichannelDelayEffect<T, Channels>::applySettings() noexcept
{
    feedback = feedbackValue.load(std::memory_order_relaxed);
    wet = wetValue.load(std::memory_order_relaxed);
    dry = dryValue.load(std::memory_order_relaxed);
    const float rate = this->sampleRate;
    const int samples =
        tempoSync.load(std::memory_order_relaxed)
            ? tempoDelaySamples(delayTempo.load(std::memory_order_relaxed), validTempo.load(std::memory_order_relaxed), rate)
            : lengthToSamples(delayTimeMs.load(std::memory_order_relaxed), delayInMilliseconds, rate);
    setLineDelays(samples);
}

template <typename T, int Channels>
void BaseMultichannelDelayEffect<T, Channels>::setLineDelays(int samples) noexcept
{
    // A delay of 0 would read the slot being written (a whole buffer ago); the line never grows.
    samples = std::clamp(samples, 1, getLongestDelaySamples());
    for (auto& line : lines)
        line->setDelaySamples(samples);
    updateTailLength();
}

template <typename T, int Channels>
void BaseMultichannelDelayEffect<T, Channels>::updateTailLength() noexcept
{
    const float d = std::max(0.0f, static_cast<float>(lines[0]->getDelay()) / this->sampleRate * 1000.0f);
    // Feedback and wet beyond their ranges must not keep the count running for ever.
    const float f = std::clamp(static_cast<float>(feedback), 0.0f, 1.0f);
    float e = std::min(static_cast<float>(wet), 1.0f);
    int n = 1;
    while (e > 1.0e-6f)
    {
        e = e * f * 0.99f;
        ++n;
    }
    tailMs = std::min(120000.0f, static_cast<float>(n) * d * 4.0f);
    const float rate = this->settleLengthRate.load(std::memory_order_relaxed);
    this->settleLength.store(ceilToDelaySamples(static_cast<double>(tailMs * rate / 1000.0f)), std::memory_order_relaxed);
    this->targetStatus.store(UnitStatus::Bypassed, std::memory_order_relaxed);
}

template <typename T, int Channels>
void BaseMultichannelDelayEffect<T, Channels>::sizeLines()
{
    const float rate = this->sampleRate;
    int longest = std::max(1, lengthToSamples(maximumDelayMs, delayInMilliseconds, rate));
    if (tempoSyncAvailable)
        longest = std::max(longest, lengthToSamples(longestTempoDelayMs, delayInMilliseconds, rate));
    for (auto& line : lines)
    {
        if (line->getDelay() > longest)
            line->setDelaySamples(longest);
        line->setCapacity(longest + 2);
    }
}

template <typename T, int Channels>
void BaseMultichannelDelayEffect<T, Channels>::onSampleRateChange(float, float newRate)
{
    sizeLines();
    for (auto& line : lines)
        line->setSampleRate(newRate);
    // The delay is taken from the parameters again, so that it is the parameter's time at this
    // rate whatever rates the unit went through (re-rating a line rounds up each time).
    applySettings();
}

template <typename T, int Channels>
void BaseMultichannelDelayEffect<T, Channels>::onReset()
{
    for (auto& line : lines)
        line->clear();
}

template <typename T, int Channels>
void BaseMultichannelDelayEffect<T, Channels>::onTempo(float bpm)
{
    // A tempo of 0 or less, or one that is not a number, leaves the last valid tempo in force.
    if (!(bpm > 0.0f) || !std::isfinite(bpm))
        return;
    validTempo.store(bpm, std::memory_order_relaxed);
    markChanged();
}

template <typename T, int Channels>
void BaseMultichannelDelayEffect<T, Channels>::onGroupStatusChanging(UnitStatus newGroupStatus, bool immediate)
{
    if (newGroupStatus != UnitStatus::Bypassed)
        return;
    applyPendingChanges();
    if (tailSpillover.load(std::memory_order_relaxed) < 0.5f || immediate)
        this->reset();
    else if (this->getStatus() != UnitStatus::TailSpillOver)
        this->setStatus(UnitStatus::TailSpillOver);
}

template class BaseMultichannelDelayEffect<double, 2>;

// ---- FilteredPingPongDelayEffect -----------------------------------------------------------------

template <typename T>
FilteredPingPongDelayEffect<T>::FilteredPingPongDelayEffect(const String& name, float minDelayMs, float maxDelayMs, float rate)
    : Base(name, 14, minDelayMs, maxDelayMs, rate)
{
    for (int c = 0; c < 2; ++c)
    {
        highPass[c].initUnityPeak(1000.0f, 0.70710677f, rate);
        lowPass[c].initUnityPeak(1000.0f, 0.70710677f, rate);
        auto& lfo = oscillators[c];
        lfo.waveform = LowFrequencyOscillator::sine;
        lfo.frequency = 1.0;
        lfo.depth = 1.0;
        lfo.offset = 0.0;
        lfo.startPhase = 0.0;
        lfo.phase = 0.0;
        lfo.setSampleRate(rate);
    }
    modulationRange.store(lengthToSamples(maxDelayMs / 5000.0f, delayInMilliseconds, rate), std::memory_order_relaxed);

    this->declareParameter(hpfFrequencyParameter, text("HPF Frequency"), 0.0f,
                           ParameterRange(10.0f, 10000.0f, ParameterCurve(slowStartCurve, 9.0f, 0.0f)));
    this->declareParameter(lpfFrequencyParameter, text("LPF Frequency"), 1.0f,
                           ParameterRange(500.0f, 22000.0f, ParameterCurve(slowStartCurve, 9.0f, 0.0f)));
    this->declareParameter(pingPongParameter, text("Ping Pong"), 1.0f, ParameterRange());
    this->declareParameter(modulationRateParameter, text("Modulation Rate"), 0.0f, ParameterRange(0.1f, 10.0f));
    this->declareParameter(modulationDepthParameter, text("Modulation Depth"), 0.0f, ParameterRange());
    this->declareParameter(modulationTypeParameter, text("Modulation Type"), 0.0f, ParameterRange());

    for (int c = 0; c < 2; ++c)
    {
        highPass[c].type = VicanekFilter<T>::highPass;
        lowPass[c].type = VicanekFilter<T>::lowPass;
        oscillators[c].depth = 0.5;
        oscillators[c].offset = 0.5;
    }
    this->applyAllParameters();
    applySettings();
    for (int c = 0; c < 2; ++c)
    {
        // Both sections take their frequencies now, whatever the applied values compared with.
        highPass[c].frequency = highPassFrequency.load(std::memory_order_relaxed);
        highPass[c].updateCoefficients();
        lowPass[c].frequency = lowPassFrequency.load(std::memory_order_relaxed);
        lowPass[c].updateCoefficients();
    }
}

template <typename T>
void FilteredPingPongDelayEffect<T>::parameterChanged(int index, float value)
{
    if (index < hpfFrequencyParameter)
    {
        Base::parameterChanged(index, value);
        return;
    }
    if (index > modulationTypeParameter)
        return;
    const float real = this->getParameterInfo(index).mapThroughResponseCurve(value);
    switch (index)
    {
        case hpfFrequencyParameter: highPassFrequency.store(real, std::memory_order_relaxed); break;
        case lpfFrequencyParameter: lowPassFrequency.store(real, std::memory_order_relaxed); break;
        case pingPongParameter: pingPongValue.store(value >= 0.5f, std::memory_order_relaxed); break;
        case modulationRateParameter: modulationRate.store(real, std::memory_order_relaxed); break;
        case modulationDepthParameter: modulationDepthValue.store(real, std::memory_order_relaxed); break;
        case modulationTypeParameter:
        {
            const float w = std::trunc(5.0f * value);
            int waveform = w >= 5.0f ? 4 : (w > 0.0f ? static_cast<int>(w) : 0);
            modulationWaveform.store(waveform, std::memory_order_relaxed);
            break;
        }
        default: break;
    }
    this->markChanged();
}

template <typename T>
void FilteredPingPongDelayEffect<T>::setModulationRangeMs(float ms)
{
    modulationRange.store(lengthToSamples(ms, delayInMilliseconds, this->sampleRate), std::memory_order_relaxed);
    this->markChanged();
}

template <typename T>
void FilteredPingPongDelayEffect<T>::applySettings() noexcept
{
    Base::applySettings();
    const float hp = highPassFrequency.load(std::memory_order_relaxed);
    const float lp = lowPassFrequency.load(std::memory_order_relaxed);
    const double rate = modulationRate.load(std::memory_order_relaxed);
    const int waveform = modulationWaveform.load(std::memory_order_relaxed);
    for (int c = 0; c < 2; ++c)
    {
        if (highPass[c].frequency != hp)
        {
            highPass[c].frequency = hp;
            highPass[c].updateCoefficients();
        }
        if (lowPass[c].frequency != lp)
        {
            lowPass[c].frequency = lp;
            lowPass[c].updateCoefficients();
        }
        if (oscillators[c].frequency != rate)
            oscillators[c].setFrequency(rate);
        oscillators[c].waveform = waveform;
    }
    pingPong = pingPongValue.load(std::memory_order_relaxed);
    modulationDepth = modulationDepthValue.load(std::memory_order_relaxed);
    range = static_cast<double>(modulationRange.load(std::memory_order_relaxed));
}

template <typename T>
void FilteredPingPongDelayEffect<T>::onSampleRateChange(float oldRate, float newRate)
{
    Base::onSampleRateChange(oldRate, newRate);
    for (int c = 0; c < 2; ++c)
    {
        highPass[c].sampleRate = newRate;
        highPass[c].updateCoefficients();
        lowPass[c].sampleRate = newRate;
        lowPass[c].updateCoefficients();
        oscillators[c].setSampleRate(newRate);
    }
    const double scaled = std::trunc(static_cast<double>(modulationRange.load(std::memory_order_relaxed))
                                     * (static_cast<double>(newRate) / static_cast<double>(oldRate)));
    modulationRange.store(scaled > 0.0 && scaled < 2147483647.0 ? static_cast<int>(scaled) : 0, std::memory_order_relaxed);
    range = static_cast<double>(modulationRange.load(std::memory_order_relaxed));
}

template <typename T>
void FilteredPingPongDelayEffect<T>::onReset()
{
    Base::onReset();
    for (int c = 0; c < 2; ++c)
    {
        highPass[c].reset();
        lowPass[c].reset();
        oscillators[c].resetPhase();
    }
}

template <typename T>
T FilteredPingPongDelayEffect<T>::echo(int c, double m) noexcept
{
    const DelayLine<T>& line = *this->lines[c];
    const T* buffer = line.getBuffer();
    const int capacity = line.getCapacity();
    const double delay = static_cast<double>(line.getDelay());
    double p = delay - range * (m * modulationDepth);
    if (!(p > 0.0))
        return buffer[line.getReadIndex()];
    p = std::min(p, static_cast<double>(capacity - 2));
    const int k = static_cast<int>(p);
    int j = line.getWriteIndex() - k;
    if (j < 0)
        j += capacity;
    const int before = j == 0 ? capacity - 1 : j - 1;
    return buffer[j] + (buffer[before] - buffer[j]) * static_cast<T>(p - k);
}

template <typename T>
void FilteredPingPongDelayEffect<T>::runMono(const T* in, T* out, int n)
{
    this->applyPendingChanges();
    DelayLine<T>& line = *this->lines[0];
    const T fb = this->feedback, w = this->wet, d = this->dry;
    const bool moving = range * modulationDepth != 0.0;
    LowFrequencyOscillator& lfo = oscillators[0];
    for (int i = 0; i < n; ++i)
    {
        const T x = in[i];
        line.write(fb * line.readDelayed() + x);
        line.advance();
        double m = 0.0;
        if (moving)
            m = lfo.nextValue();
        else
            lfo.advance();
        out[i] = filtered(0, echo(0, m)) * w + x * d;
    }
}

template <typename T>
template <bool PingPong>
void FilteredPingPongDelayEffect<T>::runOneToTwo(const T* in, T* outL, T* outR, int n) noexcept
{
    DelayLine<T>& left = *this->lines[0];
    DelayLine<T>& right = *this->lines[1];
    const T fb = this->feedback, w = this->wet, d = this->dry;
    const bool moving = range * modulationDepth != 0.0;
    const bool inStep = oscillators[0].isInStepWith(oscillators[1]);
    for (int i = 0; i < n; ++i)
    {
        const T x = in[i];
        const T delayedLeft = left.readDelayed();
        const T delayedRight = right.readDelayed();
        if constexpr (PingPong)
        {
            left.write(fb * delayedRight + x);
            right.write(fb * delayedLeft);
        }
        else
        {
            left.write(fb * delayedLeft + x);
            right.write(fb * delayedRight + x);
        }
        left.advance();
        right.advance();
        double mLeft, mRight;
        nextModulation(mLeft, mRight, moving, inStep);
        const T echoLeft = filtered(0, echo(0, mLeft));
        const T echoRight = filtered(1, echo(1, mRight));
        outL[i] = echoLeft * w + x * d;
        outR[i] = echoRight * w + x * d;
    }
}

template <typename T>
template <bool PingPong>
void FilteredPingPongDelayEffect<T>::runTwoToTwo(const T* inL, const T* inR, T* outL, T* outR, int n) noexcept
{
    DelayLine<T>& left = *this->lines[0];
    DelayLine<T>& right = *this->lines[1];
    const T fb = this->feedback, w = this->wet, d = this->dry;
    const bool moving = range * modulationDepth != 0.0;
    const bool inStep = oscillators[0].isInStepWith(oscillators[1]);
    for (int i = 0; i < n; ++i)
    {
        const T xL = inL[i];
        const T xR = inR[i];
        const T delayedLeft = left.readDelayed();
        const T delayedRight = right.readDelayed();
        if constexpr (PingPong)
        {
            left.write(fb * delayedRight + xL);
            right.write(fb * delayedLeft + xR);
        }
        else
        {
            left.write(fb * delayedLeft + xL);
            right.write(fb * delayedRight + xR);
        }
        left.advance();
        right.advance();
        double mLeft, mRight;
        nextModulation(mLeft, mRight, moving, inStep);
        const T echoLeft = filtered(0, echo(0, mLeft));
        const T echoRight = filtered(1, echo(1, mRight));
        outL[i] = echoLeft * w + xL * d;
        outR[i] = echoRight * w + xR * d;
    }
}

template <typename T>
void FilteredPingPongDelayEffect<T>::runMonoToStereo(const T* in, T* outL, T* outR, int n)
{
    this->applyPendingChanges();
    if (pingPong)
        runOneToTwo<true>(in, outL, outR, n);
    else
        runOneToTwo<false>(in, outL, outR, n);
}

template <typename T>
void FilteredPingPongDelayEffect<T>::runStereo(const T* inL, const T* inR, T* outL, T* outR, int n)
{
    this->applyPendingChanges();
    if (pingPong)
        runTwoToTwo<true>(inL, inR, outL, outR, n);
    else
        runTwoToTwo<false>(inL, inR, outL, outR, n);
}

template class FilteredPingPongDelayEffect<double>;

} // namespace Ostrum
