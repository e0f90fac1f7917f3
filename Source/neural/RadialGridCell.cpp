#include "Source/neural/RadialGridCell.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

namespace
{

float clampedIf(bool clamp, float f) noexcept { return clamp ? std::clamp(f, 0.0f, 1.0f) : f; }

} // namespace

RadialGridCell::Axis RadialGridCell::linearAxis(int count, float value, bool clampFraction) noexcept
{
    Axis axis;
    const int i = static_cast<int>(std::trunc(static_cast<float>(count - 1) * value));
    axis.low = i >= count - 1 ? i - 1 : i;
    axis.high = axis.low + 1;
    const float step = 1.0f / static_cast<float>(count - 1);
    axis.fraction = clampedIf(clampFraction, (value - static_cast<float>(axis.low) * step) / step);
    return axis;
}

RadialGridCell::Axis RadialGridCell::angleAxis(int count, float turn, bool clampFraction) noexcept
{
    Axis axis;
    const int i = static_cast<int>(std::trunc(static_cast<float>(count) * turn));
    axis.low = i >= count ? i - 1 : i;
    axis.high = axis.low == count - 1 ? 0 : axis.low + 1;
    const float step = 1.0f / static_cast<float>(count);
    axis.fraction = clampedIf(clampFraction, (turn - static_cast<float>(axis.low) * step) / step);
    return axis;
}

RadialGridCell RadialGridCell::locate(float u, float v, float zValue, float wValue, int rings, int angles, int zLayers, int wLayers,
                                      bool clampFractions) noexcept
{
    RadialGridCell cell;
    cell.z = linearAxis(zLayers, zValue, clampFractions);
    if (wLayers > 0)
        cell.w = linearAxis(wLayers, wValue, clampFractions);
    else
        cell.w = Axis{ 0, 0, 0.0f };
    cell.radius = std::min(std::sqrt(u * u + v * v), 1.0f);
    cell.ring = linearAxis(rings, cell.radius, clampFractions);
    constexpr float fullTurn = 6.2831855f;
    float theta = std::atan2(v, u);
    if (theta < 0.0f)
        theta += fullTurn;
    cell.turn = theta / fullTurn;
    cell.angle = angleAxis(angles, cell.turn, clampFractions);
    return cell;
}

} // namespace Ostrum
