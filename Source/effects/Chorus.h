#pragma once

// The chorus: two modulated delay lines of 30 ms without feedback, one per channel, whose taps
// sweep 0 .. depth * 30 ms; the right line's oscillator runs half a period behind the left's. Each
// channel blends its line's output with the dry signal by the unit mix.

#include "Source/effects/ModulatedDelayLine.h"
#include "Source/effects/SweepUnit.h"

namespace Ostrum
{

class Chorus : public SweepUnit<Chorus>
{
public:
    /** The line length; the sweep never changes it. */
    static constexpr double lineMilliseconds = 30.0;

    /** Parameters: 0 "Status", 1 "Waveform", 2 "Depth", 3 "Rate" (0.1 .. 5 Hz), 4 "Mix" (0 ..
        0.5). */
    explicit Chorus(const String& name, float rate = 44100.0f);

    /** One channel: its line and the share of the line's output in the channel's output. */
    struct Channel
    {
        double unitMix;
        ModulatedDelayLine<double> line;

        double processSample(double x) noexcept { return unitMix * line.processSample(x) + (1.0 - unitMix) * x; }
        void process(const double* in, double* out, int n) noexcept;
    };

    /** The left (or mono) channel and the right channel. */
    const Channel& getChannel(int index) const noexcept { return channels[index == 0 ? 0 : 1]; }

private:
    friend Kit;

    void applySettings(const SweepSettings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept;
    void monoToStereoKernel(const double* in, double* outL, double* outR, int n) noexcept;
    void stereoKernel(const double* inL, const double* inR, double* outL, double* outR, int n) noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);

    Channel channels[2];
};

} // namespace Ostrum
