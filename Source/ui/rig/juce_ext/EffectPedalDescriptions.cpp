// The descriptions of the effects rack's plain faces: pictures, status parameters, and each
// knob's parameter, value text and design place (x from the face's centre column).

#include "Source/ui/rig/juce_ext/EffectPedalViews.h"

#include "Source/processor/HostParameterTable.h"

namespace
{
namespace hp = RigvaleHostParameters;

/** The framework's shaped curve of the rate knobs. */
constexpr int32_t shapedTaper = 1;

// The read-out shared by the knobs whose whole travel reads as 0 to 100 %.
PedalValueText percent() { return PedalValueText::mapped(0.0f, 100.0f, 0, "%"); }

// Fills in what differs from face to face; fields not set here, such as the footswitch's centre,
// keep the defaults of PedalDescription. A face passes led only when its lamp is not at (1, 32).
PedalDescription face(const char* background, int status, std::vector<PedalControlSpec> knobs, PedalDesignPoint led = { 1, 32 })
{
    PedalDescription pedal;
    pedal.background = background;
    pedal.statusParameter = status;
    pedal.led.centre = led;
    pedal.controls = std::move(knobs);
    return pedal;
}

// Eleven knobs in three rows: four each at y 57 and y 184, spread from x -128 to 130, and the
// three shimmer knobs between them at y 115, close to the centre column.
PedalDescription zuzederuv()
{
    // The middle row's shimmer controls are smaller, their read-outs 35 units above them as well.
    PedalControlSpec mode = pedalKnob(hp::spaceReverbShimmerMode, {}, 1, 115, 0.26f);
    // The strip and its frame count belong together: a count that does not match the picture would
    // cut it in the wrong places.
    mode.strip = "KnobPedal2StepsV2.png";
    mode.frames = 2;
    mode.dragSensitivity = 40; // a short drag flips it between its two steps
    // The list of knobs copies mode, so its fields have to be set before this point.
    return face("PedalZuzederuv.png", hp::spaceReverbStatus,
                { pedalKnob(hp::spaceReverbWetLevel, percent(), -128, 57), pedalKnob(hp::spaceReverbDryLevel, percent(), -65, 57),
                  pedalKnob(hp::spaceReverbPreDelay, PedalValueText::mapped(0.0f, 200.0f, 0, "ms"), 65, 57),
                  pedalKnob(hp::spaceReverbTime, percent(), 130, 57), pedalKnob(hp::spaceReverbModDepth, percent(), -128, 184),
                  pedalKnob(hp::spaceReverbModRate, PedalValueText::mapped(0.1f, 10.0f, 1, "Hz"), -65, 184),
                  pedalKnob(hp::spaceReverbHpf, PedalValueText::mapped(20.0f, 1000.0f, 0, "Hz"), 65, 184),
                  pedalKnob(hp::spaceReverbLpf, PedalValueText::mapped(1.0f, 22.05f, 1, "KHz"), 130, 184),
                  pedalKnob(hp::spaceReverbShimmerLevel, percent(), -65, 115, 0.26f), mode,
                  pedalKnob(hp::spaceReverbShimmerDelay, percent(), 65, 115, 0.26f) },
                { 0, 33 });
}
} // namespace

// Has external linkage because the delay face builds its two switches with it, in another source
// file; they differ only in parameter and centre.
PedalControlSpec metalToggle(int parameter, PedalDesignPoint centre)
{
    PedalControlSpec toggle;
    toggle.kind = PedalControlSpec::Kind::toggle;
    toggle.strip = "ButtonMetalToggleHorizontal.png";
    toggle.frames = 2;
    toggle.frameOrder = 1;
    toggle.parameter = parameter;
    toggle.scale = 0.35f;
    toggle.centre = centre;
    return toggle;
}

// Builds a new description on each call and keeps no state. EffectPedalView takes this function's
// address as a template argument, so a change of its signature also affects the views of all six
// pedals.
PedalDescription describeEffectPedal(EffectPedal pedal)
{
    // There is no default case, so a compiler that checks enum switches can point out a new pedal
    // without a face.
    switch (pedal)
    {
        case EffectPedal::chorus:
            return face("PedalChorus.png", hp::chorusStatus,
                        { pedalKnob(hp::chorusRate, PedalValueText::mapped(0.1f, 5.0f, 1, "Hz", shapedTaper), 0, 82),
                          pedalKnob(hp::chorusDepth, percent(), -38, 141), pedalKnob(hp::chorusLevel, percent(), 38, 141) });
        case EffectPedal::flanger:
            return face("PedalFlanger.png", hp::flangerStatus,
                        { pedalKnob(hp::flangerRate, PedalValueText::mapped(0.01f, 10.0f, 2, "Hz", shapedTaper), -38, 75),
                          pedalKnob(hp::flangerDepth, percent(), 38, 75), pedalKnob(hp::flangerFeedback, percent(), -38, 141),
                          pedalKnob(hp::flangerLevel, percent(), 38, 141) });
        case EffectPedal::phaser:
            return face("PedalPhaser.png", hp::phaserStatus,
                        { pedalKnob(hp::phaserRate, PedalValueText::mapped(0.01f, 20.0f, 2, "Hz", shapedTaper), -37, 71),
                          pedalKnob(hp::phaserDepth, percent(), 37, 71), pedalKnob(hp::phaserLevel, percent(), 1, 138) });
        case EffectPedal::tremolo:
            // Without a taper argument the rate read-out uses the default of mapped, unlike the
            // chorus, flanger and phaser rates.
            return face("PedalTremolo.png", hp::tremoloStatus,
                        { pedalKnob(hp::tremoloRate, PedalValueText::mapped(1.0f, 10.0f, 2, "Hz"), 37, 107),
                          pedalKnob(hp::tremoloDepth, percent(), -37, 107) });
        case EffectPedal::zuzederuv: return zuzederuv();
        case EffectPedal::doubler:
            // Four knobs stand in the corners; the smaller spread knob, at scale 0.26, sits
            // between them near the centre column.
            return face("PedalDoubler.png", hp::doublerStatus,
                        { pedalKnob(hp::doublerBalance, percent(), -37, 64), pedalKnob(hp::doublerTightness, percent(), 38, 64),
                          pedalKnob(hp::doublerFocus, percent(), -37, 145), pedalKnob(hp::doublerStability, percent(), 38, 145),
                          pedalKnob(hp::doublerSpread, percent(), 1, 111, 0.26f) },
                        { 1, 33 });
    }
    // Reached only by a value that names no enumerator; it gives a default description.
    return {};
}
