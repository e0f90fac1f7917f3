/*
 * Paints the large surfaces and small fittings straight onto a canvas, where each layer covers the
 * one before. A typical surface lays down its shadow, then a gradient fill, then texture clipped
 * to the shape, and its edge strokes last, so the order of calls matters. The cabinet front and
 * the name badge are put together from the box, cloth and plate painters. Clips are set between
 * saveState and restoreState, which leaves the shared graphics context unclipped for the next
 * painter.
 */
#include "tools/artwork/Surfaces.h"

#include <cmath>

namespace Artwork
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

juce::Rectangle<float> circle(juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
}
} // namespace

void pageBackground(Canvas& canvas, const Theme& theme)
{
    auto& g = canvas.graphics();
    const auto area = canvas.designBounds();
    g.setGradientFill(verticalGradient(area, theme.dark ? juce::Colour(0xff111113) : juce::Colour(0xfff3f2f2),
                                       theme.dark ? juce::Colour(0xff050505) : juce::Colour(0xffdad9d9)));
    g.fillRect(area);
}

// The last colour is chosen here and is not theme.edgeDark, so a change to that field does not
// reach these panels.
void controlPanel(Canvas& canvas, juce::Rectangle<float> area, const Theme& theme, float corner)
{
    raisedPanel(canvas, area, corner, theme.panelRaised, theme.panel, theme.edgeLight,
                theme.dark ? juce::Colours::black : juce::Colour(0xffa7a6a6));
}

void tolexBox(Canvas& canvas, juce::Rectangle<float> area, float corner, const Theme& theme)
{
    auto& g = canvas.graphics();
    juce::Path box;
    box.addRoundedRectangle(area, corner);
    // The shadow goes down before the fill, which then covers the part of it under the box.
    canvas.shadow(box, juce::Colours::black.withAlpha(theme.dark ? 0.9f : 0.45f), 10.0f, { 0.0f, 6.0f });
    const juce::Colour base = theme.dark ? juce::Colour(0xff1b1a1a) : juce::Colour(0xff2b2a29);
    g.setGradientFill(verticalGradient(area, base.brighter(0.35f), base.darker(0.4f)));
    g.fillPath(box);
    // The grain of the covering: short strokes on a fixed lattice, lighter ones catching light.
    g.saveState();
    // Without this clip the strokes, laid over the whole rectangle, would show outside the rounded
    // corners.
    g.reduceClipRegion(box);
    // A new source with a constant seed for each call keeps the grain independent of what was
    // drawn before or on another thread.
    Noise noise(7);
    // Each row starts at a shift taken from its y, so the strokes do not line up in columns: y =
    // 10 gives 7 mod 2.6 = 1.8, and the next row, y = 12.2, gives 0.74.
    for (float y = area.getY(); y < area.getBottom(); y += 2.2f)
        for (float x = area.getX() + std::fmod(y * 0.7f, 2.6f); x < area.getRight(); x += 2.6f)
        {
            // One number sets both tone and strength: 0.8 gives white at alpha 0.059, 0.2 gives
            // black at 0.041.
            const float n = noise.next();
            g.setColour((n > 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha(0.035f + 0.03f * n));
            g.fillRect(x, y, 1.3f, 0.9f);
        }
    // The clip must end here, because the outer half of the edge strokes lies outside the box.
    g.restoreState();
    // Piping round the front, and the box's lit top edge.
    juce::Path piping;
    // Needs a corner above 5 to stay rounded; the cabinet front passes 14, which leaves 9.
    piping.addRoundedRectangle(area.reduced(7.0f), corner - 5.0f);
    g.setColour(juce::Colour(0xffb8b2a5).withAlpha(0.55f));
    g.strokePath(piping, juce::PathStrokeType(1.4f));
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.25f), 0.0f, area.getY(), juce::Colours::transparentWhite, 0.0f,
                                           area.getY() + 30.0f, false));
    g.strokePath(box, juce::PathStrokeType(1.2f));
    g.setColour(juce::Colours::black);
    // Narrower than the light stroke beneath it, 0.8 against 1.2, so 0.2 of the highlight shows on
    // each side of the black line.
    g.strokePath(box, juce::PathStrokeType(0.8f));
}

void grilleCloth(Canvas& canvas, juce::Rectangle<float> area, float corner, juce::Colour base)
{
    auto& g = canvas.graphics();
    juce::Path opening;
    opening.addRoundedRectangle(area, corner);
    g.setGradientFill(verticalGradient(area, base.brighter(0.15f), base.darker(0.35f)));
    g.fillPath(opening);
    g.saveState();
    g.reduceClipRegion(opening);
    // A basket weave: threads both ways, alternately over and under.
    const float pitch = 2.4f;
    const float span = area.getWidth() + area.getHeight();
    // Threads lean at 45 degrees and move sideways by the full height. Starting at minus the
    // height fills the left corners: in an opening 100 high, the first thread starts 100 left of
    // the edge and just reaches it.
    for (float t = -area.getHeight(); t < span; t += pitch)
    {
        g.setColour(juce::Colours::white.withAlpha(0.06f));
        g.drawLine(area.getX() + t, area.getY(), area.getX() + t + area.getHeight(), area.getBottom(), 0.7f);
        g.setColour(juce::Colours::black.withAlpha(0.16f));
        g.drawLine(area.getX() + t, area.getBottom(), area.getX() + t + area.getHeight(), area.getY(), 0.7f);
    }
    g.restoreState();
    // The frame's inner shadow.
    juce::Path lip;
    lip.addRoundedRectangle(area.expanded(6.0f), corner + 6.0f);
    lip.addRoundedRectangle(area.translated(0.0f, 2.0f), corner);
    // Even-odd filling leaves the inner rectangle empty; non-zero winding would darken the whole
    // cloth. As the inner one sits 2 units lower, the clip leaves a dark band 2 units deep along
    // the top, curving into the corners, and nothing along the bottom.
    lip.setUsingNonZeroWinding(false);
    g.saveState();
    g.reduceClipRegion(opening);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillPath(lip);
    g.restoreState();
}

void metalPlate(Canvas& canvas, juce::Rectangle<float> area, float corner, juce::Colour base)
{
    auto& g = canvas.graphics();
    juce::Path plate;
    plate.addRoundedRectangle(area, corner);
    canvas.shadow(plate, juce::Colours::black.withAlpha(0.7f), 3.0f, { 0.0f, 2.0f });
    juce::ColourGradient sheen(base.brighter(0.3f), area.getX(), area.getY(), base.darker(0.25f), area.getX(), area.getBottom(), false);
    sheen.addColour(0.45, base.brighter(0.08f));
    g.setGradientFill(sheen);
    g.fillPath(plate);
    // Brushing: faint horizontal lines of varying strength, the same on every run.
    g.saveState();
    g.reduceClipRegion(plate);
    Noise noise(31);
    for (float y = area.getY() + 0.5f; y < area.getBottom(); y += 0.9f)
    {
        const float n = noise.next();
        // Strength grows with the distance from 0.5, so lines near the switch from black to white
        // are the faintest: 0.5 gives alpha 0.025, 0.9 gives white at 0.041.
        g.setColour((n > 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha(0.025f + 0.04f * std::abs(n - 0.5f)));
        g.drawLine(area.getX(), y, area.getRight(), y, 0.5f);
    }
    g.restoreState();
    // The highlight fades out at half the plate's height, so it scales with the plate, unlike the
    // fixed 30 units on the tolex box.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.5f), 0.0f, area.getY(), juce::Colours::transparentWhite, 0.0f,
                                           area.getY() + area.getHeight() * 0.5f, false));
    g.strokePath(plate, juce::PathStrokeType(1.0f));
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.strokePath(plate, juce::PathStrokeType(0.6f));
}

void cabinetFront(Canvas& canvas, juce::Rectangle<float> area, const Theme& theme)
{
    // The front runs past the bottom of the area on purpose of its sizes: with an area 100 high,
    // the box ends at 130 and the cloth spans 16 to 126. The lower edge, corners and piping
    // therefore fall below the area, and anything already drawn there is covered.
    tolexBox(canvas, area.withHeight(area.getHeight() + 30.0f), 14.0f, theme);
    grilleCloth(canvas, area.reduced(16.0f, 16.0f).withHeight(area.getHeight() + 10.0f), 8.0f,
                theme.dark ? juce::Colour(0xff2c2926) : juce::Colour(0xff4a463f));
}

// Fills a whole disc, not just a ring, so whatever should appear inside it must be drawn after
// this call.
void speakerCutOut(Canvas& canvas, juce::Point<float> centre, float radius)
{
    juce::Path ring;
    ring.addEllipse(circle(centre, radius));
    canvas.shadow(ring, juce::Colours::black.withAlpha(0.8f), radius * 0.05f);
    canvas.graphics().setColour(juce::Colour(0xff060606));
    canvas.graphics().fillPath(ring);
}

void knobScale(juce::Graphics& g, juce::Point<float> centre, float radius, int ticks, juce::Colour ink)
{
    const float sweep = 135.0f * pi / 180.0f;
    for (int k = 0; k < ticks; ++k)
    {
        // Angles count clockwise from straight up, from -135 to 135 degrees. Pass at least 2
        // ticks, since a single one would divide zero by zero.
        const float a = -sweep + 2.0f * sweep * static_cast<float>(k) / static_cast<float>(ticks - 1);
        // The long middle tick points straight up only for an odd count: with 11 ticks, k = 5 is
        // at 0 degrees, but with 10 it is at 15.
        const bool major = k == 0 || k == ticks - 1 || k == ticks / 2;
        const float inner = radius + 1.0f, outer = radius + (major ? 5.0f : 3.5f);
        g.setColour(ink);
        g.drawLine(centre.x + std::sin(a) * inner, centre.y - std::cos(a) * inner, centre.x + std::sin(a) * outer,
                   centre.y - std::cos(a) * outer, major ? 1.1f : 0.8f);
    }
}

void metalBadge(Canvas& canvas, juce::Point<float> centre, const juce::String& name)
{
    const juce::Font f = font(Face::bold, 8.0f, 0.35f);
    // Measured with the font that prints the name, so the plate grows with the text and keeps 10
    // units free at each end.
    const juce::Rectangle<float> plate = juce::Rectangle<float>(textWidth(f, name) + 20.0f, 15.0f).withCentre(centre);
    metalPlate(canvas, plate, 3.0f, juce::Colour(0xffcfd0d3));
    printCentred(canvas.graphics(), name, centre, f, juce::Colour(0xff18181a));
}

void pilotLight(Canvas& canvas, juce::Point<float> centre, float radius)
{
    auto& g = canvas.graphics();
    juce::Path bezel;
    bezel.addEllipse(circle(centre, radius));
    canvas.shadow(bezel, juce::Colours::black.withAlpha(0.7f), radius * 0.4f, { 0.0f, radius * 0.2f });
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff2f2f2), centre.x - radius * 0.5f, centre.y - radius * 0.6f,
                                           juce::Colour(0xff444649), centre.x + radius, centre.y + radius, true));
    g.fillPath(bezel);
    juce::Path jewel;
    jewel.addEllipse(circle(centre, radius * 0.66f));
    // Drawn after the bezel so that the light spills onto the metal, and before the jewel, which
    // covers its centre.
    canvas.glow(jewel, juce::Colour(0xffff6a1a).withAlpha(0.8f), radius * 0.9f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffffe2a8), centre.x, centre.y - radius * 0.2f, juce::Colour(0xffd2300f),
                                           centre.x + radius * 0.6f, centre.y + radius * 0.6f, true));
    g.fillPath(jewel);
    // Facets of the jewel.
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    for (int k = 0; k < 6; ++k)
    {
        const float a = static_cast<float>(k) * pi / 3.0f;
        // Six spokes 60 degrees apart stop at 0.62 of the radius, just inside the jewel's edge at
        // 0.66.
        g.drawLine(centre.x, centre.y, centre.x + std::cos(a) * radius * 0.62f, centre.y + std::sin(a) * radius * 0.62f, 0.4f);
    }
}

void jack(Canvas& canvas, juce::Point<float> centre, float radius)
{
    auto& g = canvas.graphics();
    juce::Path nut;
    nut.addPolygon(centre, 6, radius, 0.0f);
    canvas.shadow(nut, juce::Colours::black.withAlpha(0.7f), radius * 0.3f, { 0.0f, radius * 0.2f });
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffeeeeee), centre.x - radius * 0.5f, centre.y - radius * 0.6f,
                                           juce::Colour(0xff4b4d51), centre.x + radius, centre.y + radius, true));
    g.fillPath(nut);
    g.setColour(juce::Colour(0xff050505));
    // The hole scales with the nut and, at 0.45 of its radius, leaves a metal rim all round.
    g.fillEllipse(circle(centre, radius * 0.45f));
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.drawEllipse(circle(centre, radius * 0.45f), 0.5f);
}

} // namespace Artwork
