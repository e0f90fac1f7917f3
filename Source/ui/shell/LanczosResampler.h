#pragma once

// A separable Lanczos-3 resampler for interleaved 8-bit pixels (1 to 4 channels), sharper than
// the toolkit's own image scaling at small sizes. One instance serves one resampling call: the
// vertical pass filters the source columns into a float image, the horizontal pass filters its
// lines into bytes. Kernels are made lazily for 1001 sub-pixel phases and kept for the call.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class LanczosResampler
{
public:
    /** Kernels for one axis: lobes a, scale k (source length / output length), c channels. */
    class FilterBank
    {
    public:
        static constexpr int phases = 1000;
        static constexpr int kernelsPerPage = 256;

        /** Keeps the kernels when (a, k, c) are those of the last call. */
        void prepare(double lobes, double scale, int channels);

        double scale() const { return k; }
        int halfLength() const { return half; }
        int taps() const { return 2 * half; }
        double frequencyFactor() const { return frequency; }
        /** Floats a kernel takes: taps x channels, rounded up to a multiple of 4. */
        int storedLength() const { return stored; }

        /** The kernel of a phase 0..1000 (made on first use): each weight stored c times in a row. */
        const float* kernel(int phase);

        unsigned preparation() const { return generation; }

    private:
        void makeKernel(int phase, float* out) const;

        double a = 0.0, k = 0.0, frequency = 1.0;
        int channels = 0, half = 0, stored = 0;
        unsigned generation = 0; // changes whenever the kernels are thrown away
        std::vector<const float*> kernels;
        std::vector<std::unique_ptr<float[]>> pages;
        int used = 0;
    };

    /** Where each output sample of one axis starts reading in the padded line, and its kernel. */
    class PositionTable
    {
    public:
        /** Keeps the table when the lengths, the offset and the bank are those of the last call. */
        void prepare(int sourceLength, int outputLength, double offset, FilterBank& bank);

        int leftPadding() const { return left; }
        int rightPadding() const { return right; }
        /** The first tap of output i in the padded line, in samples (not floats). */
        int firstTap(int i) const { return entries[static_cast<std::size_t>(i)].firstTap; }
        const float* kernel(int i) const { return entries[static_cast<std::size_t>(i)].kernel; }

    private:
        struct Entry
        {
            int firstTap;
            const float* kernel;
        };
        int source = -1, output = -1, left = 0, right = 0;
        double offset = 0.0;
        const FilterBank* preparedFor = nullptr;
        unsigned bankPreparation = 0;
        std::vector<Entry> entries;
    };

    /** Resamples src (w x h, row stride in bytes, 0 = w x c) into dst (nw x nh). A scale of 0 means
        source size / new size on that axis; a negative scale is used as given without the
        centring offset. An empty source fills the destination with 0. */
    void resize(const std::uint8_t* src, int srcWidth, int srcHeight, int srcStride, std::uint8_t* dst, int newWidth, int newHeight,
                int dstStride, int channels, double scaleX = 0.0, double scaleY = 0.0, double offsetX = 0.0, double offsetY = 0.0);

    /** The banks of the last call (tests read their tap counts). */
    const FilterBank& verticalBank() const { return vertical; }
    const FilterBank& horizontalBank() const { return separateHorizontal ? horizontal : vertical; }

private:
    void verticalPass(const std::uint8_t* src, int srcWidth, int srcHeight, int srcStride, int newHeight, int channels);
    void horizontalPass(std::uint8_t* dst, int srcWidth, int newWidth, int newHeight, int dstStride, int channels);

    FilterBank vertical, horizontal;
    bool separateHorizontal = false;
    PositionTable rows, columns;
    std::vector<float> work; // a group of padded source columns
    // New height lines of (left + width + right) x c floats; every float is written before it is
    // read, so the buffer is left uninitialised (clearing megabytes per call cost more than the
    // filtering).
    std::unique_ptr<float[]> intermediate;
    std::size_t intermediateSize = 0;
};
