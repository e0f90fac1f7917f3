#pragma once

#include <cstdint>
#include <memory>

namespace Ostrum
{

/*
    Converts a stream of doubles between two integer sample rates by band-limited interpolation:
    a Kaiser-windowed sinc, tabulated at 8192 fractional phases with linear interpolation between
    neighbouring phases.

    For the usual rate pairs (L = targetRate / gcd at most 4096) the kernel is computed exactly at
    each of the L read positions instead (a polyphase bank), and a read is one dot product.

    The kernel depends on the direction. Converting up (or between equal rates) it is a sinc at
    the input's Nyquist frequency over 32 taps, which keeps the images of everything up to 18 kHz
    (at 44.1 kHz) more than 80 dB down. Converting down its cut-off moves to 92 % of the output's
    Nyquist frequency and it grows to about 44 output samples' worth of input taps (48 at 48 ->
    44.1 kHz), so that 20 Hz - 18 kHz pass within 0.01 dB and what lies above the output's
    Nyquist frequency, which would fold back into the band, is more than 60 dB down.

    Positions count in units of 1 / L input samples (L = targetRate / gcd), so the phase never
    drifts; they grow without bound and wrap modulo 2^32, and only their wrapping difference is
    used. readOutput produces a sample only while more than 13 input samples lie ahead of its read
    position, whatever the kernel: a longer kernel is centred that much further back instead, so
    output sample m is the input interpolated at input position m * sourceRate / targetRate - 1 -
    extraDelay() (samples counted from the first one written).

    Input goes into a ring stored twice, so a read of consecutive samples never wraps; it holds the
    most input pushed between two reads (given at construction) plus the kernel's window. The banks and the phase tables are shared by every resampler with the same kernel and
    built once, thread-safely, by the first one that needs them. pushSample and readOutput allocate nothing.
*/
class SincResampler
{
public:
    /** The input a resampler holds by default: the most that may be pushed between two reads. */
    static constexpr int defaultMaximumPush = 131072;
    static constexpr int phases = 8192;
    /** Input samples the read position keeps ahead of it (plus one). */
    static constexpr int lookahead = 12;

    /** Rates are truncated to integers; a rate that is not a whole number is reported on the
        standard error stream. maximumPush is the most input pushed between two reads: the ring
        holds that much plus the kernel's window (a small ring stays in the processor's caches). */
    SincResampler(float sourceRate, float targetRate, int maximumPush = defaultMaximumPush);
    ~SincResampler();

    SincResampler(const SincResampler&) = delete;
    SincResampler& operator=(const SincResampler&) = delete;

    void pushSample(double x) noexcept;
    /** pushSample for n consecutive samples. */
    void pushSamples(const double* x, int n) noexcept;
    /** Writes up to maxCount output samples to destination and returns how many it wrote. */
    int readOutput(double* destination, int maxCount) noexcept;

    /** Zeros to push into a new resampler so that its first output sample can be read:
        floor(14 + M / L). */
    int primingLength() const noexcept;

    float getSourceRate() const noexcept { return inputRate; }
    float getTargetRate() const noexcept { return outputRate; }
    int getInputStep() const noexcept { return inputStep; }
    int getOutputStep() const noexcept { return outputStep; }
    int getDivisor() const noexcept { return divisor; }
    /** Kernel taps (an even number). */
    int getTaps() const noexcept { return 2 * halfWidth; }
    /** Input samples the ring holds (a power of two). */
    int getRingLength() const noexcept { return ringLength; }
    /** Input samples the kernel's centre lies behind the position m * ratio - 1: half the taps
        less 12 (0 for a 24-tap kernel). */
    int extraDelay() const noexcept { return halfWidth - lookahead; }
    /** Phase units between the read position and the write head (32-bit wrap-around difference). */
    std::int32_t getDistance() const noexcept { return static_cast<std::int32_t>(inputPhase - outputPhase); }

    /** Test access: the positions as they stand, to run a stream across the 32-bit wrap. */
    void setPhasesForTesting(std::uint32_t input, std::uint32_t output) noexcept
    {
        inputPhase = input;
        outputPhase = output;
    }

    struct KernelTable;
    struct BankRead;

private:
    using DotProduct = double (*)(const double* row, const double* nextRow, const double* x, int taps, double fraction) noexcept;
    using BankReader = int (*)(const BankRead& read, std::uint32_t& outputPhase, double* destination, int maxCount) noexcept;

    std::unique_ptr<double[]> ring; // 2 * ringLength
    const KernelTable* kernel = nullptr;
    std::shared_ptr<const double[]> bank; // the kernel at each read position, L rows of taps values
    DotProduct dot = nullptr;
    BankReader readFromBank = nullptr;
    int halfWidth = lookahead;
    int ringLength = 0; // a power of two
    int writeIndex = 0;
    float inputRate;
    float outputRate;
    std::uint32_t inputPhase = 0;  // grows by inputStep per sample written, wraps modulo 2^32
    std::uint32_t outputPhase = 0; // grows by outputStep per sample read, wraps modulo 2^32
    int inputStep = 1;
    int outputStep = 1;
    int divisor = 1;
};

} // namespace Ostrum
