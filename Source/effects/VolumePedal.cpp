#include "Source/effects/VolumePedal.h"

#include "framework/dsp/BufferUtilities.h"

#include <cstring>

namespace Ostrum
{

OstrumVolumePedal::OstrumVolumePedal(const String& name, float rate) : EffectUnit(name, parameterCount, rate)
{
    declareParameter(levelParameter, String::fromUTF8("Level"), 1.0f, ParameterRange());
    applyAllParameters();
}

void OstrumVolumePedal::parameterChanged(int index, float value)
{
    switch (index)
    {
        case statusParameter: setStatusFromSwitch(value); break;
        case levelParameter: write(&VolumePedalSettings::level, value); break;
        default: break;
    }
}

void OstrumVolumePedal::monoKernel(const double* in, double* out, int n) noexcept
{
    if (n <= 0)
        return;
    if (in != out)
        std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(double));
    multiplyInPlace(level, out, n);
}

} // namespace Ostrum
