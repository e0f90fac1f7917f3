/*
 * Runs one or two inputs through two mono cabinet stages set alike. The setters write to both
 * stages, which hand the values to the audio thread themselves; layoutKernel, on the audio side,
 * picks the stages and applies the pan by channel mode.
 */
#include "framework/dsp/IRCabinetDualChannelProcessor.h"

#include "framework/dsp/BufferUtilities.h"

#include <algorithm>

namespace Ostrum
{

IRCabinetDualChannelProcessor<float, 1>::IRCabinetDualChannelProcessor() : StageUnit(2, 2, 44100.0f), left(44100.0f), right(44100.0f) {}

IRCabinetDualChannelProcessor<float, 1>::~IRCabinetDualChannelProcessor() = default;

void IRCabinetDualChannelProcessor<float, 1>::setImpulseResponse(const float* samples, int count)
{
    // These are two separate hand-overs: a block that starts between them can play the new
    // response on the left and the old one on the right.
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
        // From gain 0.5, true gives -0.5 and false brings 0.5 back. The stage's processing uses
        // only the gain's sign, not the flag.
        channel->setInputGain(-channel->getInputGain());
    }
}

void IRCabinetDualChannelProcessor<float, 1>::layoutKernel(ChannelMode layout, const float* inL, const float* inR, float* outL, float* outR,
                                                           int n) noexcept
{
    // Channel 0 plays the left (or only) input; a second input plays through channel 1, a single
    // one is copied to both outputs.
    left.processMono(inL, outL, n);
    if (layout == ChannelMode::Mono)
        return;
    // inR is read after outL has been written, so this step needs them in separate buffers.
    if (hasTwoInputs(layout))
        right.processMono(inR, outR, n);
    else if (outR != outL)
        std::copy(outL, outL + n, outR);
    // With pan 0.25 the left is scaled by 0.75 and the right by 0.25; MonoToDual and Dual keep
    // their full level.
    if (layout == ChannelMode::MonoToStereo || layout == ChannelMode::Stereo)
    {
        multiplyInPlace(1.0f - pan, outL, n);
        multiplyInPlace(pan, outR, n);
    }
}

} // namespace Ostrum
