#pragma once

#include "Source/neural/RadialGridCell.h"
#include "Source/neural/RadialResponseTable.h"

#include "framework/application/units/SpecializedAudioProcessor.h"
#include "framework/core/AlignedBuffer.h"
#include "framework/dsp/IRCabinetProcessor.h"

namespace Ostrum
{

/*
    What the three- and four-axis radial cabinets share: a microphone that moves over a square
    area in front of the loudspeaker, the grid cell around its position, the blend of the cell's
    corner responses into one impulse response and the cabinet stage that plays it.

    Area coordinates: the microphone moves in a square of side areaSize whose top-left corner is
    (originX, originY); Y grows downwards there, while the normalised position (x, y) of
    setMicPosition has +Y at the top of the area. The grid's outer ring lies at distance 1 of the
    normalised position.

    The responses come from a RadialResponseTable at the unit's rate (the variant builds it), so
    that an update is only the blend and the hand-over to the cabinet stage, which has room
    reserved for the table's responses: an update allocates nothing and may run on the audio
    thread, where the crossfading cabinet units make it when a microphone move starts a fade.
    Updates run on one thread at a time: the configuration thread while the unit does not
    process, the processing thread otherwise.
*/
class RadialIRCabinetProcessor : public SpecializedAudioProcessor<float>
{
public:
    /** Axis sizes of a grid; wLayers 0 for a grid without a W axis. */
    struct Shape
    {
        int rings = 2;
        int angles = 1;
        int zLayers = 2;
        int wLayers = 0;

        int entryCount() const noexcept { return rings * angles * zLayers * (wLayers > 0 ? wLayers : 1); }
        /** ((r * angles + a) * zLayers + z) * wLayers + w (w ignored without a W axis). */
        int entryIndex(int ring, int angle, int z, int w) const noexcept
        {
            const int index = (ring * angles + angle) * zLayers + z;
            return wLayers > 0 ? index * wLayers + w : index;
        }
    };

    ~RadialIRCabinetProcessor() override;

    /** x and y in -1 .. 1: stores the position in area coordinates and updates the grid position
        (and so the response). */
    void setMicPosition(float x, float y);

    /** 0 .. 1; takes effect at the next updateGridPosition. */
    void setZValue(float z) noexcept { zValue = z; }
    float getZValue() const noexcept { return zValue; }

    /** The cell of the stored position, then updateImpulseResponse. */
    void updateGridPosition();

    /** Blends the cell's corners and hands the response to the cabinet stage. On the thread that
        processes it never waits: when the stage's response is being read meanwhile, the hand-over
        is made at the start of the next block. */
    void updateImpulseResponse();

    IRCabinetProcessor<float, 1>& getCabinet() noexcept { return cabinet; }
    const IRCabinetProcessor<float, 1>& getCabinet() const noexcept { return cabinet; }

    // Inspection (the state of the thread that updates).
    float getMicX() const noexcept { return micX; }
    float getMicY() const noexcept { return micY; }
    const RadialGridCell& getCell() const noexcept { return cell; }
    /** The weight of corner c: bit 0 ring high, bit 1 angle high, bit 2 Z high, bit 3 W high. */
    float getWeight(int corner) const noexcept { return weights[corner]; }
    int getCornerCount() const noexcept { return cornerCount; }
    /** The response last handed to the cabinet stage and its length. */
    const float* getHandedResponse() const noexcept { return blendBuffer.data(); }
    int getHandedLength() const noexcept { return handedLength; }
    const Shape& getShape() const noexcept { return shape; }

protected:
    RadialIRCabinetProcessor(float rate, float areaSize, float originX, float originY, bool clampFractions);

    /** Installs the table of responses for the grid's shape: the cabinet stage and the blend
        buffer keep room for max(table length, minimumRoom) samples. Configuration, or the
        processing thread when the room is already there. */
    void useTable(const RadialResponseTable* table, const Shape& shape, int minimumRoom);

    /** The table the blend reads (processing thread, or between blocks). */
    const RadialResponseTable* tableInUse() const noexcept { return table; }

    /** After every hand-over to the cabinet stage (the 4-D stage's delay and level). */
    virtual void responseHandedOver() {}

    void onBlockSize(int newSize) override;
    void onReset() override;
    void runMono(const float* in, float* out, int n) override;

    float wValue = 0.0f;

private:
    void computeWeights() noexcept;

    const float areaSize;
    const float originX;
    const float originY;
    const bool clampFractions;
    float micX;
    float micY;
    float zValue = 0.0f;
    RadialGridCell cell;
    float weights[16] = {};
    int cornerCount = 8;
    const RadialResponseTable* table = nullptr;
    Shape shape;
    AlignedBuffer<float> blendBuffer;
    int handedLength = 0;
    bool handOverWaiting = false;
    IRCabinetProcessor<float, 1> cabinet;
};

} // namespace Ostrum
