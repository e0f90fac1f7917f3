// The descriptions of the stomp rack's eleven pedal faces: pictures, status parameters, and each
// control's strip, parameter, value text and design place (x from the face's centre column).

#include "Source/ui/rig/juce_ext/StompPedalViews.h"

namespace
{
// Used for both the face and its rocker, so the two pictures keep the same proportion to each
// other.
constexpr float treadleScale = 0.285f;

/** A drive or boost knob: 0 to 10 with one decimal. */
PedalControlSpec driveKnob(int parameter, int dx, int y) { return pedalKnob(parameter, PedalValueText::mapped(0.0f, 10.0f, 1), dx, y); }

/** A stepped knob of its own strip; the text function names its steps. */
PedalControlSpec steppedKnob(const char* strip, int frames, int parameter, PedalValueText::StepText text, int dx, int y)
{
    // Starts from the plain knob and replaces its strip. The frame count must agree with the
    // number of steps the text function names: 6 for attackStepText, 13 for semitoneStepText.
    PedalControlSpec knob = pedalKnob(parameter, PedalValueText::stepped(text), dx, y);
    knob.strip = strip;
    knob.frames = frames;
    return knob;
}

PedalControlSpec toggleSwitch(const char* strip, int parameter, float scale, PedalDesignPoint centre)
{
    // No value text or label place is set here, so a toggle keeps the defaults of PedalControlSpec
    // for them.
    PedalControlSpec toggle;
    toggle.kind = PedalControlSpec::Kind::toggle;
    toggle.strip = strip;
    toggle.frames = 2;
    toggle.parameter = parameter;
    toggle.scale = scale;
    toggle.centre = centre;
    return toggle;
}

/** One band of the graphic equaliser: a fader over -18 to 18 dB. */
PedalControlSpec eqFader(int parameter, int dx)
{
    // One dx serves the fader and its read-out, so both stay in one column, the read-out 87 units
    // higher.
    PedalControlSpec fader;
    fader.kind = PedalControlSpec::Kind::fader;
    fader.strip = "FaderBoost.png";
    fader.frames = 1;
    fader.parameter = parameter;
    fader.text = PedalValueText::mapped(-18.0f, 18.0f, 1, "dB");
    fader.scale = 0.4f;
    fader.centre = { dx, 124 };
    fader.labelCentre = { dx, 37 };
    return fader;
}

/** The volume and wah pedals: a treadle over the whole face with their own footswitch and LED,
    whose strips have the other pedals' frame order the other way round. */
PedalDescription treadlePedal(const char* background, int status, const char* rockerStrip, int rockerParameter)
{
    // The rocker is the one control here that sets fromMiddle, and the one with a negative y.
    PedalControlSpec rocker = pedalKnob(rockerParameter, PedalValueText::mapped(0.0f, 100.0f, 0, "%"), 0, -5, treadleScale);
    rocker.strip = rockerStrip;
    rocker.frames = 10;
    rocker.centre.fromMiddle = true;
    rocker.labelCentre = { 0, 42 };
    // Filled by position, so the order must follow the members of PedalDescription: a member
    // inserted there would shift these values.
    return { background,
             treadleScale,
             status,
             { "ButtonFootswitchVolWahV2.png", 1, 0.16f, { 73, 292 } },
             { "IndicatorRedLedVolWah.png", 0, 0.16f, { 73, 80 } },
             { rocker } };
}

PedalDescription pedal(const char* background, int status, std::vector<PedalControlSpec> controls)
{
    // Footswitch, LED and scale keep the defaults of PedalDescription; a face that differs changes
    // them afterwards, as the graphic equaliser does with its LED.
    PedalDescription face;
    face.background = background;
    face.statusParameter = status;
    face.controls = std::move(controls);
    return face;
}
} // namespace

juce::String attackStepText(float position)
{
    // Six equal parts of the travel: 0.5 gives 3 and reads "4". At 1.0 the product is 6, which the
    // limit brings back to 5, so the top reads "6". Only the upper end is limited; the position
    // must not be negative.
    const int step = std::min(static_cast<int>(position * 6.0f), 5);
    return juce::String(step + 1);
}

juce::String semitoneStepText(float position)
{
    // Thirteen steps cover -12 to 0 with both ends: 0.5 gives 6 and reads "-6". Without the limit
    // the top of the travel would read "1".
    const int step = std::min(static_cast<int>(position * 13.0f), 12);
    return juce::String(step - 12);
}

// Builds a fresh description on each call, so the cases below can adjust theirs before returning
// it. The first number of a face is its status parameter, and each control carries its own. The
// places are set knob by knob, so the order of the parameters says nothing about the order on the
// face.
PedalDescription describeStompPedal(StompPedal which)
{
    using Text = PedalValueText;
    // There is no default label, so a compiler that checks enum switches can report a pedal added
    // without a case.
    switch (which)
    {
        case StompPedal::compressor:
            return pedal("PedalCompressor.png", 11,
                         { pedalKnob(12, Text::mapped(-24.0f, 6.0f, 1, "dB"), -37, 64),
                           pedalKnob(13, Text::mapped(1.0f, 4.0f, 1, ": 1"), 2, 110, 0.26f),
                           pedalKnob(14, Text::mapped(1.0f, 20.0f, 0, "ms"), -37, 145),
                           pedalKnob(15, Text::mapped(50.0f, 500.0f, 0, "ms"), 38, 145),
                           pedalKnob(16, Text::mapped(-18.0f, 18.0f, 1, "dB"), 38, 64) });
        case StompPedal::od1: return pedal("PedalOD1.png", 21, { driveKnob(22, -38, 141), driveKnob(23, 0, 82), driveKnob(24, 38, 141) });
        case StompPedal::od2:
            return pedal("PedalOD2.png", 25,
                         { driveKnob(26, -38, 75), driveKnob(27, 38, 141), driveKnob(28, 38, 75), driveKnob(29, -38, 141) });
        case StompPedal::od3: return pedal("PedalOD3.png", 17, { driveKnob(18, 38, 75), driveKnob(19, -38, 75), driveKnob(20, 0, 141) });
        case StompPedal::od4: return pedal("PedalOD4.png", 114, { driveKnob(115, 0, 108) });
        case StompPedal::od5:
            // Parameter 126 is the one stepped knob of this face: its strip has six frames for the
            // six texts.
            return pedal("PedalOD5.png", 123,
                         { driveKnob(124, 38, 141), driveKnob(125, 38, 75),
                           steppedKnob("KnobPedal6StepsV2.png", 6, 126, attackStepText, -38, 141), driveKnob(127, -38, 75) });
        case StompPedal::od6:
            return pedal("PedalOD6.png", 128,
                         { driveKnob(129, 38, 142), driveKnob(130, -38, 73), driveKnob(131, 38, 73), driveKnob(132, -38, 142) });
        case StompPedal::graphicEq:
        {
            // The columns are not evenly spaced: the third and fourth faders are 25 units apart,
            // the others 20 or 21.
            PedalDescription eq =
                pedal("PedalGraphicEQ.png", 116,
                      { eqFader(117, -53), eqFader(118, -33), eqFader(119, -13), eqFader(120, 12), eqFader(121, 32), eqFader(122, 53) });
            // The LED moves to the centre column, above the faders.
            eq.led.centre = { 0, 32 };
            return eq;
        }
        case StompPedal::octaver:
        {
            // Two knobs on the shift parameter share one place; the mode toggle decides which shows.
            PedalControlSpec continuous = pedalKnob(152, Text::mapped(-12.0f, 0.0f, 1), 0, 140);
            // Only the strip differs from a plain knob. Its text shows tenths, while the stepped
            // twin shows whole semitones. Both must keep parameter 152 and the point (0, 140), or
            // the control would jump when the mode changes.
            continuous.strip = "KnobOctaverShiftContinuousV2.png";
            return pedal("PedalOctaver.png", 151,
                         { pedalKnob(154, Text::mapped(0.0f, 100.0f, 0, "%"), -37, 71),
                           pedalKnob(155, Text::mapped(0.0f, 100.0f, 0, "%"), 37, 71), continuous,
                           steppedKnob("KnobOctaverShiftSteppedV2.png", 13, 152, semitoneStepText, 0, 140),
                           toggleSwitch("ButtonMetalToggleVertical.png", 153, 0.42f, { 46, 142 }) });
        }
        case StompPedal::volume: return treadlePedal("PedalVolume.png", 145, "KnobPedalVolume.png", 146);
        case StompPedal::wah:
        {
            PedalDescription wah = treadlePedal("PedalWah.png", 147, "KnobPedalWah.png", 148);
            // Appended after the rocker, which stays the first control as on the volume pedal.
            wah.controls.push_back(toggleSwitch("ButtonMetalToggleVolWahV2.png", 149, 0.08f, { 73, 241 }));
            return wah;
        }
    }
    // Reached only for a value outside the enumeration, which gets an empty description.
    return {};
}
