#pragma once

// The cookbook biquads: low-pass, high-pass, band-pass (0 dB peak), notch, low and high shelf,
// peaking, peaking with its bandwidth scaled by the gain, and all-pass, designed from a centre
// or corner frequency, Q and a gain in dB, with an output gain on top, and run by the state S.

#include "framework/dsp/FilterStructures.h"

namespace Ostrum
{

template <typename T, template <typename> class S>
class RBJFilter : public FilterProcessor<T, 2, S, 6>
{
public:
    enum Type : int
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2,
        notch = 3,
        lowShelf = 4,
        highShelf = 5,
        peaking = 6,
        peakingScaledBandwidth = 7,
        allPass = 8
    };

    /** Designed at once for the rate; the state starts at zero. */
    RBJFilter(int type, double frequency, double q, double gainDb, double outputGainDb, float sampleRate);
    ~RBJFilter() override = default;

    /** The coefficients from the fields: a = [1, a1 / a0, a2 / a0], b = g [b0, b1, b2] / a0 with
        g = 10^(output gain / 20); [1, 0, 0] for both when disabled; a type above 8 leaves them as
        they were. Allocates nothing. */
    void computeCoefficients() override;

    // Each setter stores its field and recomputes.
    void setType(int type) noexcept { store(filterType, type); }
    void setFrequency(double hz) noexcept { store(frequency, hz); }
    void setGain(double db) noexcept { store(gain, db); }
    void setOutputGain(double db) noexcept { store(outputGain, db); }
    void setQ(double q) noexcept { store(quality, q); }
    void setEnabled(bool on) noexcept { store(enabled, on); }

    int getType() const noexcept { return filterType; }
    double getFrequency() const noexcept { return frequency; }
    double getGain() const noexcept { return gain; }
    double getOutputGain() const noexcept { return outputGain; }
    double getQ() const noexcept { return quality; }
    bool isEnabled() const noexcept { return enabled; }

    const T* getDenominator() const noexcept { return this->coefficients.digitalDenominator; }
    const T* getNumerator() const noexcept { return this->coefficients.digitalNumerator; }

private:
    template <typename V>
    void store(V& field, V value) noexcept
    {
        field = value;
        computeCoefficients();
    }

    int filterType;
    double frequency;
    double gain;       // dB: shelf or peak
    double outputGain; // dB
    double quality;
    bool enabled = true;
};

extern template class RBJFilter<double, TDFII>;

} // namespace Ostrum
