#pragma once

namespace Ostrum
{

/*
    Spectral preparation routines on packed spectra (n + 2 doubles, bins 0 .. n/2 as interleaved
    re/im with the "+sin" sign of OouraFFTProcessor; n a power of two). They allocate and are for
    preparation work (matching, loading), never for the audio callback.
*/

/** out = numerator / denominator bin by bin. A bin whose denominator is 0 gives 0. */
void divideComplexSpectra(double* out, const double* denominator, const double* numerator, int n);

/** out = numerator conj(denominator) / (|denominator|^2 + floor^2) bin by bin, floor rangeDb below
    the denominator's strongest bin: numerator / denominator wherever the denominator stands well
    above the floor, while a bin it barely reaches (a deep notch) is boosted by at most
    1 / (2 floor) instead of blowing up. All zeros when the denominator has no energy. */
void divideSpectraRegularised(double* out, const double* denominator, const double* numerator, int n, double rangeDb);

/** out holds `in` (measured at oldRate) re-read on the bin grid of newRate; bins above the
    measured range are 0. */
void resampleSpectrum(double* out, float newRate, const double* in, float oldRate, int n);

/** In place: every bin becomes (sqrt(re^2 + im^2), 0). */
void computeMagnitudeSpectrum(double* spectrum, int n);

/*
    Minimum-phase spectrum with the magnitudes in the real slots of `magnitudes` (homomorphic
    construction through the real cepstrum; the log-magnitude is floored rangeDb below its peak
    and takes the mean at DC). The result has no DC component. A spectrum without energy (peak 0
    or not finite) gives an all-zero result.
*/
void makeMinimumPhaseSpectrum(double* out, const double* magnitudes, int n, double rangeDb);

/** In place: a magnitude spectrum in data[0..n+1], its n-sample minimum-phase impulse response
    out in data[0..n-1]; data[n] and data[n+1] keep the last bin of the spectrum. */
void makeMinimumPhaseImpulseResponse(double* data, int n, double rangeDb);

/** out = the minimum-phase signal with the magnitude spectrum of `signal` (n samples each). */
void makeMinimumPhaseFromSignal(double* out, const double* signal, int n);

/*
    The textbook minimum-phase construction, for results that must keep every band of their
    magnitudes (the routines above take DC away and fold an unpadded cepstrum).

    makeMinimumPhaseSignal: out = the minimum-phase signal with the magnitude response of the n
    samples of `signal` (any n >= 1; out and signal may be the same array). The real cepstrum of
    the log-magnitude (floored rangeDb below its peak) is folded onto its causal part on a
    transform many times longer than the signal, so that it barely aliases. An n-sample response
    has a minimum-phase equivalent of n samples, so nothing is cut off, and a signal that is
    already minimum phase comes back unchanged. A signal without energy gives zeros.

    makeMinimumPhaseResponse: out = the first n samples of the minimum-phase response whose
    magnitudes pass through those of the n + 2 doubles of `spectrum` (n a power of two) at every
    bin, DC included, and run between the bins as the log-magnitudes' straight lines: a smooth
    response, however wide the bins' range (floored rangeDb below the peak).
*/
void makeMinimumPhaseSignal(double* out, const double* signal, int n, double rangeDb);
void makeMinimumPhaseResponse(double* out, const double* spectrum, int n, double rangeDb);

} // namespace Ostrum
