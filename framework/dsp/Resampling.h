#pragma once

#include <cstdint>

namespace Ostrum
{

/** The outcome of a one-shot conversion. */
struct ResampleResult
{
    /** False for arguments that cannot be converted (a rate that is not a finite positive
        number, a negative count, a missing buffer) or when the converter fails; the output is
        then all zeros. */
    bool ok = false;

    /** Delay of the output against the input, in output samples. The converter's own delay is
        skipped, so output sample k is the input signal at time k / toRate: a successful
        conversion reports 0, and a caller that adds this to the latency it reports stays
        exact. */
    double latency = 0.0;
};

/** One-shot sample-rate conversion of a whole buffer into exactly outCount samples, with a
    linear-phase very-high-quality converter (pass band up to 98 % of the lower Nyquist frequency,
    the stop band at least 160 dB down).

    The whole input is converted in one pass; once it is used up the converter is fed zeros, so
    any outCount can be asked for: fewer samples than inCount × toRate / fromRate cut the end,
    more give the filter's decay and then silence. The converter's delay is skipped (see
    ResampleResult::latency). The rates may be equal (the samples then pass unchanged).

    Runs on the calling thread, allocates, and is not for the audio thread. */
ResampleResult resampleBuffer(const float* in, int64_t inCount, float* out, int64_t outCount, double fromRate, double toRate);

/** The conversion of `count` buffers of one length between the same rates, in one pass of a
    converter of `count` channels: output buffer i is, bit for bit, what resampleBuffer gives for
    input buffer i, and the converter's design (most of the cost of a short buffer) is paid once.
    Converting a cabinet's response table in groups of 16 this way took some 40 % less time than
    one response at a time. A missing buffer or a negative count refuses all of them (zeros in
    every output given). */
ResampleResult resampleBuffers(const float* const* in, int count, int64_t inCount, float* const* out, int64_t outCount, double fromRate,
                               double toRate);

/** The same conversion with double-precision output. */
ResampleResult resampleBuffer(const float* in, int64_t inCount, double* out, int64_t outCount, double fromRate, double toRate);

/** The same conversion in double precision. */
ResampleResult resampleBuffer(const double* in, int64_t inCount, double* out, int64_t outCount, double fromRate, double toRate);

} // namespace Ostrum
