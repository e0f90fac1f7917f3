// Previews of the rig's pages: the two pedal racks and the amplifier page in its three faces,
// with the places and scales of their views.

#include "tools/screenshots/Previews.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "tools/artwork/PedalLayouts.h"

#include <cstring>

namespace Screenshots
{
namespace
{
using Artwork::ControlKind;

/** A knob position that differs from control to control, the same on every run. */
float valueFor(int seed) { return static_cast<float>((seed * 37 + 11) % 100) / 100.0f; }

// Finds a pedal's layout by comparing entry names as text, and gives nullptr when none matches.
// The result points into the container that pedalLayouts() hands out, so it is usable only while
// that container lives.
const Artwork::PedalLayout* layoutOf(const char* entry)
{
    for (const auto& layout : Artwork::pedalLayouts())
        if (std::strcmp(layout.entry, entry) == 0)
            return &layout;
    return nullptr;
}

/** A pedal view on a rack: its face at its design size, its controls on their points. Drawn with
    another face picture when given (the capture stomp draws its five-knob face). */
void placePedal(Composition& rack, const char* entry, juce::Point<float> centre, bool on, int seed, const char* drawnFace = nullptr)
{
    // With a substitute face, the layout and the drawn picture come from that face, while the size
    // still starts from the entry's own picture. The substitute is thus fitted into the rectangle
    // computed for the original.
    const Artwork::PedalLayout* pedal = layoutOf(drawnFace != nullptr ? drawnFace : entry);
    const juce::Image face = RigvaleResourceLoader::getImage(entry);
    // A pedal with no layout or no picture is left out and the rest of the rack is still drawn.
    if (pedal == nullptr || face.isNull())
        return;
    const int w = static_cast<int>(static_cast<float>(face.getWidth()) * pedal->designScale);
    const int h = static_cast<int>(static_cast<float>(face.getHeight()) * pedal->designScale);
    const juce::Point<float> topLeft(centre.x - static_cast<float>(w / 2), centre.y - static_cast<float>(h / 2));
    rack.picture(drawnFace != nullptr ? drawnFace : entry, { topLeft.x, topLeft.y, static_cast<float>(w), static_cast<float>(h) });
    // The same whole-number half width was taken off to get the left edge, so adding it back lands
    // exactly on the pedal's centre. A control's dx therefore counts from the centre line, and its
    // y from the top edge.
    const float c = static_cast<float>(w / 2);
    // A design scale below 0.3 marks a treadle pedal, whose two-frame strips run the other way
    // round: its footswitch shows frame 0 when on, where other pedals show frame 1. The LED always
    // takes the opposite frame to the footswitch.
    const bool treadle = pedal->designScale < 0.3f;
    for (const auto& spot : pedal->controls)
    {
        const juce::Point<float> at(topLeft.x + c + spot.dx, topLeft.y + spot.y);
        // Every control uses up a seed, even one that ignores the value, so changing a layout's
        // order shifts the positions after it. Seed 8 gives (8 * 37 + 11) % 100 = 7, so 0.07, and
        // seed 9 gives 0.44.
        const float v = valueFor(seed++);
        switch (spot.kind)
        {
            case ControlKind::knob:
            case ControlKind::treadle: rack.knob(spot.strip, spot.frames, v, at, spot.scale); break;
            // The frame orders of Part-given strips: see the artwork's film strips.
            case ControlKind::footswitch: rack.frame(spot.strip, 2, (on != treadle) ? 1 : 0, at, spot.scale); break;
            case ControlKind::led: rack.frame(spot.strip, 2, (on != treadle) ? 0 : 1, at, spot.scale); break;
            case ControlKind::toggle:
                // Strips with "Horizontal" in their name hold the frames in reverse: a value above
                // 0.5 picks frame 0 there and frame 1 in the others.
                rack.frame(spot.strip, 2, juce::String(spot.strip).contains("Horizontal") ? (v > 0.5f ? 0 : 1) : (v > 0.5f ? 1 : 0), at,
                           spot.scale);
                break;
            case ControlKind::fader:
            {
                const juce::Image cap = RigvaleResourceLoader::getImage(spot.strip);
                // The cap's height is taken off so that only the remaining length counts as
                // travel. For a cap 50 high at scale 0.4 that is 80 pixels; a value of 0.75 then
                // moves the cap 20 pixels up from its point, and 0.5 leaves it there.
                const float travel = (250.0f - static_cast<float>(cap.getHeight())) * spot.scale;
                rack.frame(spot.strip, 1, 0, at.translated(0.0f, (0.5f - v) * travel), spot.scale);
                break;
            }
            case ControlKind::display:
                rack.caption("Warm Drive 2", juce::Rectangle<float>(130.0f, 17.0f).withCentre(at), juce::Colour(0xffd0d0d0), 10.0f);
                break;
        }
    }
}
} // namespace

std::unique_ptr<Composition> stompRack()
{
    auto rack = std::make_unique<Composition>(980, 1236);
    const char* capture = "PedalMimeon3Knobs.png";
    const char* captureFace = "PedalMimeon5Knobs.png";
    struct Place
    {
        const char* entry;
        float x, y;
        bool on;
    };
    // Coordinates are pedal centres. The first three rows share columns 244 apart; the last row
    // sits 19 pixels further left.
    const Place places[] = { { "PedalCompressor.png", 122, 154, true },
                             { "PedalOD1.png", 366, 154, false },
                             { "PedalOD2.png", 610, 154, true },
                             { capture, 854, 154, true },
                             { capture, 122, 462, false },
                             { capture, 366, 462, false },
                             { "PedalOD3.png", 610, 462, true },
                             { "PedalOD4.png", 854, 462, false },
                             { "PedalOD5.png", 122, 770, false },
                             { "PedalOD6.png", 366, 770, true },
                             { "PedalGraphicEQ.png", 610, 770, true },
                             { "PedalOctaver.png", 854, 770, false },
                             { "PedalVolume.png", 103, 1077, true },
                             { "PedalWah.png", 347, 1077, true } };
    int seed = 1;
    // The test for the capture stomp compares pointers, not text, so its places must use the
    // capture variable rather than repeat the file name. Seeds start at 8 and step by 7.
    for (const Place& p : places)
        placePedal(*rack, p.entry, { p.x, p.y }, p.on, seed += 7, p.entry == capture ? captureFace : nullptr);
    return rack;
}

std::unique_ptr<Composition> effectsRack()
{
    auto rack = std::make_unique<Composition>(980, 927);
    struct Place
    {
        const char* entry;
        float x, y;
        bool on;
    };
    // The two-pedal rows are centred at 244 and 732, midway between the column pairs of the
    // four-pedal row.
    const Place places[] = { { "PedalDelay.png", 244, 154, true },     { "PedalReverb.png", 732, 154, true },
                             { "PedalTremolo.png", 122, 462, false },  { "PedalChorus.png", 366, 462, true },
                             { "PedalFlanger.png", 610, 462, false },  { "PedalPhaser.png", 854, 462, true },
                             { "PedalZuzederuv.png", 244, 770, true }, { "PedalDoubler.png", 732, 770, false } };
    int seed = 3;
    for (const Place& p : places)
        placePedal(*rack, p.entry, { p.x, p.y }, p.on, seed += 5);
    // Drawn after the pedals so that it lies on top of them.
    rack->icon("IconDropDown.svg", juce::Colour(0xccffffff), { 8.0f, 8.0f, 16.0f, 16.0f });
    return rack;
}

std::unique_ptr<Composition> amplifierPage(bool dark, int face)
{
    auto page = std::make_unique<Composition>(980, 637);
    const juce::String theme = dark ? "DarkMode" : "LightMode";
    // The name is put together from theme and face: dark with face 2 gives
    // "Amp&CabViewDarkModeNeuralMimeon2.png", and face 0 adds no suffix.
    page->picture("Amp&CabView" + theme + (face == 1 ? "NeuralMimeon" : face == 2 ? "NeuralMimeon2" : "") + ".png", { 0, 0, 980, 637 });
    const juce::Colour text = dark ? juce::Colours::white : juce::Colours::black;

    if (face == 2)
    {
        // The dual cabinet view: two speakers and pointers, the footer knobs of the theme.
        for (float x : { 225.0f, 754.0f })
        {
            const juce::Image speaker = RigvaleResourceLoader::getImage("CabSpeakerFull.png");
            const float size = static_cast<float>(static_cast<int>(static_cast<float>(speaker.getWidth()) * 0.33f));
            page->picture("CabSpeakerFull.png", juce::Rectangle<float>(size, size).withCentre({ x, 590.0f }));
        }
        // Each pointer is placed by fractions of a 250-pixel square centred on its speaker. Here
        // 0.5 and 0.3 give x 225 and y 540, straight above the speaker's centre at 590.
        page->knob("KnobMicrophonePointerSM57Tilted.png", 45, 0.4f * 0.3f, { 0.5f * 250 + 100, 0.3f * 250 + 465 }, 0.46f);
        page->knob("KnobMicrophonePointerU87.png", 45, 0.0f, { 0.35f * 250 + 629, 0.2f * 250 + 465 }, 0.47f);
        const float rows[] = { 404, 454, 504, 554, 604 };
        const char* names[] = { "DISTANCE", "ANGLE", "LOW CUT", "HIGH CUT", "RESONANCE" };
        // Each caption sits midway between the two knobs of its row and serves both.
        for (int r = 0; r < 5; ++r)
        {
            page->knob("KnobFooter" + theme + ".png", 111, valueFor(r), { 450.0f, rows[r] }, 0.2f);
            page->knob("KnobFooter" + theme + ".png", 111, valueFor(r + 9), { 530.0f, rows[r] }, 0.2f);
            page->caption(names[r], juce::Rectangle<float>(100.0f, 20.0f).withCentre({ 490.0f, rows[r] + 21.0f }), text, 8.0f);
        }
        for (float x : { 40.0f, 939.0f })
            page->icon("IconPower.svg", dark ? juce::Colour(0xff43fe65) : juce::Colour(0xff8216b1),
                       juce::Rectangle<float>(16, 16).withCentre({ x, 364 }));
        page->icon("IconArrowLeft.svg", text, juce::Rectangle<float>(14, 14).withCentre({ 68, 364 }));
        page->icon("IconArrowRight.svg", text, juce::Rectangle<float>(14, 14).withCentre({ 82, 364 }));
        page->caption("4x12 Modern - Dynamic", juce::Rectangle<float>(230, 20).withCentre({ 225, 364 }), text, 10.0f);
        page->caption("2x12 Open Back", juce::Rectangle<float>(230, 20).withCentre({ 754, 364 }), text, 10.0f);
    }
    else
    {
        const juce::Image speaker = RigvaleResourceLoader::getImage("CabSpeakerFull.png");
        const float size = static_cast<float>(static_cast<int>(static_cast<float>(speaker.getWidth()) * 0.37f));
        page->picture("CabSpeakerFull.png", juce::Rectangle<float>(size, size).withCentre({ 275.0f, 590.0f }));
        const juce::Point<float> knobs[] = { { 571, 451 }, { 637, 451 }, { 571, 516 }, { 637, 516 }, { 604, 580 } };
        for (int k = 0; k < 5; ++k)
            page->knob("KnobCabV2.png", 111, valueFor(k + 20), knobs[k], 0.36f);
        // One microphone position drives both drawings, so change it here only. The first takes x
        // and z, landing near (779, 558); the second takes x and y within a 332-pixel square
        // centred on the speaker, landing near (315, 550), and grows with z, here to scale 0.454.
        const float x = 0.62f, y = 0.38f, z = 0.3f, angle = 0.35f;
        page->knob("KnobMicrophone.png", 16, angle, { x * 140 + 692, z * 71 + 537 }, 0.5f, true);
        page->knob("KnobMicrophonePointer.png", 45, angle, { x * 332 + 109, y * 332 + 424 }, 0.4f + 0.18f * z);
    }

    const char* amp[] = { "KnobAmpGainV2.png",     "KnobAmpBassV2.png",      "KnobAmpMidsV2.png",   "KnobAmpTrebleV2.png",
                          "KnobAmpPresenceV2.png", "KnobAmpResonanceV2.png", "KnobAmpMasterV2.png", "KnobAmpLevelV2.png" };
    // Matched by index with the strips above; both arrays and the loop's count of 8 must change
    // together.
    const float xs[] = { 207, 287, 368, 449, 530, 612, 693, 774 };
    for (int k = 0; k < 8; ++k)
        page->knob(amp[k], 129, valueFor(k + 3), { xs[k], 190.0f }, 0.46f);
    // Only face 0 has the two small extra knobs; the others show a power icon and the trace's name
    // along the top instead.
    if (face == 0)
    {
        page->knob("KnobAmpBiasV2.png", 129, 0.5f, { 841.0f, 172.0f }, 0.26f);
        page->knob("KnobAmpSagV2.png", 129, 0.2f, { 841.0f, 219.0f }, 0.26f);
    }
    else
    {
        page->icon("IconPower.svg", dark ? juce::Colour(0xff43fe65) : juce::Colour(0xff8216b1),
                   juce::Rectangle<float>(14, 14).withCentre({ 327, 15 }));
        page->caption("Crunch Capture 1", juce::Rectangle<float>(300, 18).withCentre({ 490, 15 }), text, 11.0f);
    }
    return page;
}

} // namespace Screenshots
