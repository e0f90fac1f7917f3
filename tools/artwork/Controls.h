#pragma once

// The controls of the hardware and of the interface, each drawn into one frame (a rectangle in
// design units of a canvas), and the film strips made of such frames: frame 0 at the top.

#include "tools/artwork/Canvas.h"

#include <functional>

namespace Artwork
{

/** How a rotary knob looks. Radii and widths are fractions of the frame's side. */
struct KnobLook
{
    // The value arc around the knob: a dim track over the whole sweep and a lit arc up to the value.
    juce::Colour arcTrack{ 0x40000000 };
    juce::Colour arcValue{ Palette::lilac };
    float arcRadius = 0.455f;
    float arcWidth = 0.04f;
    bool arcGlow = false;
    float sweepDegrees = 135.0f; // each side of straight up

    // The skirt (the wide lower part) and the cap.
    juce::Colour skirtTop{ 0xff3a3a3c };
    juce::Colour skirtBottom{ 0xff0c0c0d };
    float skirtRadius = 0.37f;
    int knurls = 36; // ridges round the skirt's edge; 0 for a smooth one
    juce::Colour capTop{ 0xff2e2e30 };
    juce::Colour capBottom{ 0xff0e0e0f };
    float capRadius = 0.29f;
    bool metalCap = false; // a brushed metal insert on the cap

    // The pointer: a line from one radius to another.
    juce::Colour pointer{ 0xfff2f2f2 };
    float pointerFrom = 0.12f;
    float pointerTo = 0.355f;
    float pointerWidth = 0.032f;
    bool pointerDot = false; // a dot near the rim instead of a line
};

/** The look of the knobs of a pedal face, of the amplifier, of the interface (per theme). */
KnobLook pedalKnob();
KnobLook ampKnob();
KnobLook interfaceKnob(const Theme& theme);

/** One knob frame at the value v (0..1) into the square r. */
void drawKnob(Canvas& canvas, juce::Rectangle<float> r, const KnobLook& look, float v);

/** A vertical film strip of n square frames of the given pixel size, frame i drawn by
    draw(canvas, frame rectangle, i). The canvas's design unit is one pixel of the frame. */
juce::Image filmStrip(int framePixels, int frameHeightPixels, int frames,
                      const std::function<void(Canvas&, juce::Rectangle<float>, int)>& draw);

/** A knob strip: frame i at the value i / (n - 1). */
juce::Image knobStrip(const KnobLook& look, int framePixels, int frames);

/** A metal stomp footswitch seen from above, up or pressed. */
void drawFootswitch(Canvas& canvas, juce::Rectangle<float> r, bool pressed);

/** A red indicator LED in its bezel, lit or dark. */
void drawLed(Canvas& canvas, juce::Rectangle<float> r, bool lit);

/** A metal bat toggle switch: the lever towards the right (horizontal) or up (vertical) when
    on. */
void drawBatToggle(Canvas& canvas, juce::Rectangle<float> r, bool horizontal, bool on);

/** An illuminated rectangular push switch with a label. */
void drawPushSwitch(Canvas& canvas, juce::Rectangle<float> r, bool on, const juce::String& label);

/** The cap of a slide fader. */
void drawFaderCap(Canvas& canvas, juce::Rectangle<float> r);

} // namespace Artwork
