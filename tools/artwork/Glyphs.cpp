/*
 * Turns a Glyph value into a list of fillable shapes and delivers that list as one path, as
 * painting on a Graphics or as SVG text. Small helpers build the shapes, and lines are converted
 * to the area they cover at once, so the three outputs only ever fill. glyphParts is the single
 * source they all call, and it builds a fresh list on each call without shared state. Coordinates
 * stay in grid units until fitting scales them into a box; the SVG text keeps grid units and
 * relies on its view box.
 */
#include "tools/artwork/Glyphs.h"

#include <cmath>

namespace Artwork
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float line = 2.0f; // the weight of every outline

using Parts = std::vector<GlyphPart>;

// Replaces the line by the outline of the area it covers, because a GlyphPart can only be filled.
// The width is therefore in grid units and scales with the glyph. Rounded ends reach half the
// width past the end points: a 2.4 wide line that starts at y = 3 begins to show at y = 1.8.
GlyphPart strokeOf(const juce::Path& path, float width = line, bool squareEnds = false)
{
    GlyphPart part;
    juce::PathStrokeType(width, juce::PathStrokeType::curved, squareEnds ? juce::PathStrokeType::square : juce::PathStrokeType::rounded)
        .createStrokedPath(part.path, path);
    return part;
}

GlyphPart polyline(std::initializer_list<juce::Point<float>> points, bool closed = false, float width = line)
{
    juce::Path p;
    bool first = true;
    for (auto pt : points)
    {
        // The first point has to open the sub-path; the later ones extend it. An empty list leaves
        // the path empty.
        if (first)
            p.startNewSubPath(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    if (closed)
        p.closeSubPath();
    return strokeOf(p, width);
}

GlyphPart segment(float x1, float y1, float x2, float y2, float width = line) { return polyline({ { x1, y1 }, { x2, y2 } }, false, width); }

// Angles count clockwise from the top, as JUCE measures them: 0 is up, 90 right, -90 left. So 45
// to 135 bulges to the right and -90 to 90 is the upper half of a circle.
GlyphPart arc(float cx, float cy, float r, float fromDegrees, float toDegrees, float width = line)
{
    juce::Path p;
    // The last argument opens a sub-path at the arc's own start, so no line leads into it from
    // elsewhere.
    p.addCentredArc(cx, cy, r, r, 0.0f, fromDegrees * pi / 180.0f, toDegrees * pi / 180.0f, true);
    return strokeOf(p, width);
}

GlyphPart disc(float cx, float cy, float r)
{
    GlyphPart part;
    part.path.addEllipse(cx - r, cy - r, r * 2.0f, r * 2.0f);
    return part;
}

// The line is centred on r, so the ring is larger than r by half its width: radius 9.5 with the
// default weight of 2 reaches 10.5 and spans 1.5 to 22.5 on the grid.
GlyphPart ring(float cx, float cy, float r, float width = line)
{
    juce::Path p;
    p.addEllipse(cx - r, cy - r, r * 2.0f, r * 2.0f);
    return strokeOf(p, width);
}

// Solid, and exactly as large as the given rectangle, unlike frame, which needs room for half its
// line width outside.
GlyphPart box(float x, float y, float w, float h, float corner = 1.5f)
{
    GlyphPart part;
    part.path.addRoundedRectangle(x, y, w, h, corner);
    return part;
}

// Outlined, with the line centred on the rectangle's edge: x = 4 and w = 16 at weight 2 cover 3 to
// 21. Leave that margin to the edge of the grid.
GlyphPart frame(float x, float y, float w, float h, float corner = 2.0f, float width = line)
{
    juce::Path p;
    p.addRoundedRectangle(x, y, w, h, corner);
    return strokeOf(p, width);
}

/** A filled shape with holes (each hole a sub-path), filled even-odd. */
GlyphPart withHoles(juce::Path outer, std::initializer_list<juce::Path> holes)
{
    GlyphPart part;
    part.path = std::move(outer);
    for (const auto& h : holes)
        part.path.addPath(h);
    // Even-odd counts the outlines around a point: one means filled, two means empty, whichever
    // way the sub-paths run. Holes must therefore lie inside the outer shape and apart from one
    // another, since a spot in two overlapping holes counts three and is filled again.
    part.evenOdd = true;
    return part;
}

juce::Path rounded(float x, float y, float w, float h, float corner)
{
    juce::Path p;
    p.addRoundedRectangle(x, y, w, h, corner);
    return p;
}

juce::Path ellipse(float cx, float cy, float r)
{
    juce::Path p;
    p.addEllipse(cx - r, cy - r, r * 2.0f, r * 2.0f);
    return p;
}

Parts plus(float cx, float cy, float r) { return { segment(cx - r, cy, cx + r, cy), segment(cx, cy - r, cx, cy + r) }; }

// Takes the first list by value so that it can grow and be returned; the second one's parts follow
// it, which makes them the later ones to be painted.
Parts join(Parts a, const Parts& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Traced clockwise from the tab's upper left. The tab's width follows w, while the step of 2.5 and
// the corners of 1.5 are fixed, so h must exceed 5.5 for the right side to run downwards. With x =
// 2.5 and w = 19 the tab is flat up to 9.72 and slopes down to the body at 11.62.
juce::Path folderShape(float x, float y, float w, float h)
{
    juce::Path p;
    p.startNewSubPath(x + 1.5f, y);
    p.lineTo(x + w * 0.38f, y);
    p.lineTo(x + w * 0.48f, y + 2.5f);
    p.lineTo(x + w - 1.5f, y + 2.5f);
    p.quadraticTo(x + w, y + 2.5f, x + w, y + 4.0f);
    p.lineTo(x + w, y + h - 1.5f);
    p.quadraticTo(x + w, y + h, x + w - 1.5f, y + h);
    p.lineTo(x + 1.5f, y + h);
    p.quadraticTo(x, y + h, x, y + h - 1.5f);
    p.lineTo(x, y + 1.5f);
    p.quadraticTo(x, y, x + 1.5f, y);
    p.closeSubPath();
    return p;
}

// The upper right corner is cut by a fixed 5 units each way, so w and h must both be larger than
// that.
juce::Path documentShape(float x, float y, float w, float h)
{
    juce::Path p;
    p.startNewSubPath(x, y);
    p.lineTo(x + w - 5.0f, y);
    p.lineTo(x + w, y + 5.0f);
    p.lineTo(x + w, y + h);
    p.lineTo(x, y + h);
    p.closeSubPath();
    return p;
}

// Runs from the lower tip up the left side, through the dip at (12, 5.9) and down the right. The
// halves mirror each other about x = 12, so matching x values add up to 24, as 7.6 and 16.4 do;
// change them in pairs.
juce::Path heartShape()
{
    juce::Path p;
    p.startNewSubPath(12.0f, 20.5f);
    p.cubicTo(5.0f, 15.5f, 2.5f, 12.5f, 2.5f, 8.8f);
    p.cubicTo(2.5f, 5.8f, 4.8f, 3.5f, 7.6f, 3.5f);
    p.cubicTo(9.4f, 3.5f, 11.0f, 4.4f, 12.0f, 5.9f);
    p.cubicTo(13.0f, 4.4f, 14.6f, 3.5f, 16.4f, 3.5f);
    p.cubicTo(19.2f, 3.5f, 21.5f, 5.8f, 21.5f, 8.8f);
    p.cubicTo(21.5f, 12.5f, 19.0f, 15.5f, 12.0f, 20.5f);
    p.closeSubPath();
    return p;
}

/** An amplifier head with its control strip, a cabinet with its speakers, a stomp box. */
Parts ampHead(float x, float y, float w, float h)
{
    // The strip and knobs sit at fractions of the size, but the knobs' radius and the strip's side
    // margins are fixed. At (3, 7) with 18 x 10 the strip lies at y = 11.2 and the knobs at x =
    // 7.5, 12 and 16.5, y = 14.2.
    return { frame(x, y, w, h, 1.5f), segment(x + 2.5f, y + h * 0.42f, x + w - 2.5f, y + h * 0.42f, 1.4f),
             disc(x + w * 0.25f, y + h * 0.72f, 1.0f), disc(x + w * 0.5f, y + h * 0.72f, 1.0f), disc(x + w * 0.75f, y + h * 0.72f, 1.0f) };
}

Parts cabinet(float x, float y, float w, float h)
{
    // The shorter side sets the radius so that the speaker fits wide and tall cabinets alike: 16 x
    // 11 gives 11 * 0.28 = 3.08.
    const float r = std::min(w, h) * 0.28f;
    return { frame(x, y, w, h, 1.5f), ring(x + w * 0.5f, y + h * 0.5f, r, 1.5f), disc(x + w * 0.5f, y + h * 0.5f, r * 0.3f) };
}

Parts stompBox(float x, float y, float w, float h)
{
    // Both circles take their radius from the width alone, and their heights from h, so the box is
    // meant to be taller than wide. 11 x 18 gives radii of 1.87 and 2.09.
    return { frame(x, y, w, h, 2.0f), ring(x + w * 0.5f, y + h * 0.28f, w * 0.17f, 1.4f), disc(x + w * 0.5f, y + h * 0.74f, w * 0.19f) };
}

// The shackle is a half circle of radius 4 round (12, 7.5), so its legs stand at x = 8 and x = 16,
// and the body's top is at y = 10.5. Closed, both legs reach the body; open, the left one still
// does while the right one stops at y = 8. The legs and arc must keep sharing their end points.
Parts padlock(bool open)
{
    Parts parts{ withHoles(rounded(4.5f, 10.5f, 15.0f, 11.0f, 2.0f), { rounded(11.0f, 14.0f, 2.0f, 4.5f, 1.0f) }) };
    if (open)
        parts.push_back(polyline({ { 8.0f, 10.5f }, { 8.0f, 7.5f } }));
    parts.push_back(arc(12.0f, 7.5f, 4.0f, -90.0f, 90.0f));
    parts.push_back(open ? segment(16.0f, 7.5f, 16.0f, 8.0f) : segment(16.0f, 7.5f, 16.0f, 10.5f));
    if (!open)
        parts.push_back(segment(8.0f, 7.5f, 8.0f, 10.5f));
    return parts;
}

Parts gearShape()
{
    juce::Path teeth;
    const int n = 8;
    // Sixteen sectors of 22.5 degrees alternate between the tooth radius 10 and the gap radius
    // 7.8. Each adds its two end points at one radius, and the line to the next sector's first
    // point, at the same angle but the other radius, forms the tooth's flank.
    for (int i = 0; i < n * 2; ++i)
    {
        const float a0 = 2.0f * pi * static_cast<float>(i) / static_cast<float>(n * 2);
        const float a1 = 2.0f * pi * static_cast<float>(i + 1) / static_cast<float>(n * 2);
        const float r = i % 2 == 0 ? 10.0f : 7.8f;
        // Sine for x and minus cosine for y put angle 0 at the top and let it grow clockwise,
        // since y points down.
        const juce::Point<float> p0(12.0f + std::sin(a0) * r, 12.0f - std::cos(a0) * r);
        const juce::Point<float> p1(12.0f + std::sin(a1) * r, 12.0f - std::cos(a1) * r);
        if (i == 0)
            teeth.startNewSubPath(p0);
        else
            teeth.lineTo(p0);
        teeth.lineTo(p1);
    }
    // The last sector ends in a gap at the angle where the first tooth began, so closing draws the
    // one flank still open.
    teeth.closeSubPath();
    return { withHoles(teeth, { ellipse(12.0f, 12.0f, 3.4f) }) };
}

Parts starShape()
{
    juce::Path star;
    // The centre lies 0.8 below the grid's because a five-pointed star reaches less far down than
    // up: it spans from 12.8 - 10.2 = 2.6 to about 21.05.
    star.addStar({ 12.0f, 12.8f }, 5, 4.4f, 10.2f, 0.0f);
    return { { star, false } };
}

// The body is common to both states, so switching changes only what stands to its right: a cross,
// or two arcs round (12, 12), the middle of the body's wide side.
Parts speakerWithSound(bool muted)
{
    juce::Path body;
    body.startNewSubPath(3.0f, 9.0f);
    body.lineTo(7.0f, 9.0f);
    body.lineTo(12.0f, 4.5f);
    body.lineTo(12.0f, 19.5f);
    body.lineTo(7.0f, 15.0f);
    body.lineTo(3.0f, 15.0f);
    body.closeSubPath();
    Parts parts{ { body, false } };
    if (muted)
        return join(parts, { segment(15.5f, 9.0f, 21.0f, 15.0f), segment(21.0f, 9.0f, 15.5f, 15.0f) });
    return join(parts, { arc(12.0f, 12.0f, 4.5f, 45.0f, 135.0f), arc(12.0f, 12.0f, 8.0f, 40.0f, 140.0f) });
}
} // namespace

std::vector<GlyphPart> glyphParts(Glyph glyph)
{
    // There is no default case, so a compiler that checks switches over enumerations can warn when
    // a new Glyph has no shape yet.
    switch (glyph)
    {
        case Glyph::dropDown: return { polyline({ { 6.0f, 9.5f }, { 12.0f, 15.5f }, { 18.0f, 9.5f } }, false, 2.4f) };
        case Glyph::power:
        // The arc leaves the 80 degrees round the top open, from 320 to 40, and the bar comes down
        // through that gap.
        case Glyph::powerButton: return { arc(12.0f, 13.0f, 7.5f, 40.0f, 320.0f, 2.4f), segment(12.0f, 3.0f, 12.0f, 11.5f, 2.4f) };
        case Glyph::muteOff: return speakerWithSound(false);
        case Glyph::muteOn: return speakerWithSound(true);
        case Glyph::phaseInvert: return { ring(12.0f, 12.0f, 6.5f), segment(5.0f, 19.0f, 19.0f, 5.0f) };
        case Glyph::arrowLeft: return { polyline({ { 15.0f, 5.0f }, { 8.0f, 12.0f }, { 15.0f, 19.0f } }, false, 2.4f) };
        case Glyph::arrowRight: return { polyline({ { 9.0f, 5.0f }, { 16.0f, 12.0f }, { 9.0f, 19.0f } }, false, 2.4f) };
        case Glyph::folder: return { strokeOf(folderShape(2.5f, 5.0f, 19.0f, 14.5f)) };
        case Glyph::addFolder: return join({ strokeOf(folderShape(2.5f, 5.0f, 19.0f, 14.5f)) }, plus(12.0f, 13.0f, 3.5f));
        case Glyph::folderOpen:
        {
            // The lid is a closed slanted shape; the back is an open line that ends on the lid's
            // upper edge at y = 11, so the part hidden behind the lid is never drawn.
            juce::Path lid;
            lid.startNewSubPath(2.5f, 19.5f);
            lid.lineTo(6.0f, 11.0f);
            lid.lineTo(22.0f, 11.0f);
            lid.lineTo(18.5f, 19.5f);
            lid.closeSubPath();
            juce::Path back;
            back.startNewSubPath(2.5f, 19.0f);
            back.lineTo(2.5f, 6.5f);
            back.lineTo(8.5f, 6.5f);
            back.lineTo(10.0f, 8.5f);
            back.lineTo(18.5f, 8.5f);
            back.lineTo(18.5f, 11.0f);
            return { strokeOf(back), strokeOf(lid) };
        }
        case Glyph::file:
            // The fold's three points repeat the page's cut corner, from (14, 2.5) to (19, 7.5).
            // They are written out by hand and must move with the page's rectangle.
            return { strokeOf(documentShape(5.0f, 2.5f, 14.0f, 19.0f)), polyline({ { 14.0f, 2.5f }, { 14.0f, 7.5f }, { 19.0f, 7.5f } }) };
        case Glyph::addFile: return join({ strokeOf(documentShape(5.0f, 2.5f, 14.0f, 19.0f)) }, plus(12.0f, 13.0f, 3.5f));
        case Glyph::save:
            return { withHoles(rounded(3.0f, 3.0f, 18.0f, 18.0f, 2.0f),
                               { rounded(6.5f, 5.0f, 11.0f, 5.0f, 0.8f), ellipse(12.0f, 15.5f, 2.8f) }) };
        case Glyph::reset: return { ring(12.0f, 12.0f, 9.0f), segment(8.5f, 8.5f, 15.5f, 15.5f), segment(15.5f, 8.5f, 8.5f, 15.5f) };
        // The handle starts about 6.36 from the lens's centre, and its round end reaches in to
        // about 4.96. The ring's inner edge is at 4.9, so the two join without the handle showing
        // inside the lens.
        case Glyph::search: return { ring(10.5f, 10.5f, 6.0f, 2.2f), segment(15.0f, 15.0f, 20.5f, 20.5f, 2.8f) };
        case Glyph::close: return { segment(5.5f, 5.5f, 18.5f, 18.5f, 2.4f), segment(18.5f, 5.5f, 5.5f, 18.5f, 2.4f) };
        case Glyph::dice:
            return { withHoles(rounded(3.0f, 3.0f, 18.0f, 18.0f, 3.5f),
                               { ellipse(7.8f, 7.8f, 1.6f), ellipse(16.2f, 7.8f, 1.6f), ellipse(12.0f, 12.0f, 1.6f),
                                 ellipse(7.8f, 16.2f, 1.6f), ellipse(16.2f, 16.2f, 1.6f) }) };
        case Glyph::filter:
        {
            juce::Path funnel;
            funnel.startNewSubPath(3.0f, 4.0f);
            funnel.lineTo(21.0f, 4.0f);
            funnel.lineTo(14.0f, 12.5f);
            funnel.lineTo(14.0f, 19.0f);
            funnel.lineTo(10.0f, 21.0f);
            funnel.lineTo(10.0f, 12.5f);
            funnel.closeSubPath();
            return { { funnel, false } };
        }
        case Glyph::resetArrow:
        {
            juce::Path head;
            // Covers the arc's start, which at -60 degrees lies near (5.07, 8), so the line grows
            // out of the arrow head.
            head.addTriangle(3.0f, 4.5f, 9.5f, 4.5f, 5.0f, 10.5f);
            return { arc(12.0f, 12.0f, 8.0f, -60.0f, 230.0f, 2.2f), { head, false } };
        }
        case Glyph::star: return starShape();
        case Glyph::speaker:
            return join({ frame(4.0f, 2.5f, 16.0f, 19.0f, 2.5f) },
                        { ring(12.0f, 14.0f, 4.5f), disc(12.0f, 14.0f, 1.5f), disc(12.0f, 6.5f, 1.4f) });
        case Glyph::artist:
        case Glyph::artistPack:
        {
            // The shoulders peak at y = 13.5 and the head ends at y = 12, which keeps a gap
            // between two shapes of the same colour.
            juce::Path shoulders;
            shoulders.startNewSubPath(3.5f, 21.0f);
            shoulders.cubicTo(3.5f, 15.5f, 7.5f, 13.5f, 12.0f, 13.5f);
            shoulders.cubicTo(16.5f, 13.5f, 20.5f, 15.5f, 20.5f, 21.0f);
            shoulders.closeSubPath();
            return { disc(12.0f, 7.5f, 4.5f), { shoulders, false } };
        }
        case Glyph::resize:
        {
            // The second head is the first turned half round the grid's centre: (x, y) becomes (24
            // - x, 24 - y). The line's ends lie inside both heads, so no seam shows.
            juce::Path a, b;
            a.addTriangle(4.0f, 4.0f, 11.0f, 4.0f, 4.0f, 11.0f);
            b.addTriangle(20.0f, 20.0f, 13.0f, 20.0f, 20.0f, 13.0f);
            return { { a, false }, { b, false }, segment(6.5f, 6.5f, 17.5f, 17.5f) };
        }
        case Glyph::inputLevel:
            // The bars share a base line: in each, y and height add up to 20, as 14 + 6 and 6 + 14
            // do.
            return { box(3.5f, 14.0f, 3.0f, 6.0f, 0.8f), box(8.5f, 10.0f, 3.0f, 10.0f, 0.8f), box(13.5f, 6.0f, 3.0f, 14.0f, 0.8f),
                     arc(19.0f, 8.0f, 3.0f, -30.0f, 200.0f, 1.6f), segment(20.5f, 11.0f, 20.5f, 20.0f, 1.6f) };
        case Glyph::lockOpen: return padlock(true);
        case Glyph::lockClosed:
        case Glyph::lock: return padlock(false);
        case Glyph::folderStack:
            // Only the left and top edges of the rear folder are drawn, as the front one would
            // hide the rest.
            return { strokeOf(folderShape(5.0f, 7.0f, 16.5f, 13.0f)),
                     polyline({ { 2.5f, 16.5f }, { 2.5f, 5.0f }, { 7.5f, 5.0f }, { 9.0f, 6.5f } }, false, 1.8f) };
        case Glyph::neural:
        {
            Parts parts;
            // The loops below address these by position: 0 and 1 are the left column, 2 to 4 the
            // middle one, 5 the right. Reordering them would rewire the net. The result is 2 * 3 +
            // 3 = 9 links and 6 discs.
            const juce::Point<float> nodes[] = { { 4.5f, 7.0f },   { 4.5f, 17.0f },  { 12.0f, 4.5f },
                                                 { 12.0f, 12.0f }, { 12.0f, 19.5f }, { 19.5f, 12.0f } };
            for (int a : { 0, 1 })
                for (int b : { 2, 3, 4 })
                    parts.push_back(segment(nodes[a].x, nodes[a].y, nodes[b].x, nodes[b].y, 1.2f));
            for (int b : { 2, 3, 4 })
                parts.push_back(segment(nodes[b].x, nodes[b].y, nodes[5].x, nodes[5].y, 1.2f));
            for (auto n : nodes)
                parts.push_back(disc(n.x, n.y, 2.3f));
            return parts;
        }
        case Glyph::swapdeck:
        {
            // The lower arrow is the upper one turned half round (12, 12), and each shaft ends one
            // unit inside its head so that the two merge.
            juce::Path top, bottom;
            top.addTriangle(16.0f, 3.5f, 21.5f, 8.0f, 16.0f, 12.5f);
            bottom.addTriangle(8.0f, 11.5f, 2.5f, 16.0f, 8.0f, 20.5f);
            return { segment(4.0f, 8.0f, 17.0f, 8.0f, 2.2f), { top, false }, segment(20.0f, 16.0f, 7.0f, 16.0f, 2.2f), { bottom, false } };
        }
        case Glyph::gear: return gearShape();
        case Glyph::update:
        {
            juce::Path head;
            head.addTriangle(7.5f, 11.5f, 16.5f, 11.5f, 12.0f, 16.5f);
            return { ring(12.0f, 12.0f, 9.5f), segment(12.0f, 6.0f, 12.0f, 12.5f, 2.2f), { head, false } };
        }
        case Glyph::traceAmp: return ampHead(3.0f, 7.0f, 18.0f, 10.0f);
        case Glyph::traceAmpCab: return join(ampHead(4.0f, 2.5f, 16.0f, 7.0f), cabinet(4.0f, 10.5f, 16.0f, 11.0f));
        case Glyph::traceStomp: return stompBox(6.5f, 3.0f, 11.0f, 18.0f);
        case Glyph::traceStompAmp: return join(stompBox(2.0f, 9.0f, 7.0f, 11.5f), ampHead(11.0f, 9.5f, 11.0f, 7.0f));
        case Glyph::traceStompAmpCab:
            return join(stompBox(1.5f, 10.0f, 6.5f, 10.5f), join(ampHead(10.0f, 2.5f, 12.5f, 6.0f), cabinet(10.0f, 10.0f, 12.5f, 11.5f)));
        case Glyph::modeDefault: return { ring(12.0f, 12.0f, 8.0f), segment(12.0f, 12.0f, 12.0f, 6.0f, 2.4f), disc(12.0f, 12.0f, 2.0f) };
        case Glyph::modeAdvanced:
            // Each handle is centred on its track, so its x is the track's less half its width: 5
            // - 2.5 = 2.5. Only the heights differ.
            return { segment(5.0f, 4.0f, 5.0f, 20.0f, 1.6f),   segment(12.0f, 4.0f, 12.0f, 20.0f, 1.6f),
                     segment(19.0f, 4.0f, 19.0f, 20.0f, 1.6f), box(2.5f, 13.0f, 5.0f, 3.0f, 1.0f),
                     box(9.5f, 7.0f, 5.0f, 3.0f, 1.0f),        box(16.5f, 15.0f, 5.0f, 3.0f, 1.0f) };
        case Glyph::info:
            return { withHoles(ellipse(12.0f, 12.0f, 10.0f), { ellipse(12.0f, 7.3f, 1.5f), rounded(10.7f, 10.0f, 2.6f, 8.0f, 1.0f) }) };
        case Glyph::warning:
        {
            juce::Path triangle;
            triangle.addTriangle(12.0f, 2.5f, 22.5f, 21.0f, 1.5f, 21.0f);
            return { withHoles(triangle, { rounded(10.8f, 8.5f, 2.4f, 7.0f, 1.0f), ellipse(12.0f, 18.0f, 1.4f) }) };
        }
        case Glyph::checked:
        {
            juce::Path tick;
            tick.startNewSubPath(6.8f, 12.4f);
            tick.lineTo(10.4f, 16.0f);
            tick.lineTo(17.4f, 8.6f);
            // The tick has to become an area before it can be cut out; as a bare line it would be
            // filled as the triangle between its three points. withHoles is called without holes
            // for its even-odd flag, and the tick's outline added afterwards becomes the hole.
            GlyphPart cut = strokeOf(tick, 2.4f);
            GlyphPart badge = withHoles(ellipse(12.0f, 12.0f, 10.0f), {});
            badge.path.addPath(cut.path);
            return { badge };
        }
        case Glyph::downArrow:
        {
            juce::Path head;
            head.addTriangle(6.5f, 10.0f, 17.5f, 10.0f, 12.0f, 16.5f);
            return { segment(12.0f, 3.0f, 12.0f, 11.0f, 2.6f),
                     { head, false },
                     polyline({ { 4.0f, 17.0f }, { 4.0f, 20.5f }, { 20.0f, 20.5f }, { 20.0f, 17.0f } }) };
        }
        case Glyph::trashCan:
        {
            juce::Path bin;
            bin.startNewSubPath(6.0f, 7.5f);
            bin.lineTo(18.0f, 7.5f);
            bin.lineTo(17.0f, 21.0f);
            bin.lineTo(7.0f, 21.0f);
            bin.closeSubPath();
            // The handle reaches down to y = 5 and overlaps the lid's top at 4.5, so they join,
            // while the lid ends at 6.7 and leaves a gap above the bin at 7.5.
            return { withHoles(bin, { rounded(9.2f, 10.0f, 1.6f, 8.5f, 0.8f), rounded(13.2f, 10.0f, 1.6f, 8.5f, 0.8f) }),
                     box(4.0f, 4.5f, 16.0f, 2.2f, 1.0f), box(9.5f, 2.5f, 5.0f, 2.5f, 1.0f) };
        }
        case Glyph::heartFilled: return { { heartShape(), false } };
        case Glyph::heartEmpty: return { strokeOf(heartShape(), 2.0f) };
        case Glyph::home:
        {
            juce::Path house;
            house.startNewSubPath(12.0f, 2.5f);
            house.lineTo(22.0f, 11.0f);
            house.lineTo(19.0f, 11.0f);
            house.lineTo(19.0f, 21.0f);
            house.lineTo(5.0f, 21.0f);
            house.lineTo(5.0f, 11.0f);
            house.lineTo(2.0f, 11.0f);
            house.closeSubPath();
            // The door ends at 14 + 7 = 21, exactly on the house's lower edge. Any lower and the
            // part outside would be filled instead of cut.
            return { withHoles(house, { rounded(10.0f, 14.0f, 4.0f, 7.0f, 0.8f) }) };
        }
        case Glyph::stomps: return join(stompBox(2.0f, 4.0f, 9.0f, 16.0f), stompBox(13.0f, 4.0f, 9.0f, 16.0f));
        case Glyph::ampCab: return join(ampHead(3.0f, 2.0f, 18.0f, 7.0f), cabinet(3.0f, 10.0f, 18.0f, 12.0f));
        case Glyph::equaliser:
            return { segment(6.0f, 3.0f, 6.0f, 21.0f, 1.5f),   segment(12.0f, 3.0f, 12.0f, 21.0f, 1.5f),
                     segment(18.0f, 3.0f, 18.0f, 21.0f, 1.5f), box(3.0f, 13.0f, 6.0f, 3.5f, 1.2f),
                     box(9.0f, 6.0f, 6.0f, 3.5f, 1.2f),        box(15.0f, 10.0f, 6.0f, 3.5f, 1.2f) };
        case Glyph::effects:
            return { disc(5.0f, 12.0f, 2.6f), arc(5.0f, 12.0f, 7.0f, 50.0f, 130.0f), arc(5.0f, 12.0f, 11.5f, 55.0f, 125.0f),
                     arc(5.0f, 12.0f, 16.0f, 60.0f, 120.0f, 1.6f) };
        case Glyph::midi:
        {
            Parts parts{ ring(12.0f, 12.0f, 9.5f), box(10.5f, 18.0f, 3.0f, 2.5f, 0.6f) };
            for (int k = 0; k < 5; ++k)
            {
                // The five pins stand 45 degrees apart on the upper half circle of radius 5.5,
                // from -90 (left) over 0 (top) to 90 (right). For k = 1 the angle is -45, which
                // gives about (8.11, 8.11).
                const float a = (-90.0f + 45.0f * static_cast<float>(k)) * pi / 180.0f;
                parts.push_back(disc(12.0f + std::sin(a) * 5.5f, 12.0f - std::cos(a) * 5.5f, 1.3f));
            }
            return parts;
        }
    }
    // Reached only by a value outside the enumeration, which yields no shapes: nothing is painted,
    // and the SVG has no path elements.
    return {};
}

namespace
{
// The shorter side sets the scale, and the grid's centre (12, 12) is moved onto the box's centre
// after scaling. A 30 x 60 box at the origin gives a scale of 1.25 and an offset of (0, 15).
juce::AffineTransform fitting(juce::Rectangle<float> box)
{
    const float scale = std::min(box.getWidth(), box.getHeight()) / 24.0f;
    return juce::AffineTransform::scale(scale).translated(box.getCentreX() - 12.0f * scale, box.getCentreY() - 12.0f * scale);
}

// Rounds to hundredths and drops what the text does not need: 12.50 becomes 12.5 and 12.00 becomes
// 12. The loop stops once the point is gone, so 10.00 keeps the zero of its 10. A tiny negative
// such as -0.004 ends as -0, which is written as 0.
juce::String number(float v)
{
    const float rounded = std::round(v * 100.0f) / 100.0f;
    juce::String text(rounded, 2);
    while (text.containsChar('.') && (text.endsWithChar('0') || text.endsWithChar('.')))
        text = text.dropLastCharacters(1);
    return text == "-0" ? juce::String("0") : text;
}

/** The SVG path data of a path: moves, lines, quadratic and cubic curves, closes. */
juce::String pathData(const juce::Path& path)
{
    juce::String d;
    juce::Path::Iterator it(path);
    while (it.next())
    {
        // The iterator gives control points first and the end point last, the order SVG expects.
        // Capital letters mean absolute coordinates, and each letter also separates its numbers
        // from the ones before.
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: d << "M" << number(it.x1) << " " << number(it.y1); break;
            case juce::Path::Iterator::lineTo: d << "L" << number(it.x1) << " " << number(it.y1); break;
            case juce::Path::Iterator::quadraticTo:
                d << "Q" << number(it.x1) << " " << number(it.y1) << " " << number(it.x2) << " " << number(it.y2);
                break;
            case juce::Path::Iterator::cubicTo:
                d << "C" << number(it.x1) << " " << number(it.y1) << " " << number(it.x2) << " " << number(it.y2) << " " << number(it.x3)
                  << " " << number(it.y3);
                break;
            case juce::Path::Iterator::closePath: d << "Z"; break;
        }
    }
    return d;
}
} // namespace

juce::Path glyphPath(Glyph glyph, juce::Rectangle<float> box)
{
    juce::Path all;
    for (const auto& part : glyphParts(glyph))
        all.addPath(part.path);
    // One transform for the merged path keeps the parts in their places relative to one another.
    all.applyTransform(fitting(box));
    return all;
}

void fillGlyph(juce::Graphics& g, Glyph glyph, juce::Rectangle<float> box)
{
    for (auto part : glyphParts(glyph))
    {
        // The path does not know the part's evenOdd flag, so the winding rule is set on this copy
        // before the fill; without it the holes would depend on the directions of the sub-paths.
        // Parts are painted one by one, so a translucent colour builds up where they overlap.
        part.path.setUsingNonZeroWinding(!part.evenOdd);
        g.fillPath(part.path, fitting(box));
    }
}

juce::String glyphSvg(Glyph glyph, juce::Colour fill)
{
    // Six hex digits without the alpha, so 0xffdbdbdb is written as #DBDBDB and a translucent
    // colour comes out opaque.
    const juce::String colour = "#" + fill.toDisplayString(false);
    juce::String svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">\n";
    for (const auto& part : glyphParts(glyph))
        svg << "  <path fill=\"" << colour << "\"" << (part.evenOdd ? " fill-rule=\"evenodd\"" : "") << " d=\"" << pathData(part.path)
            << "\"/>\n";
    svg << "</svg>\n";
    return svg;
}

} // namespace Artwork
