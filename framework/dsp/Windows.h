#pragma once

namespace Ostrum
{

/*
    Window generator. Types (N the length, i = 0 .. N - 1, symmetric over N - 1 intervals unless
    stated): 0 Bartlett, 1 Bartlett-Hann, 2 Blackman, 3 Blackman-Harris (three terms),
    4 Blackman-Harris (four terms), 5 sine, 6 flat top, 7 Gaussian (parameter: width),
    8 Hamming, 9 periodic Hamming normalised to unit area, 10 Hann, 11 Kaiser (beta = pi *
    parameter), 12 Lanczos, 13 rectangular, 14 triangular, 15 Welch. Any other type leaves the
    buffer untouched. A window of one sample is 1 (types 3 and 4: the sum of their coefficients).
*/
void fillWindow(double* out, int N, int windowType, double parameter);

/*
    Zeroes out[0..n), computes a window of the kind over w = int(n * fraction) samples centred at
    offset (n - w) / 2 and scales it by sqrt(1 / fraction). When w exceeds n, the centre n samples
    of the wider window are used. With fraction 1 this is the plain window. Allocates when w > n.
*/
void fillCentredWindow(double* out, int n, double fraction, int kind, double parameter);

/** The plain sum of the n values in index order, divided by n. */
double meanOfBuffer(const double* values, int n);

/** out[i] = a[i] + b[i]; out may be a or b. */
template <typename T>
void addBuffers(T* out, const T* a, const T* b, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}

/*
    Scales the buffer so that its sum of absolute values equals |gain| (a negative gain also
    inverts the polarity) and returns the factor applied, 1 / (sum of |data[i]|) * gain.
    A silent buffer has no such factor: it is left silent and 0 is returned.
*/
float normaliseBuffer(float* data, int n, float gain);

} // namespace Ostrum
