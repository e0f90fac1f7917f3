/*
 * Converts between stored microphone positions, design points and drag distances with plain
 * arithmetic that keeps no state.
 */
#include "Source/ui/rig/juce_ext/MicrophoneGeometry.h"

#include <algorithm>
#include <cmath>

void clampToUnitCircle(float& x, float& y)
{
    // Rescales to -1..1 around the centre, where the circle has radius 1.
    const float u = (x - 0.5f) * 2.0f;
    const float v = (y - 0.5f) * 2.0f;
    if (std::sqrt(u * u + v * v) <= 1.0f)
        return;
    float a = v == 0.0f ? 0.0f : std::atan2(v, u);
    if (a < 0.0f)
        a += 2.0f * juce::MathConstants<float>::pi;
    x = (std::cos(a) + 1.0f) * 0.5f;
    y = (std::sin(a) + 1.0f) * 0.5f;
}

juce::Point<float> SpeakerFace::displayPosition(float x, float y)
{
    // Limiting y first is enough: the circle step only brings y nearer to 0.5, so it stays at or
    // below 0.62.
    y = std::clamp(y, 0.0f, 0.62f);
    clampToUnitCircle(x, y);
    return { x, y };
}

juce::Point<int> SpeakerFace::pointerCentre(juce::Point<float> shown) const
{
    return { static_cast<int>(shown.x * size + left), static_cast<int>(shown.y * size + top) };
}

juce::Point<float> SpeakerFace::positionAt(double x, double y) const
{
    auto across = [this](double at, double from) {
        return static_cast<float>(at > from + size ? 1.0 : at < from ? 0.0 : (at - from) / size);
    };
    float px = across(x, left), py = across(y, top);
    clampToUnitCircle(px, py);
    return { px, py };
}

float angleAfterDrag(float pressAngle, double dy, double s)
{
    // At scale 2, m is 142, so dragging up 71 pixels from 0.25 gives 0.75.
    const double m = 71.0 * s;
    return static_cast<float>(std::clamp(pressAngle - std::clamp(dy, -m, m) / m, 0.0, 1.0));
}
