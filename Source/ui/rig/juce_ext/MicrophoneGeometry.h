#pragma once

// Where a microphone pointer sits on a speaker face and how a drag moves it: the sums both
// cabinet views share. A face is a square of the design units around the speaker; X and Y run
// from 0 to 1 across it, 0.5 its centre, and the unit circle of the face is the circle of radius
// 0.5 around (0.5, 0.5).

#include <juce_graphics/juce_graphics.h>

/** Moves a point outside the circle of radius 0.5 around (0.5, 0.5) onto it, along the ray from
    the centre; points on or inside stay. */
void clampToUnitCircle(float& x, float& y);

struct SpeakerFace
{
    float left, top, size;

    /** Where the pointer of stored (x, y) is shown: y held to 0..0.62 (the lower edge of the page
        cuts the speaker), then inside the unit circle. */
    static juce::Point<float> displayPosition(float x, float y);

    /** The design point of the pointer for a shown position (products truncated). */
    juce::Point<int> pointerCentre(juce::Point<float> shown) const;

    /** The position a pointer drag gives for a design point: each axis 0 before the face and 1
        past it, then inside the unit circle. */
    juce::Point<float> positionAt(double x, double y) const;
};

/** The angle after a vertical drag of dy pixels at the view scale s from pressAngle: up raises
    it, 71 design units cover the whole range, held to 0..1. */
float angleAfterDrag(float pressAngle, double dy, double s);
