#include "Source/amp/DefaultPowerampFilterOnly.h"

#include "framework/dsp/BufferUtilities.h"
#include "framework/dsp/PotLaws.h"

#include <memory>

namespace Ostrum
{

DefaultPowerampFilterOnly::DefaultPowerampFilterOnly(float rate)
    : RigvalePowerampFilterOnlyModel(rate), filter(std::make_unique<DefaultPowerFilter>(rate), 0.001f, 0.01f)
{
}

void DefaultPowerampFilterOnly::process(const double* in, double* out, int n)
{
    filter.process(in, out, n);
    multiplyInPlace<double>(level.load(std::memory_order_relaxed), out, n);
}

void DefaultPowerampFilterOnly::setParameter(int index, float value)
{
    switch (index)
    {
        case resonanceParameter:
        case presenceParameter: filter.setParameter(index, value); break;
        case levelParameter: level.store(plusMinusEighteenDecibelLevel(value), std::memory_order_relaxed); break;
        default: break;
    }
}

void DefaultPowerampFilterOnly::onSampleRate(float newRate) { filter.setSampleRate(newRate); }

void DefaultPowerampFilterOnly::onReset() { filter.reset(); }

} // namespace Ostrum
