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

} // namespace Ostrum
