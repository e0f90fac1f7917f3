#pragma once

#include <cstdint>

namespace Ostrum
{

/*
    Real-signal FFT of a fixed power-of-two size n.

    Spectrum layouts (n real samples give n/2 + 1 bins, bin k at k * fs / n):

    - Packed: n + 2 values, interleaved (re0, im0, re1, im1, ..., re(n/2), im(n/2)).
      im0 and im(n/2) are 0 on output and ignored on input. The imaginary part carries the
      "+sin" sign: re k = sum x[j] cos(2 pi j k / n), im k = +sum x[j] sin(2 pi j k / n),
      i.e. the complex conjugate of the usual DFT X[k] = sum x[j] e^(-2 pi i j k / n).
    - Split: two arrays re[0..n/2] and im[0..n/2] with the usual DFT sign
      (im k = -sum x[j] sin(2 pi j k / n)); im[0] = im[n/2] = 0 on output and ignored on input.

    Forward transforms are unscaled; every inverse is scaled so that a forward transform followed
    by the inverse of the same layout returns the input.
*/
class BaseFFTProcessor
{
public:
    virtual ~BaseFFTProcessor() = default;

    /** Prepares for length n (a power of two, at least 2). Does nothing when n is the current size. */
    virtual void setSize(std::uint64_t n) = 0;

    /** Forward transform, split output (usual sign): re and im hold n/2 + 1 values each. */
    virtual void forwardSplit(const double* input, double* re, double* im) = 0;
    /** Forward transform, packed output of n + 2 values. input and packed may be the same array. */
    virtual void forward(const double* input, double* packed) = 0;
    /** Reads data[0..n-1] and writes the packed spectrum (n + 2 values) over it. */
    virtual void forwardInPlace(double* data) = 0;

    virtual void forwardSplit(const float* input, float* re, float* im) = 0;
    virtual void forward(const float* input, float* packed) = 0;
    virtual void forwardInPlace(float* data) = 0;

    /** Inverse transform from split input (usual sign), n scaled samples out. */
    virtual void inverseSplit(double* output, const double* re, const double* im) = 0;
    virtual void inverseSplit(float* output, const float* re, const float* im) = 0;
};

/*
    The framework's FFT processor. Every transform computes in double precision in the
    processor's own work area; float entry points convert on the way in and out.

    setSize is the only call that allocates. Transforms allocate nothing, take no lock and may run
    on the audio thread. A processor is used by one thread at a time; distinct processors run in
    parallel freely.
*/
class OouraFFTProcessor final : public BaseFFTProcessor
{
public:
    struct Plans;

    OouraFFTProcessor() = default;
    ~OouraFFTProcessor() override;

    OouraFFTProcessor(const OouraFFTProcessor&) = delete;
    OouraFFTProcessor& operator=(const OouraFFTProcessor&) = delete;
    OouraFFTProcessor(OouraFFTProcessor&& other) noexcept;
    OouraFFTProcessor& operator=(OouraFFTProcessor&& other) noexcept;

    void setSize(std::uint64_t n) override;
    std::uint64_t getSize() const noexcept { return size; }

    void forwardSplit(const double* input, double* re, double* im) override;
    void forward(const double* input, double* packed) override;
    void forwardInPlace(double* data) override;

    void forwardSplit(const float* input, float* re, float* im) override;
    void forward(const float* input, float* packed) override;
    void forwardInPlace(float* data) override;

    void inverseSplit(double* output, const double* re, const double* im) override;
    void inverseSplit(float* output, const float* re, const float* im) override;

    /** Reads the packed spectrum in data[0..n+1], writes n scaled samples to data[0..n-1];
        data[n] and data[n+1] are left as they were. */
    void inverseInPlace(double* data);
    void inverseInPlace(float* data);
    /** Packed input (n + 2 values), n scaled samples out. */
    void inverse(float* output, const float* packed);

private:
    void release() noexcept;
    // The two split arrays follow each other in one aligned run of at least n + 2 doubles; the
    // packed inverse, which does not use them, takes its signal there when the caller's array
    // is not aligned (or holds floats).
    double* inverseOutputArea() const noexcept { return workRe; }

    std::uint64_t size = 0;
    const Plans* plans = nullptr; // shared, built once per size for the whole process
    double* workArea = nullptr;   // n + 2 doubles
    double* workRe = nullptr;     // n/2 + 1 doubles
    double* workIm = nullptr;     // n/2 + 1 doubles
    float inverseScale = 0.0f;    // 2/n
};

/*
    A real inverse FFT of a fixed power-of-two size n computed in single precision, for synthesis
    paths whose output needs no more (its rounding lies about 140 dB below the signal): about
    twice as fast as the double-precision inverse at the sizes of the spectral effects.

    The caller writes the spectrum into getSpectrum(): n/2 + 1 interleaved complex values (re0,
    im0, re1, im1, ...), usual sign, already scaled as the caller wants (1/n gives the inverse of
    an unscaled forward transform); inverse() overwrites it and writes the n samples to
    getSignal(). Only setSize allocates; inverse() allocates nothing and takes no lock. One thread
    at a time.
*/
class SinglePrecisionInverseFFT
{
public:
    SinglePrecisionInverseFFT() = default;
    ~SinglePrecisionInverseFFT();

    SinglePrecisionInverseFFT(const SinglePrecisionInverseFFT&) = delete;
    SinglePrecisionInverseFFT& operator=(const SinglePrecisionInverseFFT&) = delete;

    /** Prepares for length n (a power of two, at least 2); nothing when n is the current size. */
    void setSize(std::uint64_t n);
    std::uint64_t getSize() const noexcept { return size; }

    float* getSpectrum() noexcept { return spectrum; }
    const float* getSignal() const noexcept { return signal; }

    void inverse() noexcept;

private:
    void release() noexcept;

    std::uint64_t size = 0;
    void* plan = nullptr;      // shared, built once per size for the whole process
    float* spectrum = nullptr; // n + 2 floats
    float* signal = nullptr;   // n floats
};

} // namespace Ostrum
