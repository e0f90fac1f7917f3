// The film strips of the hardware: the knobs, switches, LEDs and faders of the pedals, the
// amplifier, the post equaliser, the tuner and the cabinets. Each frame is drawn at the size
// that the strip's scale in its view turns into the control's design size.

#include "tools/artwork/Strips.h"

#include "tools/artwork/Catalogue.h"
#include "tools/artwork/Controls.h"
#include "tools/artwork/Devices.h"

#include <cstring>
#include <vector>

namespace Artwork
{
namespace
{
struct StripDesign
{
    const char* name;
    int designWidth; // the control's size in its view's design units
    int designHeight;
    float scale; // the transform the view gives it
    int frames;
};

// clang-format off
constexpr StripDesign designs[] = {
    { "KnobPedalV2.png", 44, 44, 0.36f, 111 },
    { "KnobPedal6StepsV2.png", 44, 44, 0.36f, 6 },
    { "KnobPedal2StepsV2.png", 44, 44, 0.36f, 2 },
    { "KnobOctaverShiftContinuousV2.png", 44, 44, 0.36f, 111 },
    { "KnobOctaverShiftSteppedV2.png", 44, 44, 0.36f, 13 },
    { "ButtonFootswitchV2.png", 44, 44, 0.35f, 2 },
    { "IndicatorRedLed.png", 14, 14, 0.35f, 2 },
    { "ButtonMetalToggleHorizontal.png", 30, 16, 0.35f, 2 },
    { "ButtonMetalToggleVertical.png", 16, 30, 0.42f, 2 },
    { "ButtonFootswitchVolWahV2.png", 26, 26, 0.16f, 2 },
    { "IndicatorRedLedVolWah.png", 11, 11, 0.16f, 2 },
    { "ButtonMetalToggleVolWahV2.png", 20, 11, 0.08f, 2 },
    { "KnobPedalVolume.png", 104, 250, 0.285f, 10 },
    { "KnobPedalWah.png", 104, 250, 0.285f, 10 },
    { "FaderBoost.png", 14, 9, 0.4f, 1 },
    { "KnobAmpGainV2.png", 56, 56, 0.46f, 129 },
    { "KnobAmpBassV2.png", 56, 56, 0.46f, 129 },
    { "KnobAmpMidsV2.png", 56, 56, 0.46f, 129 },
    { "KnobAmpTrebleV2.png", 56, 56, 0.46f, 129 },
    { "KnobAmpMasterV2.png", 56, 56, 0.46f, 129 },
    { "KnobAmpResonanceV2.png", 56, 56, 0.46f, 129 },
    { "KnobAmpPresenceV2.png", 56, 56, 0.46f, 129 },
    { "KnobAmpLevelV2.png", 56, 56, 0.46f, 129 },
    { "KnobAmpBiasV2.png", 56, 56, 0.46f, 129 },
    { "KnobAmpSagV2.png", 56, 56, 0.46f, 129 },
    { "KnobEqV2.png", 50, 50, 0.55f, 111 },
    { "ButtonEqV2.png", 54, 30, 0.5f, 2 },
    { "KnobTuner.png", 44, 44, 0.3f, 129 },
    { "KnobCabV2.png", 44, 44, 0.36f, 111 },
    { "KnobMicrophone.png", 40, 70, 0.5f, 16 },
    { "KnobMicrophonePointer.png", 50, 50, 0.5f, 45 },
    { "KnobMicrophonePointerSM57Tilted.png", 50, 50, 0.5f, 45 },
    { "KnobMicrophonePointerU87.png", 50, 50, 0.5f, 45 },
    { "KnobMicrophonePointerR121.png", 50, 50, 0.5f, 45 },
    { "KnobMicrophonePointerMD421Tilted.png", 50, 50, 0.5f, 45 },
    { "KnobMicrophonePointerKM184Tilted.png", 50, 50, 0.5f, 45 },
    { "KnobMicrophonePointerD112.png", 50, 50, 0.5f, 45 },
    { "AnimationLoading.png", 32, 32, 0.5f, 24 },
};
// clang-format on

const std::vector<StripSize>& sizes()
{
    static const std::vector<StripSize> table = [] {
        std::vector<StripSize> list;
        for (const auto& d : designs)
            list.push_back({ d.name, pixelsFor(d.designWidth, d.scale), pixelsFor(d.designHeight, d.scale), d.frames });
        return list;
    }();
    return table;
}

/** A strip of two frames: frame 0 drawn with the first state, frame 1 with the second. */
juce::Image twoFrames(const char* name, const std::function<void(Canvas&, juce::Rectangle<float>, bool)>& draw, bool firstState)
{
    const StripSize& s = *findStrip(name);
    return filmStrip(s.width, s.frameHeight, 2,
                     [&](Canvas& canvas, juce::Rectangle<float> frame, int i) { draw(canvas, frame, i == 0 ? firstState : !firstState); });
}

juce::Image knobs(const char* name, const KnobLook& look)
{
    const StripSize& s = *findStrip(name);
    return knobStrip(look, s.width, s.frames);
}

/** A stepped knob: the pointer on one of n positions spread over the step sweep. */
juce::Image steppedKnob(const char* name, KnobLook look)
{
    const StripSize& s = *findStrip(name);
    look.sweepDegrees = stepSweepDegrees(s.frames);
    return knobStrip(look, s.width, s.frames);
}

/** The amplifier's ten knobs look alike: drawn once, each entry encodes the same picture. */
const juce::Image& ampKnobStrip()
{
    static const juce::Image strip = knobs("KnobAmpGainV2.png", ampKnob());
    return strip;
}
} // namespace

const StripSize* findStrip(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const auto& s : sizes())
        if (std::strcmp(s.name, name) == 0)
            return &s;
    return nullptr;
}

int stripFramePixels(const char* name)
{
    const StripSize* s = findStrip(name);
    return s == nullptr ? 0 : s->width;
}

int stripFrameHeightPixels(const char* name)
{
    const StripSize* s = findStrip(name);
    return s == nullptr ? 0 : s->frameHeight;
}

float stepSweepDegrees(int positions)
{
    if (positions <= 2)
        return 45.0f;
    if (positions <= 6)
        return 125.0f;
    return 135.0f;
}

void addFilmStrips(Catalogue& catalogue)
{
    catalogue.addPng("KnobPedalV2.png", [] { return knobs("KnobPedalV2.png", pedalKnob()); });
    catalogue.addPng("KnobPedal6StepsV2.png", [] { return steppedKnob("KnobPedal6StepsV2.png", pedalKnob()); });
    catalogue.addPng("KnobPedal2StepsV2.png", [] { return steppedKnob("KnobPedal2StepsV2.png", pedalKnob()); });
    catalogue.addPng("KnobOctaverShiftContinuousV2.png", [] { return knobs("KnobOctaverShiftContinuousV2.png", pedalKnob()); });
    catalogue.addPng("KnobOctaverShiftSteppedV2.png", [] { return steppedKnob("KnobOctaverShiftSteppedV2.png", pedalKnob()); });

    // Two-frame controls, in the frame order their views read: the pedals' footswitch shows its
    // second frame when on and their LED its second frame when off; the treadle pedals' own
    // footswitch and LED the other way round; the delay's horizontal toggles show their first
    // frame when on.
    catalogue.addPng("ButtonFootswitchV2.png", [] { return twoFrames("ButtonFootswitchV2.png", drawFootswitch, false); });
    catalogue.addPng("IndicatorRedLed.png", [] { return twoFrames("IndicatorRedLed.png", drawLed, true); });
    catalogue.addPng("ButtonFootswitchVolWahV2.png", [] { return twoFrames("ButtonFootswitchVolWahV2.png", drawFootswitch, true); });
    catalogue.addPng("IndicatorRedLedVolWah.png", [] { return twoFrames("IndicatorRedLedVolWah.png", drawLed, false); });
    catalogue.addPng("ButtonMetalToggleHorizontal.png", [] {
        return twoFrames(
            "ButtonMetalToggleHorizontal.png", [](Canvas& c, juce::Rectangle<float> r, bool on) { drawBatToggle(c, r, true, on); }, true);
    });
    catalogue.addPng("ButtonMetalToggleVertical.png", [] {
        return twoFrames(
            "ButtonMetalToggleVertical.png", [](Canvas& c, juce::Rectangle<float> r, bool on) { drawBatToggle(c, r, false, on); }, false);
    });
    catalogue.addPng("ButtonMetalToggleVolWahV2.png", [] {
        return twoFrames(
            "ButtonMetalToggleVolWahV2.png", [](Canvas& c, juce::Rectangle<float> r, bool on) { drawBatToggle(c, r, true, on); }, false);
    });
    for (const char* rocker : { "KnobPedalVolume.png", "KnobPedalWah.png" })
        catalogue.addPng(rocker, [rocker] {
            const StripSize& s = *findStrip(rocker);
            const bool wah = juce::String(rocker).contains("Wah");
            return filmStrip(s.width, s.frameHeight, s.frames, [&s, wah](Canvas& c, juce::Rectangle<float> r, int i) {
                drawTreadle(c, r, static_cast<float>(i) / static_cast<float>(s.frames - 1), wah);
            });
        });
    catalogue.addPng("FaderBoost.png", [] {
        const StripSize& s = *findStrip("FaderBoost.png");
        return filmStrip(s.width, s.frameHeight, 1, [](Canvas& c, juce::Rectangle<float> r, int) { drawFaderCap(c, r); });
    });

    for (const char* amp :
         { "KnobAmpGainV2.png", "KnobAmpBassV2.png", "KnobAmpMidsV2.png", "KnobAmpTrebleV2.png", "KnobAmpMasterV2.png",
           "KnobAmpResonanceV2.png", "KnobAmpPresenceV2.png", "KnobAmpLevelV2.png", "KnobAmpBiasV2.png", "KnobAmpSagV2.png" })
        catalogue.addPng(amp, [] { return ampKnobStrip(); });

    // The post equaliser, the tuner and the cabinets sit on dark pages in both themes.
    catalogue.addPng("KnobEqV2.png", [] { return knobs("KnobEqV2.png", interfaceKnob(Theme::darkTheme())); });
    catalogue.addPng("ButtonEqV2.png", [] {
        return twoFrames(
            "ButtonEqV2.png", [](Canvas& c, juce::Rectangle<float> r, bool on) { drawPushSwitch(c, r, on, on ? "ON" : "OFF"); }, false);
    });
    catalogue.addPng("KnobTuner.png", [] { return knobs("KnobTuner.png", interfaceKnob(Theme::darkTheme())); });
    catalogue.addPng("KnobCabV2.png", [] { return knobs("KnobCabV2.png", interfaceKnob(Theme::darkTheme())); });
    catalogue.addPng("KnobMicrophone.png", [] {
        const StripSize& s = *findStrip("KnobMicrophone.png");
        // Read in reverse: the last frame shows the angle 0, the first the full 45 degrees.
        return filmStrip(s.width, s.frameHeight, s.frames, [&s](Canvas& c, juce::Rectangle<float> r, int i) {
            drawMicrophoneSide(c, r, 45.0f * static_cast<float>(s.frames - 1 - i) / static_cast<float>(s.frames - 1));
        });
    });
    struct Pointer
    {
        const char* name;
        MicrophoneKind kind;
        float degreesPerFrame; // the first cabinet view spends the whole strip on 0..45 degrees, the second 18 frames
    };
    for (const Pointer& p : { Pointer{ "KnobMicrophonePointer.png", MicrophoneKind::dynamic, 45.0f / 44.0f },
                              Pointer{ "KnobMicrophonePointerSM57Tilted.png", MicrophoneKind::dynamic, 2.5f },
                              Pointer{ "KnobMicrophonePointerU87.png", MicrophoneKind::largeCondenser, 2.5f },
                              Pointer{ "KnobMicrophonePointerR121.png", MicrophoneKind::ribbon, 2.5f },
                              Pointer{ "KnobMicrophonePointerMD421Tilted.png", MicrophoneKind::broadcast, 2.5f },
                              Pointer{ "KnobMicrophonePointerKM184Tilted.png", MicrophoneKind::pencil, 2.5f },
                              Pointer{ "KnobMicrophonePointerD112.png", MicrophoneKind::kick, 2.5f } })
        catalogue.addPng(p.name, [p] {
            const StripSize& s = *findStrip(p.name);
            return filmStrip(s.width, s.frameHeight, s.frames, [&p](Canvas& c, juce::Rectangle<float> r, int i) {
                drawMicrophoneFront(c, r, p.kind, p.degreesPerFrame * static_cast<float>(i));
            });
        });
    catalogue.addPng("AnimationLoading.png", [] {
        const StripSize& s = *findStrip("AnimationLoading.png");
        return filmStrip(s.width, s.frameHeight, s.frames,
                         [&s](Canvas& c, juce::Rectangle<float> r, int i) { drawSpinner(c, r, i, s.frames); });
    });
}

} // namespace Artwork
