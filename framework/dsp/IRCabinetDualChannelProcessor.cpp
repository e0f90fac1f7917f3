#include "framework/dsp/IRCabinetDualChannelProcessor.h"

#include "framework/dsp/BufferUtilities.h"

#include <cstring>

namespace Ostrum
{

IRCabinetDualChannelProcessor<float, 1>::IRCabinetDualChannelProcessor()
    : SpecializedAudioProcessor<float>(2, 2, 44100.0f), left(44100.0f), right(44100.0f)
{
    left.setSampleRate(44100.0f);
    right.setSampleRate(44100.0f);
}

IRCabinetDualChannelProcessor<float, 1>::~IRCabinetDualChannelProcessor() = default;

void IRCabinetDualChannelProcessor<float, 1>::setImpulseResponse(const float* samples, int count)
{
    left.setImpulseResponse(samples, count);
    right.setImpulseResponse(samples, count);
}

void IRCabinetDualChannelProcessor<float, 1>::clearImpulseResponse()
{
    left.clearImpulseResponse();
    right.clearImpulseResponse();
}

void IRCabinetDualChannelProcessor<float, 1>::setHighPassFrequency(float hz) noexcept
{
    for (auto* channel : { &left, &right })
    {
        channel->setHighPassFrequency(hz);
        channel->setHighPassMix(1.0f);
    }
}

void IRCabinetDualChannelProcessor<float, 1>::setLowPassFrequency(float hz) noexcept
{
    for (auto* channel : { &left, &right })
    {
        channel->setLowPassFrequency(hz);
        channel->setLowPassMix(1.0f);
    }
}

void IRCabinetDualChannelProcessor<float, 1>::setPhaseInverted(bool inverted) noexcept
{
    for (auto* channel : { &left, &right })
    {
        if (channel->isPhaseInverted() == inverted)
            continue;
        channel->setPhaseInverted(inverted);
        channel->setInputGain(-channel->getInputGain());
    }
}

void IRCabinetDualChannelProcessor<float, 1>::onSampleRate(float newRate)
{
    left.setSampleRate(newRate);
    right.setSampleRate(newRate);
}

void IRCabinetDualChannelProcessor<float, 1>::onBlockSize(int newSize)
{
    left.setBlockSize(newSize);
    right.setBlockSize(newSize);
}

void IRCabinetDualChannelProcessor<float, 1>::onReset()
{
    left.reset();
    right.reset();
}

void IRCabinetDualChannelProcessor<float, 1>::runMono(const float* in, float* out, int n) { left.processMono(in, out, n); }

void IRCabinetDualChannelProcessor<float, 1>::runMonoToStereo(const float* in, float* outL, float* outR, int n)
{
    const float p = pan.load(std::memory_order_relaxed);
    left.processMono(in, outL, n);
    if (n > 0)
        std::memcpy(outR, outL, static_cast<std::size_t>(n) * sizeof(float));
    multiplyInPlace(1.0f - p, outL, n);
    multiplyInPlace(p, outR, n);
}

void IRCabinetDualChannelProcessor<float, 1>::runStereo(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    const float p = pan.load(std::memory_order_relaxed);
    left.processMono(inL, outL, n);
    right.processMono(inR, outR, n);
    multiplyInPlace(1.0f - p, outL, n);
    multiplyInPlace(p, outR, n);
}

void IRCabinetDualChannelProcessor<float, 1>::runDual(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    left.processMono(inL, outL, n);
    right.processMono(inR, outR, n);
}

} // namespace Ostrum
