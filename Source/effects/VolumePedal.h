#pragma once

// The volume pedal, and the example every effect unit copies (see EffectUnit.h): a settings
// record, a parameter map that only stores, a derivation on the audio thread and one kernel.

#include "Source/effects/EffectUnit.h"

namespace Ostrum
{

struct VolumePedalSettings
{
    double level = 1.0; // linear gain
};

class OstrumVolumePedal : public EffectUnit<OstrumVolumePedal, VolumePedalSettings>
{
public:
    enum ParameterIndex
    {
        levelParameter = 1,
        parameterCount
    };

    explicit OstrumVolumePedal(const String& name, float rate = 44100.0f);

    /** Any thread: 0 "Status", 1 "Level" (the normalised value is the linear gain). */
    void parameterChanged(int index, float value) override;

private:
    friend Kit;

    void applySettings(const VolumePedalSettings& s) noexcept { level = s.level; }

    // in and out may be the same buffer. No smoothing: a Level change is a step at the next block.
    void monoKernel(const double* in, double* out, int n) noexcept;

    double level = 1.0;
};

} // namespace Ostrum
