#pragma once

#include "framework/application/units/AudioProcessor.h"
#include "framework/core/Allocators.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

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
    sized by setBlockSize to the smallest power of two at or above the block size, 16-byte
    aligned and zero-filled when allocated; they never shrink. */
template <typename T>
class BaseSpecializedAudioProcessor : public AudioProcessor
{
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>, "units compute in float or double");

public:
    BaseSpecializedAudioProcessor(int numInputs, int numOutputs, float sampleRateToUse)
        : AudioProcessor(numInputs, numOutputs, sampleRateToUse)
        , inputScratchCount(std::max(numInputs, 0))
        , outputScratchCount(std::max(numOutputs, 0))
    {
        inputScratch = makePointerArray(inputScratchCount);
        try
        {
            outputScratch = makePointerArray(outputScratchCount);
        }
        catch (...)
        {
            delete[] inputScratch;
            throw;
        }
    }

    ~BaseSpecializedAudioProcessor() override
    {
        freeChannels(inputScratch, inputScratchCount);
        freeChannels(outputScratch, outputScratchCount);
        delete[] inputScratch;
        delete[] outputScratch;
    }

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
    void ensureInputScratch(int count) override { ensureChannels(inputScratch, inputScratchCount, count); }

    /** The same for the outputs. */
    void ensureOutputScratch(int count) override { ensureChannels(outputScratch, outputScratchCount, count); }

    int getScratchCapacity() const noexcept { return scratchCapacity; }
    int getInputScratchCount() const noexcept { return inputScratchCount; }
    int getOutputScratchCount() const noexcept { return outputScratchCount; }
    const T* getInputScratch(int channel) const noexcept { return inputScratch[channel]; }
    const T* getOutputScratch(int channel) const noexcept { return outputScratch[channel]; }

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
    T** inputScratch = nullptr;
    T** outputScratch = nullptr;
    int scratchCapacity = 0;
    int inputScratchCount;
    int outputScratchCount;

private:
    static T** makePointerArray(int count)
    {
        if (count < 1)
            return nullptr;
        T** pointers = new T*[static_cast<std::size_t>(count)];
        std::fill(pointers, pointers + count, nullptr);
        return pointers;
    }

    static T* allocateBuffer(int capacity)
    {
        return capacity > 0 ? allocateAlignedBlock<T>(static_cast<std::size_t>(capacity), true) : nullptr;
    }

    static void freeChannels(T** channels, int count) noexcept
    {
        for (int c = 0; c < count; ++c)
            freeAligned(channels[c]);
    }

    void growScratch(int capacity)
    {
        // Every new buffer is obtained before any old one is released, so a failed allocation
        // leaves the unit as it was.
        const int total = inputScratchCount + outputScratchCount;
        T** fresh = makePointerArray(total);
        try
        {
            for (int c = 0; c < total; ++c)
                fresh[c] = allocateBuffer(capacity);
        }
        catch (...)
        {
            freeChannels(fresh, total);
            delete[] fresh;
            throw;
        }
        for (int c = 0; c < inputScratchCount; ++c)
        {
            freeAligned(inputScratch[c]);
            inputScratch[c] = fresh[c];
        }
        for (int c = 0; c < outputScratchCount; ++c)
        {
            freeAligned(outputScratch[c]);
            outputScratch[c] = fresh[inputScratchCount + c];
        }
        delete[] fresh;
        scratchCapacity = capacity;
    }

    void ensureChannels(T**& channels, int& count, int wanted)
    {
        if (count >= wanted)
            return;
        T** grown = makePointerArray(wanted);
        try
        {
            for (int c = count; c < wanted; ++c)
                grown[c] = allocateBuffer(scratchCapacity);
        }
        catch (...)
        {
            freeChannels(grown + count, wanted - count);
            delete[] grown;
            throw;
        }
        std::copy(channels, channels + count, grown);
        delete[] channels;
        channels = grown;
        count = wanted;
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
        if (!this->beginBlock() || !hasScratch(1, 1, n))
        {
            clear(out, n);
            return;
        }
        T* scratchIn = this->inputScratch[0];
        T* scratchOut = this->outputScratch[0];
        forEachSlice(n, [&](int k, int length) {
            convertBuffer(scratchIn, in + k, length);
            (this->*this->template installed<T>().mono)(scratchIn, scratchOut, length);
            convertBuffer(out + k, scratchOut, length);
        });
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
    static void clear(Other* out, int n)
    {
        if (n > 0)
            std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(Other));
    }

    /** The scratch can take this layout: enough channels, and buffers unless there is nothing
        to convert. */
    bool hasScratch(int inputs, int outputs, int n) const noexcept
    {
        return this->inputScratchCount >= inputs && this->outputScratchCount >= outputs && (this->scratchCapacity > 0 || n <= 0);
    }

    template <typename Body>
    void forEachSlice(int n, Body&& body)
    {
        const int slice = std::max(1, std::min(this->sliceLength(n), this->scratchCapacity));
        if (n <= slice)
        {
            body(0, n);
            return;
        }
        for (int k = 0; k < n; k += slice)
            body(k, std::min(slice, n - k));
    }

    void processOneToTwo(bool dual, const Other* in, Other* outL, Other* outR, int n)
    {
        if (!this->beginBlock() || !hasScratch(1, 2, n))
        {
            clear(outL, n);
            clear(outR, n);
            return;
        }
        T* scratchIn = this->inputScratch[0];
        T* scratchL = this->outputScratch[0];
        T* scratchR = this->outputScratch[1];
        forEachSlice(n, [&](int k, int length) {
            convertBuffer(scratchIn, in + k, length);
            const auto& ops = this->template installed<T>();
            (this->*(dual ? ops.monoToDual : ops.monoToStereo))(scratchIn, scratchL, scratchR, length);
            convertBuffer(outL + k, scratchL, length);
            convertBuffer(outR + k, scratchR, length);
        });
    }

    void processTwoToTwo(bool dual, const Other* inL, const Other* inR, Other* outL, Other* outR, int n)
    {
        if (!this->beginBlock() || !hasScratch(2, 2, n))
        {
            clear(outL, n);
            clear(outR, n);
            return;
        }
        T* scratchInL = this->inputScratch[0];
        T* scratchInR = this->inputScratch[1];
        T* scratchL = this->outputScratch[0];
        T* scratchR = this->outputScratch[1];
        forEachSlice(n, [&](int k, int length) {
            convertBuffer(scratchInL, inL + k, length);
            convertBuffer(scratchInR, inR + k, length);
            const auto& ops = this->template installed<T>();
            (this->*(dual ? ops.dual : ops.stereo))(scratchInL, scratchInR, scratchL, scratchR, length);
            convertBuffer(outL + k, scratchL, length);
            convertBuffer(outR + k, scratchR, length);
        });
    }
};

extern template class BaseSpecializedAudioProcessor<float>;
extern template class BaseSpecializedAudioProcessor<double>;
extern template class SpecializedAudioProcessor<float>;
extern template class SpecializedAudioProcessor<double>;

} // namespace Ostrum
