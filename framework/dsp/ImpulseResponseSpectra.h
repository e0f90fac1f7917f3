#pragma once

// Moving an impulse response to another sample rate, and the single-bin transform that levels
// it: routines of preparation work (loading a compensation response, a rate change), which
// allocate and run transforms; never for the audio callback.

#include <cstdint>

namespace Ostrum
{

/** One bin of the n-point transform of samples, the bin nearest frequency for the rate
    (k = trunc(n * frequency / rate + 0.5)), by the Goertzel recursion: out[0] and out[1] are its
    real and imaginary parts (the magnitude is that of bin k). */
void goertzelBin(double out[2], const float* samples, int n, double frequency, double rate) noexcept;

/** |X(frequency)| of the n samples at the rate, at exactly that frequency (the Goertzel recursion
    off the bin grid). */
double magnitudeAt(const float* samples, int n, double frequency, double rate) noexcept;

/** The root-mean-square magnitude over the third octave around centre (magnitudeAt on a 1 Hz
    grid): the level of a band, which a response's ripple within it does not move. */
double thirdOctaveMagnitudeAt(const float* samples, int n, double centre, double rate) noexcept;

/** |A| / |B| in the third octave around 440 Hz (thirdOctaveMagnitudeAt, each for its own rate).
    The bins nearest 440 Hz of two responses of other lengths and rates lie at other
    frequencies (430.7 Hz for 2048 samples at 44.1 kHz, 435.1 Hz for 4459 at 88.2 kHz), and even
    at one frequency a response cut off at its end ripples by some tenths of a dB from one rate
    to the next: levelled on one point, a whole response comes out that much too loud or soft.
    1 when either response has no energy there (or the ratio is not finite), so that levelling
    by it never silences or blows up a response. */
double responseMagnitudeRatioAt(const float* a, int aCount, double aRate, const float* b, int bCount, double bRate) noexcept;

/** Converts the n-sample response at fromRate into outCount samples at toRate: the response
    between zero guards (up to 256 samples each side) resampled (resampleBuffer), then rebuilt as
    the minimum-phase response of its magnitudes (96 dB floor, DC kept: makeMinimumPhaseSignal),
    of which the first outCount samples are kept. Its magnitudes are the response's own carried
    to the new rate, louder by toRate / fromRate (the owner levels it). Any length converts; out
    is all zeros when the conversion cannot be made. */
void transformImpulseResponseSpectrum(const float* response, int n, float* out, int outCount, double fromRate, double toRate);

} // namespace Ostrum
