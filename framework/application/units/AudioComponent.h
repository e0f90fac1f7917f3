#pragma once

#include "framework/core/Result.h"

namespace Ostrum
{

/** The base of every signal-processing unit and circuit model: the sample rate and the block
    size, validated before they change and announced to the unit through hooks, and a reset.

    Units are built at a nominal rate and re-rated when the host prepares them. The owner calls
    setSampleRate and setBlockSize while the unit is not processing (the host prepares before it
    processes). */
class AudioComponent
{
public:
    explicit AudioComponent(float sampleRateToUse) : sampleRate(sampleRateToUse) {}
    virtual ~AudioComponent() = default;

    AudioComponent(const AudioComponent&) = delete;
    AudioComponent& operator=(const AudioComponent&) = delete;

    /** Nothing happens when the rate equals the current one or the validation refuses it;
        otherwise the rate is stored, then onSampleRate (rate) and onSampleRateChange (old, rate)
        run. */
    virtual void setSampleRate(float rate);

    /** Nothing happens when n equals the current block size or the validation refuses it;
        otherwise n is stored, then onBlockSize (n) and onBlockSizeChange (old, n) run. */
    virtual void setBlockSize(int n);

    /** Clears the unit's signal state (onReset). */
    virtual void reset();

    /** Forwards to onTrigger. */
    virtual void trigger();

    /** Both accept every value with a successful "OK" result unless a unit refuses some. */
    virtual Result validateSampleRate(float rate);
    virtual Result validateBlockSize(int n);

    float getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

protected:
    /** Hooks, all empty here. */
    virtual void onSampleRateChange(float oldRate, float newRate);
    virtual void onSampleRate(float newRate);
    virtual void onBlockSizeChange(int oldSize, int newSize);
    virtual void onBlockSize(int newSize);
    virtual void onReset();
    virtual void onTrigger();

    /** Hz. */
    float sampleRate;

    /** The largest block the owner will pass; 0 until the first setBlockSize. */
    int blockSize = 0;
};

} // namespace Ostrum
