#include "framework/dsp/PolyphaseIIROversamplerWrapper.h"

#include <algorithm>

namespace Ostrum
{

PolyphaseIIROversamplerWrapper<double, 1>::PolyphaseIIROversamplerWrapper(const Array<PolyphaseIIRPrototype<double>>& prototypes,
                                                                          float sampleRateToUse)
    : SpecializedAudioProcessor<double>(2, 2, sampleRateToUse), stages(prototypes)
{
}

PolyphaseIIROversamplerWrapper<double, 1>::~PolyphaseIIROversamplerWrapper() = default;

void PolyphaseIIROversamplerWrapper<double, 1>::setOversamplingFactor(int requested)
{
    if (!stages.setFactor(requested))
        return;
    const int factor = stages.getFactor();
    for (auto* p : processors)
    {
        p->setSampleRate((float)factor * sampleRate);
        if (blockSize > 0)
            p->setBlockSize(factor * blockSize);
    }
}

void PolyphaseIIROversamplerWrapper<double, 1>::addProcessor(SpecializedAudioProcessor<double>* processor)
{
    if (processor == nullptr)
        return;
    processor->setSampleRate((float)stages.getFactor() * sampleRate);
    if (!processors.add(processor))
        delete processor;
}

float PolyphaseIIROversamplerWrapper<double, 1>::getActiveLatency() const
{
    float latency = stages.getLatency();
    if (processors.getCount() > 0)
        latency += processors[0]->getLatency() / (float)stages.getFactor();
    return latency;
}

void PolyphaseIIROversamplerWrapper<double, 1>::onSampleRate(float newRate)
{
    for (auto* p : processors)
        p->setSampleRate((float)stages.getFactor() * newRate);
}

void PolyphaseIIROversamplerWrapper<double, 1>::onBlockSize(int newSize)
{
    stages.setBlockSize(newSize);
    for (auto* p : processors)
        p->setBlockSize(newSize * stages.getFactor());
}

void PolyphaseIIROversamplerWrapper<double, 1>::onReset()
{
    stages.reset();
    for (auto* p : processors)
        p->reset();
}

void PolyphaseIIROversamplerWrapper<double, 1>::onTempo(float bpm)
{
    for (auto* p : processors)
        p->setTempo(bpm);
}

void PolyphaseIIROversamplerWrapper<double, 1>::runMono(const double* in, double* out, int n)
{
    auto* first = processors.getCount() > 0 ? processors[0] : nullptr;
    stages.processMono(in, out, n, [first](const double* x, double* y, int m) {
        if (first != nullptr)
            first->processMono(x, y, m);
        else if (x != y)
            std::copy(x, x + m, y);
    });
}

void PolyphaseIIROversamplerWrapper<double, 1>::runStereo(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    auto* left = processors.getCount() > 0 ? processors[0] : nullptr;
    auto* right = processors.getCount() > 1 ? processors[1] : nullptr;
    stages.processStereo(inL, inR, outL, outR, n, [left, right](const double* xl, const double* xr, double* yl, double* yr, int m) {
        if (left != nullptr)
            left->processMono(xl, yl, m);
        else if (xl != yl)
            std::copy(xl, xl + m, yl);
        if (right != nullptr)
            right->processMono(xr, yr, m);
        else if (xr != yr)
            std::copy(xr, xr + m, yr);
    });
}

} // namespace Ostrum
