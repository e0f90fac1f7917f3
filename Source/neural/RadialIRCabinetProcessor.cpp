/*
 * Turns a microphone position into one impulse response and plays it through the cabinet stage. A
 * position change flows one way: area coordinates, grid cell, corner weights, blend, hand-over.
 * Blending needs a table installed by useTable. The blend buffer outlives the update because a
 * refused hand-over is tried again from it in runMono.
 */
#include "Source/neural/RadialIRCabinetProcessor.h"

#include <algorithm>
#include <cstring>

namespace Ostrum
{

RadialIRCabinetProcessor::RadialIRCabinetProcessor(float rate, float areaSizeToUse, float originXToUse, float originYToUse, bool clamp)
    : SpecializedAudioProcessor<float>(1, 1, rate)
    , areaSize(areaSizeToUse)
    , originX(originXToUse)
    , originY(originYToUse)
    , clampFractions(clamp)
    , micX(originXToUse + areaSizeToUse * 0.5f)
    , micY(originYToUse + areaSizeToUse * 0.5f)
    , cabinet(rate)
{
}

RadialIRCabinetProcessor::~RadialIRCabinetProcessor() = default;

void RadialIRCabinetProcessor::setMicPosition(float x, float y)
{
    // Maps -1 .. 1 onto the area: with originX 10 and areaSize 100, x = 0 gives (100 + 20) * 0.5 =
    // 60.
    micX = ((x + 1.0f) * areaSize + 2.0f * originX) * 0.5f;
    micY = -((y - 1.0f) * areaSize - 2.0f * originY) * 0.5f;
    updateGridPosition();
}

void RadialIRCabinetProcessor::updateGridPosition()
{
    // Inverts the mapping of setMicPosition, including the flipped sign for Y.
    const float u = ((micX - originX) / areaSize - 0.5f) * 2.0f;
    const float v = ((micY - originY) / areaSize - 0.5f) * -2.0f;
    cell = RadialGridCell::locate(u, v, zValue, wValue, shape.rings, shape.angles, shape.zLayers, shape.wLayers, clampFractions);
    computeWeights();
    updateImpulseResponse();
}

void RadialIRCabinetProcessor::computeWeights() noexcept
{
    const bool hasW = shape.wLayers > 0;
    cornerCount = hasW ? 16 : 8;
    for (int c = 0; c < cornerCount; ++c)
    {
        // The bits of c pick the sides: c = 5 multiplies ring high, angle low and Z high.
        float w = cell.ring.weight((c & 1) != 0) * cell.angle.weight((c & 2) != 0) * cell.z.weight((c & 4) != 0);
        if (hasW)
            w *= cell.w.weight((c & 8) != 0);
        weights[c] = w;
    }
}

void RadialIRCabinetProcessor::updateImpulseResponse()
{
    // Without a table the cell and weights are still stored, but nothing is handed over.
    if (table == nullptr)
        return;
    const int n = table->getLength();
    float* blend = blendBuffer.data();
    std::memset(blend, 0, static_cast<std::size_t>(n) * sizeof(float));
    for (int c = 0; c < cornerCount; ++c)
    {
        const float weight = weights[c];
        const int ring = (c & 1) != 0 ? cell.ring.high : cell.ring.low;
        const int angle = (c & 2) != 0 ? cell.angle.high : cell.angle.low;
        const int z = (c & 4) != 0 ? cell.z.high : cell.z.low;
        const int w = (c & 8) != 0 ? cell.w.high : cell.w.low;
        const float* response = table->entry(shape.entryIndex(ring, angle, z, w));
        for (int j = 0; j < n; ++j)
            blend[j] += weight * response[j];
    }
    // Kept so that a retry passes the length belonging to the buffered blend.
    handedLength = n;
    handOverWaiting = !cabinet.trySetImpulseResponse(blend, n);
    responseHandedOver();
}

// Keeps only the pointer, so the table must outlive its use here. The cell still fits the old
// shape until updateGridPosition runs.
void RadialIRCabinetProcessor::useTable(const RadialResponseTable* newTable, const Shape& newShape, int minimumRoom)
{
    const int room = std::max(newTable->getLength(), minimumRoom);
    if (blendBuffer.size() < static_cast<std::size_t>(room))
        blendBuffer.allocate(static_cast<std::size_t>(room));
    if (cabinet.getReservedImpulseResponse() < room)
        cabinet.reserveImpulseResponse(room);
    table = newTable;
    shape = newShape;
}

void RadialIRCabinetProcessor::onBlockSize(int newSize) { cabinet.setBlockSize(newSize); }

void RadialIRCabinetProcessor::onReset()
{
    // Reblends with the stored cell and weights; the position is not located again.
    updateImpulseResponse();
    cabinet.reset();
}

void RadialIRCabinetProcessor::runMono(const float* in, float* out, int n)
{
    // One attempt per block, made before processing; a newer blend overwrites a waiting one.
    if (handOverWaiting)
        handOverWaiting = !cabinet.trySetImpulseResponse(blendBuffer.data(), handedLength);
    cabinet.processMono(in, out, n);
}

} // namespace Ostrum
