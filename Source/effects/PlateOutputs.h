#pragma once

// The outputs of both plates: seven signed taps per side into the four tank delays and the two
// second tank diffusers, in the order and with the signs of the published plate.

#include "Source/effects/ReverbDelayLines.h"
#include "framework/dsp/PlateReverbTuning.h"

namespace Ostrum
{

/** The taps as points on the lines they read (tank[0..3] the left first and second, right first
    and second delays, ap6 and ap8 the lines of the left and right second diffusers); taken apart
    again whenever the taps or the lines change. */
struct PlateOutputPoints
{
    TapPoint points[PlateOutputTaps::count];

    template <typename T>
    void update(const DelayLine<T> (&tank)[4], const DelayLine<T>& ap6, const DelayLine<T>& ap8, const PlateOutputTaps& taps) noexcept
    {
        // The line of each tap, in tap order: 0..3 the tank delays, 4 ap6, 5 ap8.
        static constexpr int lineOfTap[PlateOutputTaps::count] = { 2, 2, 5, 3, 0, 4, 1, 0, 0, 4, 1, 2, 5, 3 };
        const DelayLine<T>* lines[6] = { &tank[0], &tank[1], &tank[2], &tank[3], &ap6, &ap8 };
        for (int i = 0; i < PlateOutputTaps::count; ++i)
            points[i] = tapPointOf(*lines[lineOfTap[i]], taps.offsets[i]);
    }
};

/** Read after the tick, on the lines the points were taken for. */
template <typename T>
void readPlateOutputs(const DelayLine<T> (&tank)[4], const DelayLine<T>& ap6, const DelayLine<T>& ap8, const PlateOutputPoints& points,
                      T gain, T& left, T& right) noexcept
{
    const TapPoint* q = points.points;
    left = gain
           * static_cast<T>(tapRead(tank[2], q[0]) + tapRead(tank[2], q[1]) - tapRead(ap8, q[2]) + tapRead(tank[3], q[3])
                            - tapRead(tank[0], q[4]) - tapRead(ap6, q[5]) - tapRead(tank[1], q[6]));
    right = gain
            * static_cast<T>(tapRead(tank[0], q[7]) + tapRead(tank[0], q[8]) - tapRead(ap6, q[9]) + tapRead(tank[1], q[10])
                             - tapRead(tank[2], q[11]) - tapRead(ap8, q[12]) - tapRead(tank[3], q[13]));
}

} // namespace Ostrum
