#pragma once

// What a pedal face is made of, as data: its picture, its footswitch and status LED, and each
// control with its strip, host parameter, value text and place. PedalView builds, binds, lays out
// and refreshes any face from one of these, so a pedal class only supplies its description and
// what is particular to it.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** A point in a face's design units: x relative to the centre column c (half the design width,
    integer division), y from the top, or from the middle row m when fromMiddle. */
struct PedalDesignPoint
{
    int dx = 0;
    int y = 0;
    bool fromMiddle = false;
};

/** The text a control's value label shows for the control's position p (0..1). */
struct PedalValueText
{
    enum class Kind
    {
        none,   // the control has no label
        mapper, // start + (end - start) * taper(p), with decimals and a unit
        steps   // a stepped knob's text function; the label keeps its own 0..1 mapper for typing
    };

    /** The text of a stepped knob: stateless, from the knob's position. */
    using StepText = juce::String (*)(float position);

    Kind kind = Kind::none;
    float start = 0.0f;
    float end = 1.0f;
    int32_t taper = 0; // 0 linear, 1 the framework's shaped curve
    int decimals = 0;
    const char* unit = "";
    StepText stepText = nullptr;

    static PedalValueText mapped(float start, float end, int decimals, const char* unit = "", int32_t taper = 0)
    {
        return { Kind::mapper, start, end, taper, decimals, unit, nullptr };
    }
    static PedalValueText stepped(StepText text) { return { Kind::steps, 0.0f, 1.0f, 0, 0, "", text }; }
};

/** One control of a face. */
struct PedalControlSpec
{
    enum class Kind
    {
        knob,  // a film-strip knob of frames frames
        fader, // an image fader: the strip is its cap
        toggle // a two-frame toggle switch bound like the footswitch
    };

    Kind kind = Kind::knob;
    const char* strip = "KnobPedalV2.png";
    int frames = 111;
    uint8_t frameOrder = 0; // a toggle's: 0 draws the second frame when on, 1 when off
    int parameter = -1;     // host parameter index
    PedalValueText text;
    float scale = 0.36f; // the control's transform scale
    PedalDesignPoint centre;
    PedalDesignPoint labelCentre;
    int dragSensitivity = 0; // pixels for the whole range; 0 keeps the widget's
};

/** A two-frame button of a face (the footswitch or the LED). */
struct PedalSwitchSpec
{
    const char* strip;
    uint8_t frameOrder;
    float scale;
    PedalDesignPoint centre;
};

struct PedalDescription
{
    const char* background = "";
    float designScale = 0.35f;
    int statusParameter = -1;
    PedalSwitchSpec footswitch{ "ButtonFootswitchV2.png", 0, 0.35f, { 0, 245 } };
    PedalSwitchSpec led{ "IndicatorRedLed.png", 1, 0.35f, { 1, 32 } };
    std::vector<PedalControlSpec> controls; // in member order: construction, labels and refresh
};

/** A 111-frame pedal knob on a parameter with a mapped label 35 units above it. */
PedalControlSpec pedalKnob(int parameter, PedalValueText text, int dx, int y, float scale = 0.36f);
