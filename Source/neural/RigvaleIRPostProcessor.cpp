#include "Source/neural/RigvaleIRPostProcessor.h"

#include "Source/neural/BuiltInCabinetGrid.h"

#include "framework/dsp/Resampling.h"

#include <cmath>
#include <vector>

namespace Ostrum
{

std::unique_ptr<RadialIR3DCabinetProcessor::IRHandler> RigvaleIRPostProcessor<float>::makeBuiltInGrid()
{
    namespace Data = BuiltInCabinet;
    auto grid = std::make_unique<RadialIR3DCabinetProcessor::IRHandler>(Data::ringCount, Data::angleCount, Data::zLayerCount,
                                                                        Data::responseLength, Data::sampleRate);
    for (int ring = 0; ring < Data::ringCount; ++ring)
        for (int angle = 0; angle < Data::angleCount; ++angle)
            for (int z = 0; z < Data::zLayerCount; ++z)
                grid->response(ring, angle, z) = Data::responses[Data::responseIndex(ring, angle, z)];
    grid->compiledIn = true;
    return grid;
}

RigvaleIRPostProcessor<float>::RigvaleIRPostProcessor(float rate)
    : SpecializedAudioProcessor<float>(1, 1, rate), builtInGrid(makeBuiltInGrid())
{
    cabinetUnit = std::make_unique<Zephal>(*builtInGrid, rate);
    publishAngleResponse(rate);
}

RigvaleIRPostProcessor<float>::~RigvaleIRPostProcessor() = default;

void RigvaleIRPostProcessor<float>::setMicPosition(float x, float y)
{
    cabinetUnit->setParameter(1, x);
    cabinetUnit->setParameter(2, y);
}

void RigvaleIRPostProcessor<float>::publishAngleResponse(float rate)
{
    const float* source = BuiltInCabinet::angleResponse;
    int count = BuiltInCabinet::angleResponseLength;
    std::vector<float> converted;
    if (rate != angleResponseRate)
    {
        count = static_cast<int>(std::ceil(rate * static_cast<float>(BuiltInCabinet::angleResponseLength) / angleResponseRate));
        converted.resize(static_cast<std::size_t>(count));
        resampleBuffer(source, BuiltInCabinet::angleResponseLength, converted.data(), count, angleResponseRate, rate);
        const float gain = angleResponseRate / rate;
        for (float& x : converted)
            x *= gain;
        source = converted.data();
    }
    int blockSize = 64;
    angleConvolvers.readPublished([&blockSize](const ConvolverExchange::Convolver& c) { blockSize = c.getBlockSize(); });
    angleConvolvers.publish(source, count, blockSize, IRCabinetProcessor<float, 1>::trimThreshold);
}

void RigvaleIRPostProcessor<float>::onSampleRateChange(float, float newRate)
{
    publishAngleResponse(newRate);
    cabinetUnit->setSampleRate(newRate);
}

void RigvaleIRPostProcessor<float>::onBlockSize(int newSize)
{
    angleConvolvers.republish(newSize, IRCabinetProcessor<float, 1>::trimThreshold);
    scratch.ensure(static_cast<std::size_t>(newSize));
    cabinetUnit->setBlockSize(newSize);
}

void RigvaleIRPostProcessor<float>::onReset()
{
    angleConvolvers.current().clearOverlap();
    cabinetUnit->reset();
}

void RigvaleIRPostProcessor<float>::runMono(const float* in, float* out, int n)
{
    cabinetUnit->processMono(in, out, n);
    ConvolverExchange::Convolver& angle = angleConvolvers.acquire();
    float* convolved = scratch.data();
    angle.process(out, convolved, n);
    const float mix = micAngle.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
        out[i] = mix * convolved[i] + (1.0f - mix) * out[i];
}

} // namespace Ostrum
