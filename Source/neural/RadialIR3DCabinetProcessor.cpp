#include "Source/neural/RadialIR3DCabinetProcessor.h"

#include <cmath>
#include <stdexcept>

namespace Ostrum
{

RadialIR3DCabinetProcessor::IRHandler::IRHandler(int ringCount, int angleCount, int zLayerCount, int responseLength, float rate)
    : rings(ringCount)
    , angles(angleCount)
    , zLayers(zLayerCount)
    , length(responseLength)
    , sampleRate(rate)
    , responses(ringCount > 0 && angleCount > 0 && zLayerCount > 0 ? static_cast<std::size_t>(ringCount * angleCount * zLayerCount) : 0,
                nullptr)
{
}

RadialIR3DCabinetProcessor::IRHandler::~IRHandler() = default;

bool RadialIR3DCabinetProcessor::IRHandler::isUsable() const noexcept
{
    if (rings < 2 || zLayers < 2 || angles < 1 || length < 1 || !std::isfinite(sampleRate) || !(sampleRate > 0.0f))
        return false;
    for (const float* r : responses)
        if (r == nullptr)
            return false;
    return true;
}

RadialIR3DCabinetProcessor::RadialIR3DCabinetProcessor(const IRHandler& set, float rate, float areaSize, float originX, float originY)
    : RadialIRCabinetProcessor(rate, areaSize, originX, originY, false), irSet(set)
{
    if (!set.isUsable())
        throw std::invalid_argument("RadialIR3DCabinetProcessor: unusable impulse-response grid");
    convertForRate();
    updateGridPosition();
}

RadialIR3DCabinetProcessor::~RadialIR3DCabinetProcessor() = default;

void RadialIR3DCabinetProcessor::convertForRate()
{
    const int count = static_cast<int>(irSet.responses.size());
    std::shared_ptr<const RadialResponseTable> converted =
        irSet.compiledIn
            ? RadialResponseTable::shared(irSet.responses.data(), count, irSet.length, irSet.sampleRate, getSampleRate(), nullptr)
            : RadialResponseTable::build(irSet.responses.data(), count, irSet.length, irSet.sampleRate, getSampleRate(), nullptr);
    useTable(converted.get(), Shape{ irSet.rings, irSet.angles, irSet.zLayers, 0 }, 0);
    table = std::move(converted);
}

void RadialIR3DCabinetProcessor::onSampleRateChange(float, float newRate)
{
    getCabinet().setSampleRate(newRate);
    convertForRate();
    updateImpulseResponse();
}

} // namespace Ostrum
