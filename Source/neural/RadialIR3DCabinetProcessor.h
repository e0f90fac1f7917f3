#pragma once

#include "Source/neural/RadialIRCabinetProcessor.h"

#include <memory>
#include <vector>

namespace Ostrum
{

/*
    The radial cabinet with three axes (ring, angle, Z): the built-in cabinet's voice. The grid
    (IRHandler) belongs to the owner and must outlive the processor; the processor converts its
    responses to the unit's rate once per rate (RadialResponseTable) and keeps nothing else of it.
*/
class RadialIR3DCabinetProcessor : public RadialIRCabinetProcessor
{
public:
    /** A grid of rings x angles x zLayers responses of `length` samples at sampleRate: a table of
        pointers (not owned) that the owner fills; entry (r, a, z) is at (r * angles + a) *
        zLayers + z. */
    class IRHandler
    {
    public:
        IRHandler(int rings, int angles, int zLayers, int length, float sampleRate);
        virtual ~IRHandler();
        IRHandler(const IRHandler&) = delete;
        IRHandler& operator=(const IRHandler&) = delete;

        const float*& response(int ring, int angle, int z) noexcept
        {
            return responses[static_cast<std::size_t>((ring * angles + angle) * zLayers + z)];
        }

        /** At least two rings and Z layers, one angle, one sample, a positive finite rate and every
            entry filled: the shapes the grid rules work for. */
        bool isUsable() const noexcept;

        /** Set by an owner whose responses are compiled in (they last as long as the process):
            the converted responses are then shared by every cabinet that plays them. */
        bool compiledIn = false;

        const int rings;
        const int angles;
        const int zLayers;
        const int length;
        const float sampleRate;
        std::vector<const float*> responses;
    };

    /** The grid must be usable (std::invalid_argument otherwise). Ends with the first response
        handed to the cabinet stage. */
    RadialIR3DCabinetProcessor(const IRHandler& set, float rate, float areaSize, float originX, float originY);
    ~RadialIR3DCabinetProcessor() override;

    const IRHandler& getIRHandler() const noexcept { return irSet; }

protected:
    void onSampleRateChange(float oldRate, float newRate) override;

private:
    void convertForRate();

    const IRHandler& irSet;
    std::shared_ptr<const RadialResponseTable> table;
};

} // namespace Ostrum
