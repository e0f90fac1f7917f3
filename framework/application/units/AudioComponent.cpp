#include "framework/application/units/AudioComponent.h"

namespace Ostrum
{

void AudioComponent::setSampleRate(float rate)
{
    if (rate == sampleRate)
        return;
    if (!validateSampleRate(rate).ok)
        return;

    const float old = sampleRate;
    sampleRate = rate;
    onSampleRate(rate);
    onSampleRateChange(old, rate);
}

void AudioComponent::setBlockSize(int n)
{
    if (n == blockSize)
        return;
    if (!validateBlockSize(n).ok)
        return;

    const int old = blockSize;
    blockSize = n;
    onBlockSize(n);
    onBlockSizeChange(old, n);
}

void AudioComponent::reset() { onReset(); }

void AudioComponent::trigger() { onTrigger(); }

Result AudioComponent::validateSampleRate(float) { return Result(true, "OK"); }

Result AudioComponent::validateBlockSize(int) { return Result(true, "OK"); }

void AudioComponent::onSampleRateChange(float, float) {}
void AudioComponent::onSampleRate(float) {}
void AudioComponent::onBlockSizeChange(int, int) {}
void AudioComponent::onBlockSize(int) {}
void AudioComponent::onReset() {}
void AudioComponent::onTrigger() {}

} // namespace Ostrum
