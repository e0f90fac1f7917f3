// The pedal faces: die-cast enclosures with their prints, drawn around the places of their
// controls (the controls themselves are film strips drawn over the face by the views).

#include "tools/artwork/Catalogue.h"
#include "tools/artwork/Controls.h"
#include "tools/artwork/PedalLayouts.h"
#include "tools/artwork/Strips.h"

#include <cmath>

namespace Artwork
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** The half size, in the face's design units, that a control's frame covers. */
float halfExtent(const ControlSpot& spot) { return static_cast<float>(stripFramePixels(spot.strip)) * spot.scale * 0.5f; }

// Paints from the outside in: shadow, rim, face, flakes, then the edge strokes. Each fill covers
// what lies beneath it, so the order decides what stays visible.
void drawEnclosure(Canvas& canvas, const PedalLayout& pedal)
{
    auto& g = canvas.graphics();
    // The margin of 3 units leaves room on the canvas for the shadow, which would otherwise be cut
    // off at the image's edge.
    const juce::Rectangle<float> outer = canvas.designBounds().reduced(3.0f);
    const float corner = 13.0f;
    juce::Path body;
    body.addRoundedRectangle(outer, corner);
    canvas.shadow(body, juce::Colours::black.withAlpha(0.85f), 3.0f, { 0.0f, 1.5f });

    // The cast body: its chamfered rim darker than the face, lit along the top.
    const juce::Colour base = pedal.finish.base;
    // The rim takes 1.4 times the face's sheen at the top and a much darker tone at the bottom.
    // With a sheen of 0.18 it is brightened by about 0.25 against 0.18 for the face.
    g.setGradientFill(verticalGradient(outer, base.brighter(pedal.finish.sheen * 1.4f), base.darker(0.55f)));
    g.fillPath(body);
    const juce::Rectangle<float> face = outer.reduced(5.0f);
    juce::Path facePath;
    // The inner corner is tighter, 9 against 13 units, so that the rim keeps a fairly even width
    // round the bends.
    facePath.addRoundedRectangle(face, corner - 4.0f);
    g.setGradientFill(verticalGradient(face, base.brighter(pedal.finish.sheen), base.darker(0.22f)));
    g.fillPath(facePath);
    if (pedal.finish.sparkle)
    {
        // Metal-flake paint: fine specks, the same on every run.
        Noise noise(static_cast<uint32_t>(juce::String(pedal.entry).hashCode()));
        // Each speck takes three draws from the noise, for x, y and opacity in that order. The
        // seed comes from the entry name, so renaming the entry or adding a draw changes the whole
        // pattern. A draw of 0.5 gives an opacity of 0.11.
        for (int i = 0; i < 900; ++i)
        {
            const float x = face.getX() + noise.next() * face.getWidth();
            const float y = face.getY() + noise.next() * face.getHeight();
            g.setColour(juce::Colours::white.withAlpha(0.05f + 0.12f * noise.next()));
            g.fillEllipse(x, y, 0.7f, 0.7f);
        }
    }
    // The chamfer between rim and face catches the light on top and falls into shadow below.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.35f), 0.0f, face.getY(), juce::Colours::transparentWhite, 0.0f,
                                           face.getY() + 40.0f, false));
    // This stroke uses the highlight gradient, which has faded out 40 units below the face's top,
    // so the lower edge is left for the shadow pass.
    g.strokePath(facePath, juce::PathStrokeType(1.1f));
    // The same outline again, now with a shadow that starts 50 units above the face's bottom and
    // is darkest at the edge.
    g.setGradientFill(juce::ColourGradient(juce::Colours::transparentBlack, 0.0f, face.getBottom() - 50.0f,
                                           juce::Colours::black.withAlpha(0.45f), 0.0f, face.getBottom(), false));
    g.strokePath(facePath, juce::PathStrokeType(1.1f));
    // The dark outline comes last so that it lies over the rim's fill and keeps the silhouette
    // crisp.
    g.setColour(juce::Colours::black.withAlpha(0.9f));
    g.strokePath(body, juce::PathStrokeType(0.9f));
}

// Distances are based on half the scaled frame width, so the dots and labels move outward with a
// larger knob.
void printKnobScale(juce::Graphics& g, const ControlSpot& spot, juce::Point<float> centre, juce::Colour ink)
{
    const float radius = halfExtent(spot);
    // From 2 to 13 frames counts as stepped; the 111-frame knobs skip to the name. The lower limit
    // also protects the division by frames - 1 below.
    if (spot.frames > 1 && spot.frames <= 13)
    {
        // A stepped knob: a dot and, where the face names them, a label at every step.
        const float sweep = stepSweepDegrees(spot.frames) * pi / 180.0f;
        // A low label of "1" means that every step gets its number. Otherwise only the first and
        // last steps are labelled, from low and high.
        const bool numbered = juce::String(spot.low) == "1";
        for (int i = 0; i < spot.frames; ++i)
        {
            // The angle is measured from straight up and runs evenly from -sweep to +sweep. With
            // six frames, step 2 lies at -sweep + 0.8 * sweep, which is -0.2 * sweep, just left of
            // the top.
            const float a = -sweep + 2.0f * sweep * static_cast<float>(i) / static_cast<float>(spot.frames - 1);
            // Since the angle starts at the top and y grows downwards, x takes the sine and y
            // subtracts the cosine.
            const juce::Point<float> dot(centre.x + std::sin(a) * radius * 1.0f, centre.y - std::cos(a) * radius * 1.0f);
            g.setColour(ink);
            g.fillEllipse(juce::Rectangle<float>(1.6f, 1.6f).withCentre(dot));
            juce::String label = numbered               ? juce::String(i + 1)
                                 : i == 0               ? juce::String(spot.low)
                                 : i == spot.frames - 1 ? juce::String(spot.high)
                                                        : juce::String();
            if (label.isNotEmpty())
            {
                const juce::Point<float> at(centre.x + std::sin(a) * radius * 1.38f, centre.y - std::cos(a) * radius * 1.38f);
                const juce::Font f = font(Face::bold, numbered ? 5.5f : 5.2f, 0.05f);
                const float w = textWidth(f, label) * 0.5f;
                // Words are pushed outwards by up to half their width, depending on how far to the
                // side they sit, so that a long label does not run back over the knob. Numbers are
                // short and stay centred.
                printCentred(g, label, at.translated(numbered ? 0.0f : std::sin(a) * w, 0.0f), f, ink);
            }
        }
    }
    if (juce::String(spot.name).isNotEmpty())
        printCentred(g, spot.name, { centre.x, centre.y + radius + 4.0f }, font(Face::bold, spot.scale < 0.3f ? 5.6f : 6.4f, 0.08f), ink);
}

// The low label goes left and the high one right on a horizontal toggle; on a vertical one, high
// goes above and low below.
void printToggle(juce::Graphics& g, const ControlSpot& spot, juce::Point<float> centre, juce::Colour ink, bool horizontal)
{
    // Width and height are taken separately because a toggle's frame need not be square.
    const float w = static_cast<float>(stripFramePixels(spot.strip)) * spot.scale * 0.5f;
    const float h = static_cast<float>(stripFrameHeightPixels(spot.strip)) * spot.scale * 0.5f;
    const juce::Font f = font(Face::bold, spot.scale < 0.1f ? 4.6f : 5.6f, 0.08f);
    if (horizontal)
    {
        // The box is 30 units wide and centred 16 units beyond the frame's edge, so its inner side
        // ends 1 unit from the toggle. Justifying towards the toggle keeps short labels close to
        // it.
        printIn(g, spot.low,
                juce::Rectangle<float>(30.0f, 8.0f).withRightX(centre.x - w - 1.0f).withCentre({ centre.x - w - 16.0f, centre.y }), f, ink,
                juce::Justification::centredRight);
        printIn(g, spot.high, juce::Rectangle<float>(30.0f, 8.0f).withCentre({ centre.x + w + 16.0f, centre.y }), f, ink,
                juce::Justification::centredLeft);
    }
    else
    {
        printCentred(g, spot.high, { centre.x, centre.y - h - 4.0f }, f, ink);
        printCentred(g, spot.low, { centre.x, centre.y + h + 4.0f }, f, ink);
    }
    // A vertical toggle already has its high label 4 units above the frame, so the name moves up
    // to 10 units to clear it.
    if (juce::String(spot.name).isNotEmpty())
        printCentred(g, spot.name, { centre.x, centre.y - h - (horizontal ? 5.0f : 10.0f) }, f, ink);
}

void drawFaderSlot(Canvas& canvas, const ControlSpot& spot, juce::Point<float> centre, juce::Colour ink)
{
    auto& g = canvas.graphics();
    // The fader's travel is its 250-pixel slider at the fader's scale, less the cap.
    const float travel = 250.0f * spot.scale;
    const float capHalf = static_cast<float>(stripFrameHeightPixels(spot.strip)) * spot.scale * 0.5f;
    // The slot spans the run of the cap's centre, which is the travel less one cap height, plus 2
    // units at either end.
    const juce::Rectangle<float> slot(3.0f, travel - capHalf * 2.0f + 4.0f);
    recessedWell(g, slot.withCentre(centre), 1.5f, juce::Colour(0xff050505), juce::Colours::black, juce::Colours::white.withAlpha(0.25f));
    // Seven marks split the cap's run into six equal parts. The middle one, k = 3, falls exactly
    // on the control's centre and is drawn stronger as the neutral line.
    for (int k = 0; k <= 6; ++k)
    {
        const float y = centre.y - travel * 0.5f + capHalf + (travel - capHalf * 2.0f) * static_cast<float>(k) / 6.0f;
        g.setColour(ink.withAlpha(k == 3 ? 0.9f : 0.5f));
        g.drawLine(centre.x - 7.0f, y, centre.x - 3.5f, y, k == 3 ? 0.8f : 0.5f);
        g.drawLine(centre.x + 3.5f, y, centre.x + 7.0f, y, k == 3 ? 0.8f : 0.5f);
    }
    // The name hangs below the full travel, not below the slot. At scale 0.4 the travel is 100
    // units, so a fader centred at y 124 has its name at y 178.
    printCentred(g, spot.name, { centre.x, centre.y + travel * 0.5f + 4.0f }, font(Face::bold, 5.2f, 0.04f), ink);
}

// The window is always 136 by 21 units. Centred on a 170-unit face it runs from x 17 to x 153.
void drawDisplayWindow(Canvas& canvas, juce::Point<float> centre, juce::Colour ink)
{
    auto& g = canvas.graphics();
    const juce::Rectangle<float> window = juce::Rectangle<float>(136.0f, 21.0f).withCentre(centre);
    juce::Path frame;
    frame.addRoundedRectangle(window.expanded(1.5f), 4.0f);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillPath(frame);
    recessedWell(g, window, 3.0f, juce::Colour(0xff050506), juce::Colours::black, ink.withAlpha(0.5f));
    // A faint reflection that fades out at half height. It is painted after the well, which would
    // otherwise cover it.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.08f), window.getX(), window.getY(),
                                           juce::Colours::transparentWhite, window.getX(), window.getCentreY(), false));
    g.fillRoundedRectangle(window.reduced(1.0f), 2.5f);
}

/** Where the title block goes: under the controls, or beside a centred footswitch on a wide face. */
void printTitle(Canvas& canvas, const PedalLayout& pedal, float c)
{
    auto& g = canvas.graphics();
    const juce::Colour ink = pedal.finish.print;
    // The three arrangements are told apart by size alone: scale below 0.3 for treadles, width
    // above 200 for wide faces, and the narrow stack for the rest. A new face size must fall on
    // the right side of both limits.
    const bool wide = pedal.designWidth > 200;
    const bool treadle = pedal.designScale < 0.3f;
    if (treadle)
    {
        printIn(g, pedal.title, { 8.0f, 284.0f, 130.0f, 16.0f }, font(Face::bold, 12.0f, 0.2f), ink, juce::Justification::centredLeft);
        printIn(g, "RIGVALE", { 8.0f, 10.0f, 80.0f, 10.0f }, font(Face::bold, 6.0f, 0.35f), ink.withAlpha(0.7f),
                juce::Justification::centredLeft);
        return;
    }
    // Finds the lowest printed edge of the controls, with room for the names below them.
    // Footswitches are left out because the title sits above them on a narrow face, and LEDs
    // because they have no print underneath.
    float lowest = 0.0f;
    bool footswitchInMiddle = false;
    for (const auto& spot : pedal.controls)
    {
        if (spot.kind == ControlKind::footswitch)
        {
            footswitchInMiddle = footswitchInMiddle || std::abs(spot.dx) < 10.0f;
            continue;
        }
        if (spot.kind != ControlKind::led)
            lowest = std::max(lowest, spot.y + halfExtent(spot) + (spot.kind == ControlKind::fader ? 8.0f : 10.0f));
    }
    const juce::Font titleFont = font(Face::bold, wide ? 17.0f : 14.5f, 0.14f);
    const juce::Font subtitleFont = font(Face::regular, 5.6f, 0.3f);
    if (wide)
    {
        // Between the two footswitches, or to the left of a centred one with the brand to the right.
        const float x = footswitchInMiddle ? c - 100.0f : c;
        printCentred(g, pedal.title, { x, 240.0f }, titleFont, ink);
        printCentred(g, pedal.subtitle, { x, 254.0f }, subtitleFont, ink.withAlpha(0.8f));
        printCentred(g, "RIGVALE", { footswitchInMiddle ? c + 100.0f : c, footswitchInMiddle ? 247.0f : 272.0f },
                     font(Face::bold, 7.0f, 0.4f), ink.withAlpha(0.75f));
        return;
    }
    // The title keeps 6 units of distance from the controls but never rises above y 190. If they
    // end at 180 it stays at 190; if they end at 186 it drops to 192.
    const float y = juce::jmax(lowest + 6.0f, 190.0f);
    juce::Font fitted = titleFont;
    // Shrinks a long title in half-unit steps until 26 units of the width are left over, which
    // allows 144 units on a 170-unit face. The subtitle is not fitted, so it has to be short
    // enough as written.
    while (textWidth(fitted, pedal.title) > static_cast<float>(pedal.designWidth) - 26.0f)
        fitted.setHeight(fitted.getHeight() - 0.5f);
    printCentred(g, pedal.title, { c, y }, fitted, ink);
    printCentred(g, pedal.subtitle, { c, y + 11.0f }, subtitleFont, ink.withAlpha(0.8f));
    printCentred(g, "RIGVALE", { c, 278.0f }, font(Face::bold, 6.0f, 0.4f), ink.withAlpha(0.7f));
}

// Renders one face from its layout: enclosure first, since its fills would cover any print, then
// the marks round each control, then the title block.
juce::Image drawPedal(const PedalLayout& pedal)
{
    // The density is the inverse of the design scale, about 2.86 at 0.35, so the drawing code can
    // work in design units throughout.
    const float density = 1.0f / pedal.designScale;
    Canvas canvas(pixelsFor(pedal.designWidth, pedal.designScale), pixelsFor(pedal.designHeight, pedal.designScale), density);
    auto& g = canvas.graphics();
    drawEnclosure(canvas, pedal);
    // This is an integer division. The widths in use, 170, 190 and 340, are even; an odd width
    // would put the column half a unit to the left.
    const float c = static_cast<float>(pedal.designWidth / 2);
    const juce::Colour ink = pedal.finish.print;

    // The jacks' markings along the top edge: output on the left, input on the right (the
    // treadle pedals carry the maker's name there).
    if (pedal.designScale > 0.3f)
    {
        const juce::Font tiny = font(Face::bold, 4.8f, 0.25f);
        printIn(g, "OUTPUT", { 12.0f, 9.0f, 40.0f, 8.0f }, tiny, ink.withAlpha(0.65f), juce::Justification::centredLeft);
        printIn(g, "INPUT", { static_cast<float>(pedal.designWidth) - 52.0f, 9.0f, 40.0f, 8.0f }, tiny, ink.withAlpha(0.65f),
                juce::Justification::centredRight);
    }

    // Only the surroundings of each control are printed here. The switch has no default, so a new
    // ControlKind needs its own case to get any print.
    for (const auto& spot : pedal.controls)
    {
        const juce::Point<float> centre(c + spot.dx, spot.y);
        switch (spot.kind)
        {
            case ControlKind::knob: printKnobScale(g, spot, centre, ink); break;
            case ControlKind::toggle:
                // The label arrangement is chosen from the strip's name, so renaming a strip can
                // move its labels from the sides to above and below.
                printToggle(g, spot, centre, ink,
                            juce::String(spot.strip).contains("Horizontal") || juce::String(spot.strip).contains("VolWah"));
                break;
            case ControlKind::fader: drawFaderSlot(canvas, spot, centre, ink); break;
            case ControlKind::display: drawDisplayWindow(canvas, centre, ink); break;
            case ControlKind::footswitch:
                if (juce::String(spot.name).isNotEmpty())
                    printCentred(g, spot.name, { centre.x, centre.y + halfExtent(spot) + 5.0f }, font(Face::bold, 6.0f, 0.2f), ink);
                break;
            case ControlKind::led:
            {
                // A printed ring round the LED's hole.
                g.setColour(ink.withAlpha(0.4f));
                // The ring's diameter is 1.5 times the half extent, which is three quarters of the
                // LED's frame width.
                g.drawEllipse(juce::Rectangle<float>(halfExtent(spot) * 1.5f, halfExtent(spot) * 1.5f).withCentre(centre), 0.6f);
                break;
            }
            case ControlKind::treadle: break;
        }
    }
    printTitle(canvas, pedal, c);
    return canvas.getImage();
}
} // namespace

void addPedals(Catalogue& catalogue)
{
    // The callback holds a reference to the layout, not a copy. It stays valid after the loop
    // because it refers to an element of the static table, not to the loop variable.
    for (const auto& pedal : pedalLayouts())
        catalogue.addPng(pedal.entry, [&pedal] { return drawPedal(pedal); });
}

} // namespace Artwork
