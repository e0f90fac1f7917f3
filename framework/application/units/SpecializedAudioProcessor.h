#pragma once

#include "framework/application/units/AudioProcessor.h"
#include "framework/core/AlignedBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Ostrum
{

/** Converts n samples element by element: double to float rounds to the nearest float, float to
    double is exact. Buffers that do not overlap are converted eight samples per step (vector
    instructions), the rest one by one. */
template <typename To, typename From>
void convertBuffer(To* out, const From* in, int n)
{
    static_assert(
        (std::is_same_v<To, float> && std::is_same_v<From, double>) || (std::is_same_v<To, double> && std::is_same_v<From, float>),
        "convertBuffer converts between float and double");
    if (n <= 0)
        return;

    const auto outStart = reinterpret_cast<std::uintptr_t>(out);
    const auto outEnd = outStart + static_cast<std::size_t>(n) * sizeof(To);
    const auto inStart = reinterpret_cast<std::uintptr_t>(in);
    const auto inEnd = inStart + static_cast<std::size_t>(n) * sizeof(From);
    const bool overlap = outStart < inEnd && inStart < outEnd;

    int i = 0;
    if (n >= 8 && !overlap)
    {
        To* __restrict o = out;
        const From* __restrict s = in;
        const int whole = n & ~7;
        for (; i < whole; i += 8)
            for (int j = 0; j < 8; ++j)
                o[i + j] = static_cast<To>(s[i + j]);
    }
    for (; i < n; ++i)
        out[i] = static_cast<To>(in[i]);
}

/** The unit base for the native sample type T (float or double) with per-channel scratch
    buffers of T, which the entries of the other sample type convert through. The buffers are
    sized by setBlockSize to the smallest power of two at or above the block size, aligned and
    zero-filled when allocated; they never shrink. */
template <typename T>
class BaseSpecializedAudioProcessor : public AudioProcessor
{
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>, "units compute in float or double");

public:
    using Sample = T;

    BaseSpecializedAudioProcessor(int numInputs, int numOutputs, float sampleRateToUse)
        : AudioProcessor(numInputs, numOutputs, sampleRateToUse)
        , inputScratch(static_cast<std::size_t>(std::max(numInputs, 0)))
        , outputScratch(static_cast<std::size_t>(std::max(numOutputs, 0)))
    {
    }

    ~BaseSpecializedAudioProcessor() override = default;

    /** n <= 0 changes nothing (no hook runs). Otherwise, when the power of two at or above n
        exceeds the scratch capacity, every scratch channel gets a new zero-filled buffer of that
        size (contents are not kept); then the block size is set as AudioComponent does. */
    void setBlockSize(int n) override
    {
        if (n <= 0)
            return;
        const int capacity = powerOfTwoAtLeast(n);
        if (capacity > scratchCapacity)
            growScratch(capacity);
        AudioProcessor::setBlockSize(n);
    }

    /** Grows the input scratch to `count` channels, each new one with a buffer of the current
        capacity (none while it is 0). */
    void ensureInputScratch(int count) override { ensureChannels(inputScratch, count); }

    /** The same for the outputs. */
    void ensureOutputScratch(int count) override { ensureChannels(outputScratch, count); }

    int getScratchCapacity() const noexcept { return scratchCapacity; }
    int getInputScratchCount() const noexcept { return static_cast<int>(inputScratch.size()); }
    int getOutputScratchCount() const noexcept { return static_cast<int>(outputScratch.size()); }
    const T* getInputScratch(int channel) const noexcept { return inputScratch[static_cast<std::size_t>(channel)].data(); }
    const T* getOutputScratch(int channel) const noexcept { return outputScratch[static_cast<std::size_t>(channel)].data(); }

    /** The smallest power of two >= n, for n >= 1 (INT_MAX beyond 2^30). */
    static int powerOfTwoAtLeast(int n) noexcept
    {
        if (n > (1 << 30))
            return 0x7fffffff;
        int c = 1;
        while (c < n)
            c <<= 1;
        return c;
    }

protected:
    using Channels = std::vector<AlignedBuffer<T>>;

    Channels inputScratch;
    Channels outputScratch;
    int scratchCapacity = 0;

private:
    void growScratch(int capacity)
    {
        // Every new buffer is obtained before any old one is released, so a failed allocation
        // leaves the unit as it was.
        Channels freshInputs(inputScratch.size()), freshOutputs(outputScratch.size());
        for (Channels* fresh : { &freshInputs, &freshOutputs })
            for (auto& buffer : *fresh)
                buffer.allocate(static_cast<std::size_t>(capacity));
        inputScratch.swap(freshInputs);
        outputScratch.swap(freshOutputs);
        scratchCapacity = capacity;
    }

    void ensureChannels(Channels& channels, int wanted)
    {
        if (static_cast<int>(channels.size()) >= wanted)
            return;
        Channels grown(static_cast<std::size_t>(wanted));
        for (std::size_t c = channels.size(); c < grown.size(); ++c)
            grown[c].allocate(static_cast<std::size_t>(scratchCapacity));
        for (std::size_t c = 0; c < channels.size(); ++c)
            grown[c] = std::move(channels[c]);
        channels.swap(grown);
    }
};

/** A unit computing in T (float or double) that also accepts blocks of the other sample type:
    those entries convert the block into the scratch buffers, run the installed operation of T
    and convert the result back, so they follow the unit status exactly as the native entries
    do. Blocks longer than the scratch capacity are converted and processed in slices; before
    the first setBlockSize (no scratch yet) such an entry clears its outputs. */
template <typename T>
class SpecializedAudioProcessor : public BaseSpecializedAudioProcessor<T>
{
public:
    using Other = std::conditional_t<std::is_same_v<T, double>, float, double>;

    SpecializedAudioProcessor(int numInputs, int numOutputs, float sampleRateToUse)
        : BaseSpecializedAudioProcessor<T>(numInputs, numOutputs, sampleRateToUse)
    {
    }

    ~SpecializedAudioProcessor() override = default;

    using AudioProcessor::processDual;
    using AudioProcessor::processMono;
    using AudioProcessor::processMonoToDual;
    using AudioProcessor::processMonoToStereo;
    using AudioProcessor::processStereo;

    void processMono(const Other* in, Other* out, int n) override
    {
        convertThrough<1, 1>({ in }, { out }, n,
                             [this](T* const* i, T* const* o, int m) { (this->*this->template installed<T>().mono)(i[0], o[0], m); });
    }

    void processMonoToDual(const Other* in, Other* outL, Other* outR, int n) override { processOneToTwo(true, in, outL, outR, n); }

    void processMonoToStereo(const Other* in, Other* outL, Other* outR, int n) override { processOneToTwo(false, in, outL, outR, n); }

    void processStereo(const Other* inL, const Other* inR, Other* outL, Other* outR, int n) override
    {
        processTwoToTwo(false, inL, inR, outL, outR, n);
    }

    void processDual(const Other* inL, const Other* inR, Other* outL, Other* outR, int n) override
    {
        processTwoToTwo(true, inL, inR, outL, outR, n);
    }

private:
    void processOneToTwo(bool dual, const Other* in, Other* outL, Other* outR, int n)
    {
        convertThrough<1, 2>({ in }, { outL, outR }, n, [this, dual](T* const* i, T* const* o, int m) {
            const auto& ops = this->template installed<T>();
            (this->*(dual ? ops.monoToDual : ops.monoToStereo))(i[0], o[0], o[1], m);
        });
    }

    void processTwoToTwo(bool dual, const Other* inL, const Other* inR, Other* outL, Other* outR, int n)
    {
        convertThrough<2, 2>({ inL, inR }, { outL, outR }, n, [this, dual](T* const* i, T* const* o, int m) {
            const auto& ops = this->template installed<T>();
            (this->*(dual ? ops.dual : ops.stereo))(i[0], i[1], o[0], o[1], m);
        });
    }

    /** One block of the other sample type: the inputs converted into the input scratch, run (the
        scratch channels, length) on them, the output scratch converted back; in slices of the
        scratch capacity. Without scratch for the layout (no block size yet, or too few channels)
        the outputs are cleared. */
    template <int Inputs, int Outputs, typename Run>
    void convertThrough(const Other* const (&in)[Inputs], Other* const (&out)[Outputs], int n, Run&& run)
    {
        const bool hasScratch =
            this->getInputScratchCount() >= Inputs && this->getOutputScratchCount() >= Outputs && (this->scratchCapacity > 0 || n <= 0);
        if (!this->beginBlock() || !hasScratch)
        {
            for (Other* o : out)
                if (n > 0)
                    std::memset(o, 0, static_cast<std::size_t>(n) * sizeof(Other));
            return;
        }
        T* scratchIn[Inputs];
        T* scratchOut[Outputs];
        for (int c = 0; c < Inputs; ++c)
            scratchIn[c] = this->inputScratch[static_cast<std::size_t>(c)].data();
        for (int c = 0; c < Outputs; ++c)
            scratchOut[c] = this->outputScratch[static_cast<std::size_t>(c)].data();
        const int slice = std::max(1, std::min(this->sliceLength(n), this->scratchCapacity));
        int k = 0;
        do
        {
            const int length = std::min(slice, n - k);
            for (int c = 0; c < Inputs; ++c)
                convertBuffer(scratchIn[c], in[c] + k, length);
            run(scratchIn, scratchOut, length);
            for (int c = 0; c < Outputs; ++c)
                convertBuffer(out[c] + k, scratchOut[c], length);
            k += slice;
        } while (k < n);
    }
};

extern template class BaseSpecializedAudioProcessor<float>;
extern template class BaseSpecializedAudioProcessor<double>;
extern template class SpecializedAudioProcessor<float>;
extern template class SpecializedAudioProcessor<double>;

} // namespace Ostrum
