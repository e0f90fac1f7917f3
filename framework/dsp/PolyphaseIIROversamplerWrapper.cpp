#include "framework/dsp/PolyphaseIIROversamplerWrapper.h"

#include <algorithm>
#include <typeinfo>

namespace Ostrum
{

PolyphaseIIROversamplerWrapper<double, 1>::PolyphaseIIROversamplerWrapper(const Array<PolyphaseIIRPrototype<double>>& prototypes,
                                                                          float sampleRateToUse)
    : StageUnit(2, 2, sampleRateToUse), stages(prototypes)
{
}

PolyphaseIIROversamplerWrapper<double, 1>::~PolyphaseIIROversamplerWrapper() = default;

void PolyphaseIIROversamplerWrapper<double, 1>::setOversamplingFactor(int requested)
{
    if (stages.setFactor(requested))
        rerateInnerUnits();
}

void PolyphaseIIROversamplerWrapper<double, 1>::addProcessor(std::unique_ptr<SpecializedAudioProcessor<double>> processor)
{
    if (processor == nullptr)
        return;
    processor->setSampleRate((float)stages.getFactor() * sampleRate);
    if (!processors.add(processor.get()))
        return;
    processor.release();
    if (processors.getCount() == 2)
    {
        SpecializedAudioProcessor<double>& left = *processors[0];
        SpecializedAudioProcessor<double>& right = *processors[1];
        auto* pairedLeft = dynamic_cast<PairedMonoProcessor*>(&left);
        auto* pairedRight = dynamic_cast<PairedMonoProcessor*>(&right);
        if (pairedLeft != nullptr && pairedRight != nullptr && typeid(left) == typeid(right))
        {
            pairLeft = pairedLeft;
            pairRight = pairedRight;
        }
    }
}

float PolyphaseIIROversamplerWrapper<double, 1>::getActiveLatency() const
{
    float latency = stages.getLatency();
    if (processors.getCount() > 0)
        latency += processors[0]->getLatency() / (float)stages.getFactor();
    return latency;
}

void PolyphaseIIROversamplerWrapper<double, 1>::runUnit(int c, const double* x, double* y, int m) noexcept
{
    if (c < processors.getCount())
        processors[c]->processMono(x, y, m);
    else if (x != y)
        std::copy(x, x + m, y);
}

void PolyphaseIIROversamplerWrapper<double, 1>::monoKernel(const double* in, double* out, int n) noexcept
{
    stages.processMono(in, out, n, [this](const double* x, double* y, int m) { runUnit(0, x, y, m); });
}

void PolyphaseIIROversamplerWrapper<double, 1>::stereoKernel(const double* inL, const double* inR, double* outL, double* outR,
                                                             int n) noexcept
{
    stages.processStereo(inL, inR, outL, outR, n, [this](const double* xl, const double* xr, double* yl, double* yr, int m) {
        if (pairLeft != nullptr && pairLeft->processMonoPair(*pairRight, xl, yl, xr, yr, m))
            return;
        runUnit(0, xl, yl, m);
        runUnit(1, xr, yr, m);
    });
}

} // namespace Ostrum
