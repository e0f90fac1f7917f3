/*
 * Processes a mono signal piece by piece through resonance, delay, input gain, convolution, two
 * filter sections and output gain. monoKernel picks up the current convolver and passes pieces to
 * processPiece, which works in place on the output after the resonance step. Plain values arrive
 * through applySettings, responses through the exchange and delay times through the crossfader.
 * The constructor, rateChanged and blockSizeChanged size the buffers beforehand, so that
 * processing need not.
 */
#include "framework/dsp/IRCabinetProcessor.h"

#include "framework/dsp/BufferUtilities.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

// ---- SpeakerResonanceFilter<double> --------------------------------------------------------

SpeakerResonanceFilter<double>::SpeakerResonanceFilter(float rate) : IIRFilter<double, 4, TDFII, 0>(rate)
{
    // Both tables run from the constant term up to the fourth power of s. Their end ratios give
    // the gains at the extremes: 380933.88 / 450228.52 = 0.846 (-1.45 dB) at DC and 6.546 / 3.297
    // = 1.99 (+6 dB) at high frequencies.
    static constexpr double numerator[5] = { -380933.882858662, -3345.4420106879443, -8.127164004165037, -0.008201245504436263,
                                             -6.546327052622022e-07 };
    static constexpr double denominator[5] = { -450228.51684929966, -2426.259410312306, -5.113368535823665, -0.008161523760950525,
                                               -3.2965550730270195e-07 };
    for (int i = 0; i < 5; ++i)
    {
        analogNumerator[i] = numerator[i];
        analogDenominator[i] = denominator[i];
    }
    updateDigitalCoefficients();
}

// ---- IRCabinetProcessor<float, 1> ----------------------------------------------------------

namespace
{

constexpr float sectionQ = 0.70710677f;

/** The delay instances' initial length: trunc(rate) / 100 samples (10 ms). */
int initialDelaySamples(float rate) noexcept
{
    // The negated test also catches NaN, and the upper bound keeps the cast inside int. 44100 Hz
    // gives 441 samples, 22050 Hz gives 220.
    if (!(rate > 0.0f) || rate > 2.0e9f)
        return 0;
    return static_cast<int>(std::trunc(rate)) / 100;
}

} // namespace

IRCabinetProcessor<float, 1>::IRCabinetProcessor(float rate)
    : StageUnit(1, 1, rate)
    , speakerResonance(rate)
    , delay(new DelayMixer<float>(initialDelaySamples(rate), rate), new DelayMixer<float>(initialDelaySamples(rate), rate), rate,
            delayFadeMs)
{
    init(highPass, VicanekFilter<double>::highPass, 10.0f, sectionQ, rate);
    init(lowPass, VicanekFilter<double>::lowPass, 22000.0f, sectionQ, rate);
    delay.findParameterChange(0);
    delay.findParameterChange(1);
    // The delay starts switched off.
    delay.getA().setParameter(2, 0.0f);
    delay.getB().setParameter(2, 0.0f);
    sizeDelayLines();
}

IRCabinetProcessor<float, 1>::~IRCabinetProcessor() = default;

// The response is built at the block size of the newest response, so that one set between a
// block-size change and the next block is built for the new size.
void IRCabinetProcessor<float, 1>::setImpulseResponse(const float* samples, int count)
{
    convolvers.publish(samples, count, trimThreshold);
}

void IRCabinetProcessor<float, 1>::clearImpulseResponse()
{
    float unitImpulse[64] = {};
    unitImpulse[0] = 1.0f;
    convolvers.publish(unitImpulse, 64, 0.0f);
}

void IRCabinetProcessor<float, 1>::reserveImpulseResponse(int maxCount)
{
    // The room only grows: asking for 4000 and then 1000 keeps 4000.
    reservedCount = std::max(reservedCount, maxCount);
    convolvers.reserve(reservedCount);
}

void IRCabinetProcessor<float, 1>::setDelayTime(float ms)
{
    // An infinite time switches the delay off instead of being held at the limit, whereas 250 ms
    // becomes 100 ms.
    if (ms == 0.0f || !std::isfinite(ms))
    {
        delay.setParameter(2, 0.0f);
        return;
    }
    delay.setParameter(2, 1.0f);
    delay.setParameter(0, std::min(ms, maximumDelayMs));
}

void IRCabinetProcessor<float, 1>::setInterpolatingDelay(bool interpolating) noexcept
{
    delay.getA().setInterpolatingRead(interpolating);
    delay.getB().setInterpolatingRead(interpolating);
}

// phaseInverted is not taken over, because its sign is already in the input gain.
void IRCabinetProcessor<float, 1>::applySettings(const Settings& s) noexcept
{
    highPass.setFrequency(s.highPassFrequency);
    highPass.mix = s.highPassMix;
    lowPass.setFrequency(s.lowPassFrequency);
    lowPass.mix = s.lowPassMix;
    inputGain = s.inputGain;
    outputGain = s.outputGain;
    resonanceAmount = s.resonanceAmount;
}

void IRCabinetProcessor<float, 1>::sizeDelayLines()
{
    // Each line grows once to hold the longest delay at this rate, then takes its delay back.
    const int longest = lengthToSamples(maximumDelayMs, 1, sampleRate) + 2;
    for (DelayMixer<float>* line : { &delay.getA(), &delay.getB() })
    {
        // At 44100 Hz longest is 4410 + 2 = 4412. A line that is already larger is left alone, so
        // a lower rate reallocates nothing here.
        if (line->getCapacity() > longest)
            continue;
        // resize also sets the delay, so the present one is read first; without the second resize
        // the line would stay at about 100 ms.
        const int kept = line->getDelay();
        line->resize(static_cast<float>(longest), 0);
        line->resize(static_cast<float>(kept), 0);
    }
}

// The response is not resampled here, so the owner has to install one made for the new rate.
// sizeDelayLines reads the sampleRate member, not newRate, so that member must already hold the
// new rate.
void IRCabinetProcessor<float, 1>::rateChanged(float oldRate, float newRate)
{
    setVicanekFiltersSampleRate(&highPass, 1, newRate);
    setVicanekFiltersSampleRate(&lowPass, 1, newRate);
    speakerResonance.setSampleRate(newRate);
    delay.sampleRateChanged(oldRate, newRate);
    delay.getA().setSampleRate(newRate);
    delay.getB().setSampleRate(newRate);
    sizeDelayLines();
}

void IRCabinetProcessor<float, 1>::blockSizeChanged(int newSize)
{
    convolvers.republish(newSize, trimThreshold);
    if (reservedCount > 0)
        convolvers.reserve(reservedCount);
    // processPiece fills up to a whole block of this, since getScratchSize returns the block size
    // once there is one.
    resonanceScratch.ensure(static_cast<std::size_t>(newSize));
    delay.setBlockSize(newSize);
}

void IRCabinetProcessor<float, 1>::clearState() noexcept
{
    speakerResonance.reset();
    // The tail of earlier blocks goes, the response stays. Consolidation resets the chain between
    // its measurements and would otherwise record the previous tail.
    convolvers.current().clearOverlap();
    delay.getA().reset();
    delay.getB().reset();
    delay.resetPosition();
    highPass.reset();
    lowPass.reset();
}

void IRCabinetProcessor<float, 1>::monoKernel(const float* in, float* out, int n) noexcept
{
    ConvolverExchange::Convolver& convolver = convolvers.acquire();
    // The owner passes at most the block size; pieces keep a longer call inside the scratch.
    const int piece = std::max(1, getScratchSize());
    for (int k = 0; k < n; k += piece)
        processPiece(convolver, in + k, out + k, std::min(piece, n - k));
}

void IRCabinetProcessor<float, 1>::processPiece(ConvolverExchange::Convolver& convolver, const float* in, float* out, int n) noexcept
{
    // The resonance filter always runs, so that its share can change without a jump.
    double* filtered = resonanceScratch.data();
    convertBuffer(filtered, in, n);
    speakerResonance.process(filtered, filtered, n);
    // The input was copied to the scratch before out is written, so in and out may be one buffer.
    // An amount of 0.25 with input 0.4 and filtered 0.8 gives 0.2 + 0.3 = 0.5.
    if (resonanceAmount == 0.0f)
    {
        if (out != in)
            std::copy(in, in + n, out);
    }
    else
        for (int i = 0; i < n; ++i)
            out[i] = resonanceAmount * static_cast<float>(filtered[i]) + (1.0f - resonanceAmount) * in[i];
    delay.process(out, out, n);
    // A negative gain inverts the polarity here, ahead of the convolution; a gain of 1 would
    // change nothing and is skipped.
    if (inputGain != 1.0f)
        multiplyInPlace(inputGain, out, n);
    convolver.process(out, out, n);
    processFloatPair(highPass, lowPass, out, out, n);
    if (outputGain != 1.0f)
        multiplyInPlace(outputGain, out, n);
}

} // namespace Ostrum
