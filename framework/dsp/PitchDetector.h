#pragma once

#include "framework/core/Uncopyable.h"
#include "framework/dsp/FFTProcessor.h"

#include <vector>

namespace Ostrum
{

/*
    Estimates the period of a frame of W samples from its autocorrelation, computed through a
    2W-point FFT. Lags below W/2 are searched, so the lowest frequency it can report is a little
    above 2 / W cycles per sample (fs / (W/2) Hz).

    Methods: 0 and 1 take the autocorrelation peak with the best energy-normalised value; 2 (the
    tuner's) takes the first peak whose normalised correlation exceeds 0.5 and then looks up to
    five periods further for a clearly better one; 3 uses the cumulative mean normalised
    difference. A frame whose autocorrelation never turns negative (silence, DC) has no period:
    the result is frequency 0 and clarity 0.
*/
template <typename T>
class PitchDetector : public Uncopyable
{
public:
    struct Result
    {
        T frequency; // cycles per sample; 0 when no period was found
        T clarity;   // 0 .. 1
    };

    PitchDetector(int frameLength, float sampleRate);

    virtual ~PitchDetector() = default;

    /** Analyses frame[0 .. frameLength). Allocates nothing. */
    Result detect(const T* frame, int method);

    int getFrameLength() const noexcept { return frameLength; }
    float getSampleRate() const noexcept { return sampleRate; }
    void setSampleRate(float rate) noexcept { sampleRate = rate; }

private:
    T difference(int lag) const noexcept
    {
        return energyHead[static_cast<std::size_t>(lag)] + energyTail[static_cast<std::size_t>(lag)]
               - T(2) * buffer[static_cast<std::size_t>(lag)];
    }

    OouraFFTProcessor fft;
    float sampleRate;
    int frameLength;
    std::vector<T> buffer;     // 2W + 2: the frame zero-padded, then its autocorrelation
    std::vector<T> energyHead; // lags 0 .. W/2: sum of x[n]^2 over n = 0 .. W - 1 - lag
    std::vector<T> energyTail; // lags 0 .. W/2: sum of x[n]^2 over n = lag .. W - 1
    std::vector<T> weighted;   // method 3: weighted difference d'
    std::vector<T> normalised; // method 3: cumulative mean normalised difference
};

extern template class PitchDetector<double>;

} // namespace Ostrum
