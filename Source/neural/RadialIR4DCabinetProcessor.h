#pragma once

#include "Source/neural/RadialIRCabinetProcessor.h"

#include "framework/core/ConcurrentObject.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Ostrum
{

/*
    The radial cabinet with four axes (ring, angle, Z, W), a filter response, a delay from the
    microphone distance and a level from the position: the voice of the neural amplifier's
    cabinets, whose grids come from cabinet packages or from the transparent cabinet.

    A new grid (IRHandler) is offered from a setting thread and adopted by the audio thread at the
    start of its next block. Offering prepares everything the audio thread needs: the grid's
    responses filtered and converted to the unit's rate (RadialResponseTable). The cabinet stage
    keeps room for the longest response a usable grid may have (maximumResponseSeconds at the
    unit's rate), so adopting a grid and moving the microphone allocate nothing on the audio
    thread. Grids and their samples belong to the owner and must outlive every processor that was
    offered them.
*/
class RadialIR4DCabinetProcessor : public RadialIRCabinetProcessor
{
public:
    /** The longest response a usable grid holds, in seconds at its own rate. */
    static constexpr float maximumResponseSeconds = 0.375f;
    static constexpr float minimumSampleRate = 8000.0f;
    static constexpr float maximumSampleRate = 384000.0f;
    static constexpr float speedOfSound = 343.1f;

    class IRHandler
    {
    public:
        /** A zeroed table of rings x angles x zLayers x wLayers entries (none when a count is not
            positive or the product is too large), no filter response, render values zero. */
        IRHandler(int rings, int angles, int zLayers, int wLayers, int length, float sampleRate);
        virtual ~IRHandler();
        IRHandler(const IRHandler&) = delete;
        IRHandler& operator=(const IRHandler&) = delete;

        /** Entry (r, a, z, w) at ((r * angles + a) * zLayers + z) * wLayers + w. */
        const float*& response(int ring, int angle, int z, int w) noexcept
        {
            return responses[static_cast<std::size_t>(((ring * angles + angle) * zLayers + z) * wLayers + w)];
        }

        /** At least two rings, Z and W layers, one angle; 1 .. maximumResponseSeconds of samples at
            a rate from 8 kHz to 384 kHz; every entry filled; finite render values. */
        bool isUsable() const noexcept;

        const int rings;
        const int angles;
        const int zLayers;
        const int wLayers;
        const int length;
        const float sampleRate;
        std::vector<const float*> responses;
        const float* filterResponse = nullptr;
        bool distanceDelay = false;
        float zMin = 0.0f;
        float zMax = 0.0f;
        float radiusGainSlope = 0.0f;
        float zGainSlope = 0.0f;
        float wGainSlope = 0.0f;
        float gainOffset = 0.0f;
    };

    /** The grid must be usable (std::invalid_argument otherwise). The cabinet stage's delay reads
        fractionally, so that a distance delay may take any value. */
    RadialIR4DCabinetProcessor(const IRHandler& set, float rate, float areaSize, float originX, float originY);
    ~RadialIR4DCabinetProcessor() override;

    /** Setting side: prepares the grid for the audio thread, which adopts it at its next block.
        The newest of several offers before that block wins; offering the grid in use changes
        nothing. An unusable grid is refused (false) and changes nothing. */
    bool offerIRHandler(const IRHandler& set);

    /** 0 .. 1; takes effect at the next updateGridPosition. */
    void setWValue(float w) noexcept { wValue = w; }
    float getWValue() const noexcept { return wValue; }

    /** The grid the audio thread plays (read it on that thread or between blocks). */
    const IRHandler& getIRHandler() const noexcept { return *irSet; }

    /** Samples of room the cabinet stage keeps at a rate. */
    static int roomAt(float rate) noexcept;

protected:
    void onSampleRateChange(float oldRate, float newRate) override;
    void runMono(const float* in, float* out, int n) override;
    void responseHandedOver() override;

private:
    struct Offer
    {
        const IRHandler* set = nullptr;
        std::shared_ptr<const RadialResponseTable> table;
    };

    static std::shared_ptr<const RadialResponseTable> prepare(const IRHandler& set, float rate);
    void adopt(const IRHandler& set, const RadialResponseTable& table);
    void takeOffer();

    const IRHandler* irSet;
    std::shared_ptr<const RadialResponseTable> configuredTable;
    ConcurrentObject<Offer> offers;
    std::mutex offerLock; // serialises offers and rate changes; the audio thread never takes it
    std::atomic<float> offerRate;
};

} // namespace Ostrum
