#pragma once

#include <cstdint>
#include <memory>

namespace Ostrum
{

/*
    Converts a stream of doubles between two integer sample rates by band-limited interpolation:
    a 24-tap sinc kernel with a Lanczos window, sinc(h) * sinc(h / 12), tabulated at 8192
    fractional phases with linear interpolation between neighbouring phases.

    Output sample m is the input interpolated at input position m * sourceRate / targetRate - 1
    (samples counted from the first one written), from the 12 input samples at or before that
    position and the 12 after it. readOutput produces a sample only while more than 13 input
    samples lie ahead of its read position.

    Input goes into a ring of 131072 samples stored twice, so a read of 24 consecutive samples
    never wraps. The kernel tables are shared by every resampler and built once, thread-safely,
    by the first one constructed. pushSample and readOutput allocate nothing.
*/
class SincResampler
{
public:
    static constexpr int ringSize = 131072;
    static constexpr int taps = 24;
    static constexpr int phases = 8192;

    /** Rates are truncated to integers; a rate that is not a whole number is reported on the
        standard error stream. */
    SincResampler(float sourceRate, float targetRate);

    void pushSample(double x) noexcept;
    /** Writes up to maxCount output samples to destination and returns how many it wrote. */
    int readOutput(double* destination, int maxCount) noexcept;

    float getSourceRate() const noexcept { return inputRate; }
    float getTargetRate() const noexcept { return outputRate; }
    int getInputStep() const noexcept { return inputStep; }
    int getOutputStep() const noexcept { return outputStep; }
    int getDivisor() const noexcept { return divisor; }
    /** Phase units between the read position and the write head (32-bit wrap-around difference). */
    std::int32_t getDistance() const noexcept { return static_cast<std::int32_t>(inputPhase - outputPhase); }

private:
    std::unique_ptr<double[]> ring; // 2 * ringSize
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
