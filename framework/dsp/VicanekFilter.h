#pragma once

// Matched second-order sections: poles are the exact images of the analog poles (matched z),
// zeros are chosen so that the digital magnitude follows the analog prototype at DC, at the
// section frequency and towards Nyquist, without prewarping. A plain value record with a
// dry/wet mix, run in direct form I.
//
// Types: 0 low-pass, 1 high-pass, 2 band-pass, 3 peak, 4 peak with proportional Q, 5 first-order
// high shelf, 6 first-order low shelf. The analog prototypes, with s normalised to the section
// frequency and G the linear gain:
//   0  1 / (s^2 + s/Q + 1)              1  s^2 / (s^2 + s/Q + 1)
//   2  (s/Q) / (s^2 + s/Q + 1)          3  (s^2 + s sqrt(G)/Q + 1) / (s^2 + s/(Q sqrt(G)) + 1)
//   4  as 3 with Q / sqrt(G) when boosting and Q sqrt(G) when cutting
//   5  (G s + sqrt(G)) / (s + sqrt(G))  6  G (s + sqrt(G)) / (G s + sqrt(G))
//
// Every design is finite: the normalised frequency is held inside [1e-6, 0.499] of the rate,
// and square roots never see a negative argument.

#include "framework/core/Array.h"

namespace Ostrum
{

template <typename T>
struct VicanekFilter
{
    enum Type
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2,
        peak = 3,
        proportionalPeak = 4,
        highShelf = 5,
        lowShelf = 6
    };

    // The design holds the normalised frequency f / fs inside these bounds.
    static constexpr float maximumNormalisedFrequency = 0.499f;
    static constexpr float minimumNormalisedFrequency = 1.0e-6f;

    float sampleRate = 44100.0f;
    float frequency = 1000.0f;
    float Q = 0.70710677f;
    float gain = 1.0f;       // linear peak and shelf gain
    float outputGain = 1.0f; // linear factor folded into the numerator
    float mix = 1.0f;        // 0 dry (the section is bypassed), 1 fully filtered
    T a0 = T(1);
    T a1 = T(0);
    T a2 = T(0);
    T b0 = T(0);
    T b1 = T(0);
    T b2 = T(0);
    int type = lowPass;
    bool alternativeNumerator = false; // the Nyquist-matched forms of types 0 to 2
    T x1 = T(0);
    T x2 = T(0);
    T y1 = T(0);
    T y2 = T(0);

    // Zero coefficients: outputs silence until designed.
    VicanekFilter() = default;

    // Gains in dB; mix 1, zero state; designs.
    VicanekFilter(int sectionType, float sectionFrequency, float sectionQ, float gainDecibels, float outputGainDecibels, float rate);

    // Recomputes a1, a2, b0, b1, b2 from the rate, frequency, Q, gains, type and flag; the state
    // is left as it is.
    void updateCoefficients() noexcept;

    // Type 3 with gain 1, output gain 1, mix 1, zero coefficients and state, flag clear; designs.
    void initUnityPeak(float sectionFrequency, float sectionQ, float rate) noexcept;

    // gain = 10^(0.05 dB), then the design.
    void setGainDecibels(float decibels) noexcept;

    // A new frequency and the design; an unchanged one keeps the design as it is.
    void setFrequency(float hz) noexcept
    {
        if (frequency == hz)
            return;
        frequency = hz;
        updateCoefficients();
    }

    // Zeroes x1, x2, y1, y2; the coefficients stay.
    void reset() noexcept { x1 = x2 = y1 = y2 = T(0); }

    // One direct-form-I step; returns (1 - mix) x + mix y. The state keeps the filtered signal y,
    // so a mix change never disturbs the filter's memory.
    T processSample(T x) noexcept;

    // in and out may be the same buffer. The float form keeps its state and arithmetic in T.
    void process(const T* in, T* out, int n) noexcept;
    void processFloat(const float* in, float* out, int n) noexcept;

    // Every field equal, the state included.
    bool operator==(const VicanekFilter&) const = default;
};

// A section's coefficients and state copied into locals, so that a loop over a block (one section,
// or several in series sample by sample) keeps them in registers instead of reading and writing the
// record for every sample. step is the one definition of the section's arithmetic: every way of
// running a section goes through it, so they all give the same samples to the last bit.
template <typename T>
struct VicanekSectionRegisters
{
    VicanekSectionRegisters() = default;

    explicit VicanekSectionRegisters(const VicanekFilter<T>& s) noexcept
        : b0(s.b0), b1(s.b1), b2(s.b2), a1(s.a1), a2(s.a2), wet((T)s.mix), dry(T(1) - wet), x1(s.x1), x2(s.x2), y1(s.y1), y2(s.y2)
    {
    }

    T step(T x) noexcept
    {
        const T y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return dry * x + wet * y;
    }

    // Only the state goes back: the coefficients are the record's own.
    void storeTo(VicanekFilter<T>& s) const noexcept
    {
        s.x1 = x1;
        s.x2 = x2;
        s.y1 = y1;
        s.y2 = y2;
    }

    T b0{}, b1{}, b2{}, a1{}, a2{}, wet{}, dry{};
    T x1{}, x2{}, y1{}, y2{};
};

template <typename T>
inline T VicanekFilter<T>::processSample(T x) noexcept
{
    VicanekSectionRegisters<T> r(*this);
    const T y = r.step(x);
    r.storeTo(*this);
    return y;
}

// Gain 1, output gain 1, mix 1, flag clear, zero coefficients and state; designs.
template <typename T>
void init(VicanekFilter<T>& section, int type, float frequency, float Q, float sampleRate) noexcept;

// Type 4 at 1000 Hz, Q 0.70710677, gains 1, mix 1; designs.
template <typename T>
void initDefaultPeak(VicanekFilter<T>& section, float sampleRate) noexcept;

template <typename T>
inline void setGainDecibels(VicanekFilter<T>& section, float decibels) noexcept
{
    section.setGainDecibels(decibels);
}

template <typename T>
inline void process(VicanekFilter<T>& section, const T* in, T* out, int n) noexcept
{
    section.process(in, out, n);
}

template <typename T>
inline void processFloat(VicanekFilter<T>& section, const float* in, float* out, int n) noexcept
{
    section.processFloat(in, out, n);
}

// first.processFloat (in, out, n) followed by second.processFloat (out, out, n), with the same
// result (the float rounding between them included), in one pass.
template <typename T>
void processFloatPair(VicanekFilter<T>& first, VicanekFilter<T>& second, const float* in, float* out, int n) noexcept;

// Every section takes the rate and is redesigned.
template <typename T>
void setVicanekFiltersSampleRate(VicanekFilter<T>* sections, int count, float sampleRate) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        sections[i].sampleRate = sampleRate;
        sections[i].updateCoefficients();
    }
}

// The sample after every section in order, each applying its own mix to its own input.
template <typename T>
T processVicanekFilterCascade(VicanekFilter<T>* sections, int count, T x) noexcept
{
    for (int i = 0; i < count; ++i)
        x = sections[i].processSample(x);
    return x;
}

template <typename T>
void setVicanekFiltersSampleRate(Array<VicanekFilter<T>>& sections, float sampleRate) noexcept
{
    setVicanekFiltersSampleRate(sections.begin(), sections.getCount(), sampleRate);
}

template <typename T>
T processVicanekFilterCascade(Array<VicanekFilter<T>>& sections, T x) noexcept
{
    return processVicanekFilterCascade(sections.begin(), sections.getCount(), x);
}

extern template struct VicanekFilter<double>;

} // namespace Ostrum
