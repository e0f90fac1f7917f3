/*
 * Builds the table of pedal faces that the drawing code walks through. Short helpers fill in the
 * parts that repeat, such as strip names, frame counts, scales and face sizes, and makeLayouts
 * joins them into one entry per face. pedalLayouts runs that builder on its first call and
 * afterwards hands out the same stored vector. Positions are design units: dx counts from the
 * face's centre column and y from its top, so a control can be moved here and its print follows.
 */
#include "tools/artwork/PedalLayouts.h"

namespace Artwork
{
namespace
{
using K = ControlKind;

// Strip names shared by several faces. They are plain pointers to string literals, which live as
// long as the program, so the structs can hold them without owning them.
constexpr const char* knob = "KnobPedalV2.png";
constexpr const char* footswitch = "ButtonFootswitchV2.png";
constexpr const char* led = "IndicatorRedLed.png";
constexpr const char* toggleH = "ButtonMetalToggleHorizontal.png";

// The two knob sizes differ only in scale. printKnobScale splits at 0.3, so 0.36 gets the larger
// name print and 0.26 the smaller. With 111 frames neither counts as a stepped knob, so no dots
// are printed round them.
ControlSpot bigKnob(float dx, float y, const char* name) { return { K::knob, knob, 111, dx, y, 0.36f, name }; }
ControlSpot smallKnob(float dx, float y, const char* name) { return { K::knob, knob, 111, dx, y, 0.26f, name }; }
// The name stays empty, so nothing is printed under this switch. The default dx of 0 also matters
// to printTitle, which treats a footswitch less than 10 units from the centre column as a middle
// one.
ControlSpot stomp(float dx = 0.0f) { return { K::footswitch, footswitch, 2, dx, 245.0f, 0.35f }; }
ControlSpot light(float dx = 1.0f, float y = 32.0f) { return { K::led, led, 2, dx, y, 0.35f }; }

// Both colours are written as 0xAARRGGBB, so the leading ff keeps them opaque. The sheen is the
// amount by which the enclosure brightens the base colour at its top.
Finish finish(juce::uint32 base, juce::uint32 print, float sheen = 0.18f, bool sparkle = false)
{
    return { juce::Colour(base), juce::Colour(print), sheen, sparkle };
}

// The centre column is 170 / 2 = 85, so a knob with dx -37 sits at x 48 and one with dx 38 at x
// 123.
PedalLayout smallPedal(const char* entry, const char* title, const char* subtitle, Finish look, std::vector<ControlSpot> controls)
{
    return { entry, title, subtitle, 170, 290, 0.35f, look, std::move(controls) };
}

// A width above 200 makes printTitle use its wide arrangement. The centre column is 170, so dx 130
// lands at x 300.
PedalLayout widePedal(const char* entry, const char* title, const char* subtitle, Finish look, std::vector<ControlSpot> controls)
{
    return { entry, title, subtitle, 340, 290, 0.35f, look, std::move(controls) };
}

// The scale of 0.285 is more than a size here: anything below 0.3 makes the drawing code leave out
// the jack markings and put the title at the bottom left.
PedalLayout treadlePedal(const char* entry, const char* title, const char* rocker, bool autoToggle)
{
    // The centre column is 190 / 2 = 95, so the switch and the LED at dx 73 share a column at x
    // 168, to the right of the rocker.
    std::vector<ControlSpot> controls{
        { K::treadle, rocker, 10, 0.0f, 151.0f, 0.285f, "" },
        { K::footswitch, "ButtonFootswitchVolWahV2.png", 2, 73.0f, 292.0f, 0.16f },
        { K::led, "IndicatorRedLedVolWah.png", 2, 73.0f, 80.0f, 0.16f },
    };
    // The strip's name contains "VolWah", which makes drawPedal print OFF and ON at the sides of
    // the toggle, with AUTO above it. Its scale of 0.08 selects the smaller label font.
    if (autoToggle)
        controls.push_back({ K::toggle, "ButtonMetalToggleVolWahV2.png", 2, 73.0f, 241.0f, 0.08f, "AUTO", "OFF", "ON" });
    return { entry, title, "", 190, 312, 0.285f, finish(0xff1c1c1e, 0xffe8e8e8, 0.1f), std::move(controls) };
}

// The vector grows while it is filled and may move its elements, so no pointer or reference to an
// entry may be kept before the finished table is stored.
std::vector<PedalLayout> makeLayouts()
{
    std::vector<PedalLayout> pedals;
    pedals.push_back(smallPedal("PedalCompressor.png", "COMPRESSOR", "STUDIO DYNAMICS", finish(0xff1f3b66, 0xfff2f4f8),
                                { stomp(), light(), bigKnob(-37, 64, "THRESHOLD"), smallKnob(2, 110, "RATIO"), bigKnob(-37, 145, "ATTACK"),
                                  bigKnob(38, 145, "RELEASE"), bigKnob(38, 64, "MAKE-UP") }));
    pedals.push_back(smallPedal("PedalOD1.png", "OVERDRIVE", "WARM MID DRIVE", finish(0xff0f5c57, 0xfff5f1e6),
                                { stomp(), light(), bigKnob(-38, 141, "DRIVE"), bigKnob(0, 82, "TONE"), bigKnob(38, 141, "LEVEL") }));
    pedals.push_back(smallPedal(
        "PedalOD2.png", "PREAMP DRIVE", "TWO-BAND PREAMP", finish(0xffe6dcc3, 0xff3a2a1c, 0.12f),
        { stomp(), light(), bigKnob(-38, 75, "GAIN"), bigKnob(38, 141, "BASS"), bigKnob(38, 75, "TREBLE"), bigKnob(-38, 141, "VOLUME") }));
    pedals.push_back(smallPedal("PedalOD3.png", "DISTORTION", "HARD CLIPPING", finish(0xff9e1a1f, 0xfff7f2f2),
                                { stomp(), light(), bigKnob(38, 75, "DIST"), bigKnob(-38, 75, "TONE"), bigKnob(0, 141, "LEVEL") }));
    pedals.push_back(smallPedal("PedalOD4.png", "BOOST", "CLEAN GAIN", finish(0xffb4b8be, 0xff16181b, 0.25f),
                                { stomp(), light(), bigKnob(0, 108, "BOOST") }));
    // ATTACK has six frames, so it is printed as a stepped knob. Its low label "1" switches the
    // print to numbers, giving 1 to 6 round the dial.
    pedals.push_back(smallPedal("PedalOD5.png", "TIGHT DRIVE", "MODERN OVERDRIVE", finish(0xff2f3238, 0xff63d3e8),
                                { stomp(),
                                  light(),
                                  bigKnob(38, 141, "GAIN"),
                                  bigKnob(38, 75, "BRIGHT"),
                                  { K::knob, "KnobPedal6StepsV2.png", 6, -38, 141, 0.36f, "ATTACK", "1", "6" },
                                  bigKnob(-38, 75, "LEVEL") }));
    pedals.push_back(smallPedal(
        "PedalOD6.png", "HIGH GAIN", "SATURATED DISTORTION", finish(0xff141416, 0xffff7b1c, 0.1f, true),
        { stomp(), light(), bigKnob(38, 142, "GAIN"), bigKnob(-38, 73, "LOW"), bigKnob(38, 73, "HIGH"), bigKnob(-38, 142, "LEVEL") }));
    {
        // The x positions and the band names are parallel arrays, and the loop's 6 must match the
        // length of both. Another band needs a new entry in each and a higher bound.
        std::vector<ControlSpot> eq{ stomp(), light(0.0f) };
        const float xs[] = { -53, -33, -13, 12, 32, 53 };
        const char* bands[] = { "100", "200", "400", "800", "1.6K", "3.2K" };
        for (int i = 0; i < 6; ++i)
            eq.push_back({ K::fader, "FaderBoost.png", 1, xs[i], 124.0f, 0.4f, bands[i] });
        pedals.push_back(
            smallPedal("PedalGraphicEQ.png", "6-BAND EQ", "GRAPHIC EQUALIZER", finish(0xff1b1b1d, 0xfff1f1f1, 0.12f), std::move(eq)));
    }
    // SHIFT has its own strip but 111 frames, so it gets a name and no step dots. The toggle's
    // strip name lacks "Horizontal", so SEMI is printed above it and FREE below.
    pedals.push_back(smallPedal("PedalOctaver.png", "OCTAVER", "PITCH SHIFTER", finish(0xff4a2b7a, 0xfff3ecff),
                                { stomp(),
                                  light(),
                                  bigKnob(-37, 71, "DRY"),
                                  bigKnob(37, 71, "WET"),
                                  { K::knob, "KnobOctaverShiftContinuousV2.png", 111, 0, 140, 0.36f, "SHIFT" },
                                  { K::toggle, "ButtonMetalToggleVertical.png", 2, 46, 142, 0.42f, "", "FREE", "SEMI" } }));
    pedals.push_back(treadlePedal("PedalVolume.png", "VOLUME", "KnobPedalVolume.png", false));
    pedals.push_back(treadlePedal("PedalWah.png", "WAH", "KnobPedalWah.png", true));

    // The footswitches at -97 and 100 are both far from the centre column, which leaves the middle
    // free for the title and subtitle.
    pedals.push_back(widePedal("PedalDelay.png", "DELAY", "MODULATED ECHO", finish(0xff27486c, 0xffeef4fb),
                               { stomp(-97),
                                 { K::footswitch, footswitch, 2, 100, 245, 0.35f, "TAP" },
                                 light(0, 33),
                                 { K::toggle, toggleH, 2, -62, 44, 0.35f, "", "FREE", "SYNC" },
                                 { K::toggle, toggleH, 2, 64, 44, 0.35f, "", "PRE", "POST" },
                                 bigKnob(1, 89, "TIME"),
                                 bigKnob(-65, 89, "MIX"),
                                 bigKnob(65, 89, "FEEDBACK"),
                                 bigKnob(-128, 180, "MOD DEPTH"),
                                 bigKnob(-65, 180, "MOD RATE"),
                                 bigKnob(65, 179, "LOW CUT"),
                                 bigKnob(130, 179, "HIGH CUT") }));
    // The centred footswitch pushes the title block to the left, at x 170 - 100 = 70, and the
    // brand to x 270. The two-frame knob has no name, only PLATE at its first step and HALL at its
    // last.
    pedals.push_back(widePedal("PedalReverb.png", "REVERB", "PLATE & HALL", finish(0xff3c1d47, 0xfff6edf8),
                               { stomp(),
                                 light(0, 33),
                                 { K::toggle, toggleH, 2, -2, 69, 0.35f, "", "PRE", "POST" },
                                 { K::knob, "KnobPedal2StepsV2.png", 2, 1, 121, 0.26f, "", "PLATE", "HALL" },
                                 bigKnob(-128, 62, "WET"),
                                 bigKnob(-65, 62, "DRY"),
                                 bigKnob(65, 62, "PRE-DELAY"),
                                 bigKnob(130, 62, "TIME"),
                                 bigKnob(-128, 179, "MOD DEPTH"),
                                 bigKnob(-65, 179, "MOD RATE"),
                                 bigKnob(65, 179, "LOW CUT"),
                                 bigKnob(130, 179, "HIGH CUT") }));
    // The labels "I" and "II" are letters, not the digit "1" that would turn on step numbers, so
    // they are printed as given.
    pedals.push_back(widePedal("PedalZuzederuv.png", "ZUZEDERUV", "SHIMMER SPACE", finish(0xff0f1a30, 0xffbfe6ff, 0.16f, true),
                               { stomp(),
                                 light(0, 33),
                                 bigKnob(-128, 57, "WET"),
                                 bigKnob(-65, 57, "DRY"),
                                 bigKnob(65, 57, "PRE-DELAY"),
                                 bigKnob(130, 57, "TIME"),
                                 bigKnob(-128, 184, "MOD DEPTH"),
                                 bigKnob(-65, 184, "MOD RATE"),
                                 bigKnob(65, 184, "LOW CUT"),
                                 bigKnob(130, 184, "HIGH CUT"),
                                 smallKnob(-65, 115, "SHIMMER"),
                                 { K::knob, "KnobPedal2StepsV2.png", 2, 1, 115, 0.26f, "", "I", "II" },
                                 smallKnob(65, 115, "SHIMMER TIME") }));

    pedals.push_back(smallPedal("PedalChorus.png", "CHORUS", "STEREO ENSEMBLE", finish(0xff1d8497, 0xfff0fbfd),
                                { stomp(), light(), bigKnob(0, 82, "RATE"), bigKnob(-38, 141, "DEPTH"), bigKnob(38, 141, "LEVEL") }));
    pedals.push_back(smallPedal("PedalFlanger.png", "FLANGER", "JET MODULATION", finish(0xff771d59, 0xfffcedf6),
                                { stomp(), light(), bigKnob(-38, 75, "RATE"), bigKnob(38, 75, "DEPTH"), bigKnob(-38, 141, "FEEDBACK"),
                                  bigKnob(38, 141, "LEVEL") }));
    pedals.push_back(smallPedal("PedalPhaser.png", "PHASER", "FOUR-STAGE SWEEP", finish(0xffd9661d, 0xff1d1208),
                                { stomp(), light(), bigKnob(-37, 71, "RATE"), bigKnob(37, 71, "DEPTH"), bigKnob(1, 138, "LEVEL") }));
    pedals.push_back(smallPedal("PedalTremolo.png", "TREMOLO", "OPTICAL PULSE", finish(0xff86762c, 0xfffaf5e1),
                                { stomp(), light(), bigKnob(37, 107, "RATE"), bigKnob(-37, 107, "DEPTH") }));
    pedals.push_back(smallPedal("PedalDoubler.png", "DOUBLER", "STEREO WIDENER", finish(0xffe7e8eb, 0xff1f2024, 0.1f),
                                { stomp(), light(1, 33), bigKnob(-37, 64, "BALANCE"), bigKnob(38, 64, "TIGHTNESS"),
                                  bigKnob(-37, 145, "FOCUS"), bigKnob(38, 145, "STABILITY"), smallKnob(1, 111, "SPREAD") }));

    // finish takes raw ARGB values, so the palette colour is unpacked here and rebuilt inside it.
    const Finish capture = finish(0xff232127, Palette::lilac.getARGB(), 0.14f);
    // The display has no strip. drawDisplayWindow gives its window a fixed size and needs only the
    // centre point.
    const std::vector<ControlSpot> captureTop{
        stomp(), light(1, 33), bigKnob(39, 64, "GAIN"), bigKnob(-38, 64, "VOLUME"), { K::display, nullptr, 0, 0, 112, 1.0f }
    };
    // A copy, because captureTop is still needed unchanged for the first of the two capture faces.
    // The extra row of small knobs goes below the display, at y 150.
    std::vector<ControlSpot> captureFull = captureTop;
    captureFull.push_back(smallKnob(-43, 150, "BASS"));
    captureFull.push_back(smallKnob(0, 150, "MID"));
    captureFull.push_back(smallKnob(45, 150, "TREBLE"));
    pedals.push_back(smallPedal("PedalMimeon3Knobs.png", "NEURAL CAPTURE", "STOMP TRACE", capture, captureTop));
    pedals.push_back(smallPedal("PedalMimeon5Knobs.png", "NEURAL CAPTURE", "STOMP TRACE", capture, captureFull));
    return pedals;
}
} // namespace

// The static is built once, on the first call, and is const from then on. Callers may therefore
// keep references to single entries, as addPedals does in its drawing callbacks.
const std::vector<PedalLayout>& pedalLayouts()
{
    static const std::vector<PedalLayout> layouts = makeLayouts();
    return layouts;
}

} // namespace Artwork
