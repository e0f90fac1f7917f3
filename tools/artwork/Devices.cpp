/*
 * Paints the pictures of a rocking pedal, a microphone from two angles, a speaker and a spinner as
 * vector shapes. The drawing functions are independent of each other and take their sizes from the
 * rectangle they are given, so one picture can be made at different resolutions. Within a picture
 * the order of the calls is the depth: shadows go down before the shape that casts them, and later
 * fills cover earlier ones. The small helpers at the top supply centred circles, the metal shading
 * and the clipped dot pattern. What carries over from call to call is the state of the graphics
 * context, so a changed clip or transform is saved first and restored afterwards.
 */
#include "tools/artwork/Devices.h"

#include <cmath>

namespace Artwork
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Turns a centre and a radius into the bounding square that the ellipse calls take.
juce::Rectangle<float> circle(juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
}

// Runs the gradient left to right when horizontal is true, which gives upright bands of light as
// on a standing cylinder, and top to bottom otherwise.
juce::ColourGradient metal(juce::Rectangle<float> area, bool horizontal)
{
    juce::ColourGradient gradient(juce::Colour(0xff5d6065), area.getX(), area.getY(), juce::Colour(0xff3a3c40),
                                  horizontal ? area.getRight() : area.getX(), horizontal ? area.getY() : area.getBottom(), false);
    // The stops are proportions of the way along: dark at 0, the bright highlight at 0.35, mid
    // grey at 0.55 and dark again at 1. On a body 100 wide the highlight lies 35 from the left,
    // off centre, which makes the surface look round.
    gradient.addColour(0.35, juce::Colour(0xffeeeff1));
    gradient.addColour(0.55, juce::Colour(0xff9c9fa4));
    return gradient;
}

/** A fine mesh of dots over a shape (microphone grilles). */
void mesh(juce::Graphics& g, const juce::Path& shape, float pitch, juce::Colour dots)
{
    // The dots are laid over the whole bounding box; the clip below cuts them to the shape. The
    // pitch must be above zero, since it is also the step of both loops.
    const auto area = shape.getBounds();
    g.saveState();
    g.reduceClipRegion(shape);
    g.setColour(dots);
    // The first dot sits half a pitch inside the edge. A dot is 0.44 of the pitch across, so with
    // a pitch of 10 the dots are 4.4 wide with gaps of 5.6.
    for (float y = area.getY() + pitch * 0.5f; y < area.getBottom(); y += pitch)
        for (float x = area.getX() + pitch * 0.5f; x < area.getRight(); x += pitch)
            g.fillEllipse(x - pitch * 0.22f, y - pitch * 0.22f, pitch * 0.44f, pitch * 0.44f);
    // Lifts the clip again, so that the caller can stroke an outline whose outer half lies outside
    // the shape.
    g.restoreState();
}
} // namespace

// Maps the position to a tilt from -1 (heel down) over 0 (level) to 1 (toe down) and derives the
// plate's outline, its shadow and its shading from that one number. The position isn't clamped
// here, so it has to arrive within 0..1.
void drawTreadle(Canvas& canvas, juce::Rectangle<float> r, float position, bool wah)
{
    auto& g = canvas.graphics();
    const float w = r.getWidth(), h = r.getHeight();
    // Rocking shortens the treadle seen from above and moves the end that rises towards the eye:
    // heel down (0) raises the toe, toe down (1) raises the heel.
    const float tilt = (position - 0.5f) * 2.0f;
    // The absolute value shortens the plate equally both ways: 0.9 of the height when level, 0.865
    // at either end of the travel.
    const float length = h * (0.9f - 0.035f * std::abs(tilt));
    // The raised end is drawn wider. Heel down (tilt -1) gives a toe of 0.91 w and a heel of 0.81
    // w; toe down swaps the two.
    const float toeWidth = w * (0.86f - 0.05f * tilt);
    const float heelWidth = w * (0.86f + 0.05f * tilt);
    // Centres the plate, then shifts it against the tilt. With a height of 100 and the heel down,
    // the length is 86.5 and the top lies at 6.75 + 1.2 = 7.95; with the toe down it is at 5.55.
    const float top = r.getY() + (h - length) * 0.5f - tilt * h * 0.012f;
    const float cx = r.getCentreX();

    // The outline runs clockwise from just right of the top left corner. Each curve takes the
    // sharp corner as its control point, which rounds the corners although the sides slant,
    // something a plain rounded rectangle can't do.
    juce::Path plate;
    const float corner = w * 0.12f;
    plate.startNewSubPath(cx - toeWidth * 0.5f + corner, top);
    plate.lineTo(cx + toeWidth * 0.5f - corner, top);
    plate.quadraticTo(cx + toeWidth * 0.5f, top, cx + toeWidth * 0.5f, top + corner);
    plate.lineTo(cx + heelWidth * 0.5f, top + length - corner);
    plate.quadraticTo(cx + heelWidth * 0.5f, top + length, cx + heelWidth * 0.5f - corner, top + length);
    plate.lineTo(cx - heelWidth * 0.5f + corner, top + length);
    plate.quadraticTo(cx - heelWidth * 0.5f, top + length, cx - heelWidth * 0.5f, top + length - corner);
    plate.lineTo(cx - toeWidth * 0.5f, top + corner);
    plate.quadraticTo(cx - toeWidth * 0.5f, top, cx - toeWidth * 0.5f + corner, top);
    plate.closeSubPath();
    // The shadow's offset grows from 0.03 w when level to 0.05 w at full tilt, as if the plate
    // stood higher off the floor.
    canvas.shadow(plate, juce::Colours::black.withAlpha(0.85f), w * 0.05f, { 0.0f, w * (0.03f + 0.02f * std::abs(tilt)) });

    // Cast metal under the rubber: lit on the end that rises.
    juce::ColourGradient castShade(juce::Colour(0xff4a4b50).brighter(0.25f * std::max(0.0f, -tilt)), cx, top,
                                   juce::Colour(0xff2a2b2e).brighter(0.25f * std::max(0.0f, tilt)), cx, top + length, false);
    g.setGradientFill(castShade);
    g.fillPath(plate);
    g.setColour(juce::Colours::white.withAlpha(0.35f));
    g.strokePath(plate, juce::PathStrokeType(w * 0.012f));

    // The rubber tread with its ribs.
    const juce::Rectangle<float> rubber(cx - std::min(toeWidth, heelWidth) * 0.4f, top + length * 0.08f,
                                        std::min(toeWidth, heelWidth) * 0.8f, length * 0.8f);
    // The rubber takes 0.8 of the narrower end, so it stays inside the tapering plate at any tilt:
    // 0.688 w when level, 0.648 w at full tilt.
    juce::Path tread;
    tread.addRoundedRectangle(rubber, w * 0.06f);
    // Clamping the tilt at zero lets only the raised end brighten. Heel down lightens the toe by
    // 0.15 and leaves the heel as it is; a level treadle gets neither.
    g.setGradientFill(verticalGradient(rubber, juce::Colour(0xff1d1d1f).brighter(0.15f * std::max(0.0f, -tilt)),
                                       juce::Colour(0xff101011).brighter(0.15f * std::max(0.0f, tilt))));
    g.fillPath(tread);
    const int ribs = 22;
    for (int k = 0; k < ribs; ++k)
    {
        // Adding 0.5 centres each rib in its own twenty-second of the rubber, which leaves half a
        // space at both ends.
        const float y = rubber.getY() + rubber.getHeight() * (static_cast<float>(k) + 0.5f) / static_cast<float>(ribs);
        g.setColour(juce::Colours::black.withAlpha(0.7f));
        g.fillRect(rubber.getX() + w * 0.04f, y - h * 0.005f, rubber.getWidth() - w * 0.08f, h * 0.007f);
        g.setColour(juce::Colours::white.withAlpha(0.07f));
        // The light strip starts exactly where the dark one ends, at y + 0.002 h, so the pair
        // reads as one groove with a lit lower edge.
        g.fillRect(rubber.getX() + w * 0.04f, y + h * 0.002f, rubber.getWidth() - w * 0.08f, h * 0.003f);
    }
    // A brushed plate with the name at the toe.
    const juce::Rectangle<float> badge(cx - rubber.getWidth() * 0.32f, rubber.getY() + rubber.getHeight() * 0.04f,
                                       rubber.getWidth() * 0.64f, h * 0.045f);
    g.setGradientFill(metal(badge, true));
    g.fillRoundedRectangle(badge, h * 0.01f);
    printIn(g, wah ? "WAH" : "VOLUME", badge, font(Face::bold, badge.getHeight() * 0.62f, 0.25f), juce::Colour(0xff1a1a1c),
            juce::Justification::centred);
    // The axle's ends at the sides.
    for (float side : { -1.0f, 1.0f })
    {
        // Measured from the wider end so that the axle shows beside the plate. At full tilt its
        // centre is 0.46 w from the middle and its rim 0.495 w, just within the rectangle.
        const juce::Point<float> axle(cx + side * (std::max(toeWidth, heelWidth) * 0.5f + w * 0.005f), top + length * 0.62f);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xffe0e0e0), axle.x - w * 0.02f, axle.y - w * 0.02f, juce::Colour(0xff404040),
                                               axle.x + w * 0.03f, axle.y + w * 0.03f, true));
        g.fillEllipse(circle(axle, w * 0.035f));
    }
}

// Lays the microphone out upright, then lets a transform about the rectangle's centre turn it.
// Positive degrees turn it clockwise, as rotations do in JUCE's downward y axis.
void drawMicrophoneSide(Canvas& canvas, juce::Rectangle<float> r, float degrees)
{
    auto& g = canvas.graphics();
    const float w = r.getWidth(), h = r.getHeight();
    const juce::Point<float> c = r.getCentre();
    const auto turn = juce::AffineTransform::rotation(degrees * pi / 180.0f, c.x, c.y);
    // Pointing up: the grille at the top, the body and the cable connector below.
    const float bodyWidth = w * 0.3f, length = h * 0.66f;
    // The body begins 0.9 of its width below the top of the head, which is 1.05 body widths high,
    // so the two overlap and no gap shows. In a 100 by 100 rectangle the head spans 17 to 48.5 and
    // the body 44 to 83.
    const juce::Rectangle<float> body(c.x - bodyWidth * 0.5f, c.y - length * 0.5f + bodyWidth * 0.9f, bodyWidth, length - bodyWidth * 0.9f);
    const juce::Rectangle<float> head(c.x - bodyWidth * 0.62f, c.y - length * 0.5f, bodyWidth * 1.24f, bodyWidth * 1.05f);
    juce::Path shape;
    shape.addRoundedRectangle(body, bodyWidth * 0.2f);
    shape.addRoundedRectangle(head, bodyWidth * 0.45f);
    canvas.shadow(shape, juce::Colours::black.withAlpha(0.7f), w * 0.05f, { w * 0.02f, w * 0.03f });
    g.saveState();
    // Applies to what is drawn until the state is restored, so the parts below can keep their
    // upright coordinates and still turn together.
    g.addTransform(turn);
    juce::Path bodyPath;
    bodyPath.addRoundedRectangle(body, bodyWidth * 0.2f);
    g.setGradientFill(metal(body, true));
    g.fillPath(bodyPath);
    g.setColour(juce::Colour(0xff26272a));
    // A dark band near the cable end, from 20% to 4% of the body's height above its bottom.
    g.fillRect(body.withHeight(body.getHeight() * 0.16f).withY(body.getBottom() - body.getHeight() * 0.2f));
    juce::Path headPath;
    // The head is filled after the body, to hide the body's upper end where they overlap.
    headPath.addRoundedRectangle(head, bodyWidth * 0.45f);
    g.setGradientFill(metal(head, true));
    g.fillPath(headPath);
    mesh(g, headPath, bodyWidth * 0.14f, juce::Colour(0xff2b2c30).withAlpha(0.75f));
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(headPath, juce::PathStrokeType(w * 0.012f));
    g.strokePath(bodyPath, juce::PathStrokeType(w * 0.012f));
    // The pick-up direction, in the interface's accent.
    g.setColour(Palette::lilac.withAlpha(0.9f));
    // Drawn under the same transform, so the arrow follows the tilt. Before turning, it runs from
    // just above the head to just below the top of the rectangle.
    g.drawArrow(juce::Line<float>(c.x, head.getY() - h * 0.02f, c.x, r.getY() + h * 0.02f), w * 0.025f, w * 0.09f, h * 0.05f);
    g.restoreState();
}

// Draws the aiming ring, then the body, then the head over the body's near end. The kind picks
// sizes, outline and grille; the angle affects only how much of the body shows.
void drawMicrophoneFront(Canvas& canvas, juce::Rectangle<float> r, MicrophoneKind kind, float degrees)
{
    auto& g = canvas.graphics();
    const float s = std::min(r.getWidth(), r.getHeight());
    const juce::Point<float> c = r.getCentre();
    // The sine is the share of the body's length visible from the front: 0 on axis, 0.5 at 30
    // degrees, 1 at 90. Angles outside 0..90 are clamped, so a negative one looks the same as on
    // axis.
    const float turn = std::sin(juce::jlimit(0.0f, 90.0f, degrees) * pi / 180.0f);

    float headRadius = s * 0.15f;
    float bodyWidth = s * 0.16f;
    switch (kind)
    {
        case MicrophoneKind::largeCondenser:
            headRadius = s * 0.2f;
            bodyWidth = s * 0.22f;
            break;
        case MicrophoneKind::ribbon:
            headRadius = s * 0.17f;
            bodyWidth = s * 0.2f;
            break;
        case MicrophoneKind::broadcast:
            headRadius = s * 0.17f;
            bodyWidth = s * 0.18f;
            break;
        case MicrophoneKind::pencil:
            headRadius = s * 0.1f;
            bodyWidth = s * 0.1f;
            break;
        case MicrophoneKind::kick:
            headRadius = s * 0.22f;
            bodyWidth = s * 0.15f;
            break;
        // Keeps the sizes set before the switch. With no default label, a compiler can warn when a
        // new kind has no case.
        case MicrophoneKind::dynamic: break;
    }

    // A target ring round the aimed-at point, so the pointer reads on any speaker.
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    // The wide dark ring lies under the thin lilac one and shows 0.016 s on both sides of it,
    // which keeps the ring legible on light and dark backgrounds.
    g.drawEllipse(circle(c, s * 0.44f), s * 0.05f);
    g.setColour(Palette::lilac.withAlpha(0.85f));
    g.drawEllipse(circle(c, s * 0.44f), s * 0.018f);

    // The body, seen more and more from the side as the microphone turns off axis: it runs down
    // to the right from behind the head.
    const float bodyLength = s * 0.42f * turn;
    // Below about 1.4 degrees the visible length is under 0.01 s, and the body is left out, shadow
    // and outline included.
    if (bodyLength > s * 0.01f)
    {
        juce::Path body;
        // Built at the origin, starting from the head's centre. Adding the head's radius makes
        // bodyLength the part that sticks out beyond a round head.
        body.addRoundedRectangle(-bodyWidth * 0.5f, 0.0f, bodyWidth, headRadius + bodyLength, bodyWidth * 0.3f);
        // The rotation must come before the move, because it turns about the origin. Minus 45
        // degrees swings a body pointing down towards the lower right.
        const auto place = juce::AffineTransform::rotation(-pi * 0.25f).translated(c);
        body.applyTransform(place);
        canvas.shadow(body, juce::Colours::black.withAlpha(0.6f), s * 0.03f, { s * 0.01f, s * 0.02f });
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xffd8d9dc), c.x - bodyWidth, c.y, juce::Colour(0xff3b3d41), c.x + bodyWidth,
                                               c.y + bodyWidth, false));
        g.fillPath(body);
        g.setColour(juce::Colours::black.withAlpha(0.5f));
        g.strokePath(body, juce::PathStrokeType(s * 0.01f));
    }

    // Kinds without a branch of their own (dynamic, large condenser, pencil) get a plain circle
    // and differ by radius alone.
    juce::Path head;
    if (kind == MicrophoneKind::ribbon)
        head.addRoundedRectangle(juce::Rectangle<float>(headRadius * 1.5f, headRadius * 2.1f).withCentre(c), headRadius * 0.3f);
    else if (kind == MicrophoneKind::broadcast)
        head.addRoundedRectangle(juce::Rectangle<float>(headRadius * 2.0f, headRadius * 1.5f).withCentre(c), headRadius * 0.6f);
    else if (kind == MicrophoneKind::kick)
        head.addEllipse(juce::Rectangle<float>(headRadius * 2.0f, headRadius * 2.3f).withCentre(c));
    else
        head.addEllipse(circle(c, headRadius));
    canvas.shadow(head, juce::Colours::black.withAlpha(0.7f), s * 0.03f, { s * 0.01f, s * 0.02f });
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff2f2f4), c.x - headRadius * 0.4f, c.y - headRadius * 0.5f,
                                           juce::Colour(0xff4e5055), c.x + headRadius, c.y + headRadius, true));
    g.fillPath(head);
    if (kind == MicrophoneKind::broadcast || kind == MicrophoneKind::ribbon)
    {
        // Slotted grilles.
        const auto area = head.getBounds().reduced(headRadius * 0.2f);
        // The area is inset by 0.2 of the head's radius, which keeps the slots inside the rounded
        // outline without a clip.
        g.setColour(juce::Colour(0xff222327));
        for (int k = 0; k < 6; ++k)
        {
            const float y = area.getY() + area.getHeight() * (static_cast<float>(k) + 0.5f) / 6.0f;
            g.fillRoundedRectangle(area.getX(), y - s * 0.008f, area.getWidth(), s * 0.016f, s * 0.008f);
        }
    }
    else
        mesh(g, head, headRadius * 0.22f, juce::Colour(0xff222327).withAlpha(0.7f));
    // The outline comes last and covers the cut edges of the mesh dots.
    g.setColour(juce::Colours::black.withAlpha(0.65f));
    g.strokePath(head, juce::PathStrokeType(s * 0.012f));
}

void drawSpeaker(Canvas& canvas, juce::Rectangle<float> r)
{
    auto& g = canvas.graphics();
    const float d = std::min(r.getWidth(), r.getHeight());
    const juce::Point<float> c = r.getCentre();
    // The radii are shares of the shorter side. The surround's 0.4225 is half of the 0.845
    // promised in the header, so change both together.
    const float frameR = d * 0.5f, surroundR = d * 0.4225f, coneR = d * 0.385f, capR = d * 0.105f;

    // The stamped steel basket with its mounting holes.
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff3c3d41), c.x, c.y - frameR, juce::Colour(0xff111214), c.x, c.y + frameR, false));
    g.fillEllipse(circle(c, frameR * 0.995f));
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    g.drawEllipse(circle(c, frameR * 0.985f), d * 0.003f);
    for (int k = 0; k < 8; ++k)
    {
        // The angle is clockwise from straight up. Half a step (22.5 degrees) is added so that no
        // hole falls at the very top.
        const float a = pi * 2.0f * static_cast<float>(k) / 8.0f + pi / 8.0f;
        const juce::Point<float> hole(c.x + std::sin(a) * frameR * 0.92f, c.y - std::cos(a) * frameR * 0.92f);
        g.setColour(juce::Colour(0xff050505));
        g.fillEllipse(circle(hole, d * 0.017f));
        g.setColour(juce::Colours::white.withAlpha(0.2f));
        g.drawEllipse(circle(hole, d * 0.017f), d * 0.002f);
    }
    // The gasket.
    g.setColour(juce::Colour(0xff1a1a1b));
    // A full disc; the surround painted over it leaves only a thin rim. It ends at 0.4394 d, just
    // short of the holes, whose inner edges are at 0.443 d.
    g.fillEllipse(circle(c, surroundR * 1.04f));

    // The rubber surround: a half roll, lit on its upper half.
    juce::ColourGradient roll(juce::Colour(0xff3e3e40), c.x, c.y - surroundR, juce::Colour(0xff0d0d0e), c.x, c.y + surroundR, false);
    g.setGradientFill(roll);
    g.fillEllipse(circle(c, surroundR));
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.drawEllipse(circle(c, (surroundR + coneR) * 0.5f), d * 0.012f);

    // The paper cone: darker towards its centre, with fine concentric ribs.
    juce::ColourGradient paper(juce::Colour(0xff2e2b28), c.x, c.y, juce::Colour(0xff4a4540), c.x, c.y - coneR, true);
    paper.addColour(0.6, juce::Colour(0xff3b3733));
    g.setGradientFill(paper);
    g.fillEllipse(circle(c, coneR));
    for (int k = 1; k < 14; ++k)
    {
        // Thirteen ribs split the cone into 14 equal steps of 0.02 d; k = 7 lies at 0.245 d.
        // Starting at 1 and stopping at 13 keeps them off the cap's and the cone's own edges.
        const float rr = capR + (coneR - capR) * static_cast<float>(k) / 14.0f;
        g.setColour((k % 2 == 0 ? juce::Colours::black : juce::Colours::white).withAlpha(0.05f));
        g.drawEllipse(circle(c, rr), d * 0.004f);
    }
    // Light falling from above over the cone's slope.
    g.setGradientFill(
        juce::ColourGradient(juce::Colours::white.withAlpha(0.1f), c.x, c.y - coneR, juce::Colours::transparentWhite, c.x, c.y, false));
    // Beyond its end point a gradient keeps its last colour, here transparent, so filling the
    // whole cone leaves the lower half unchanged.
    g.fillEllipse(circle(c, coneR));

    // The dust cap: a felt dome.
    juce::Path cap;
    cap.addEllipse(circle(c, capR));
    canvas.shadow(cap, juce::Colours::black.withAlpha(0.6f), d * 0.015f, { 0.0f, d * 0.01f });
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4d4945), c.x - capR * 0.4f, c.y - capR * 0.5f, juce::Colour(0xff141312),
                                           c.x + capR * 0.6f, c.y + capR, true));
    g.fillPath(cap);
    printCentred(g, "RIGVALE", { c.x, c.y + coneR * 0.62f }, font(Face::bold, d * 0.028f, 0.35f), juce::Colours::white.withAlpha(0.22f));
}

// Lights a ring of 12 dots by how far each one trails the leading angle. The number of frames must
// be above zero and needn't equal the number of dots.
void drawSpinner(Canvas& canvas, juce::Rectangle<float> r, int frame, int frames)
{
    auto& g = canvas.graphics();
    const float s = std::min(r.getWidth(), r.getHeight());
    const juce::Point<float> c = r.getCentre();
    // The strip is played from its last frame to its first: frame i shows step (n - 1 - i), so the
    // light runs clockwise.
    const int step = frames - 1 - frame;
    const int dots = 12;
    for (int k = 0; k < dots; ++k)
    {
        const float a = 2.0f * pi * static_cast<float>(k) / static_cast<float>(dots);
        const float lead = 2.0f * pi * static_cast<float>(step) / static_cast<float>(frames);
        // The angle by which this dot trails the lead, wrapped into one turn. At step 3 of 12 the
        // lead is at 90 degrees: dot 3 has strength 1, dot 0 trails by 90 degrees and gets 0.75 ^
        // 2.5 = 0.49, and dot 4, just ahead, wraps to 330 degrees and almost 0.
        float behind = lead - a;
        while (behind < 0.0f)
            behind += 2.0f * pi;
        const float strength = std::pow(1.0f - behind / (2.0f * pi), 2.5f);
        const juce::Point<float> p(c.x + std::sin(a) * s * 0.36f, c.y - std::cos(a) * s * 0.36f);
        // Even the weakest dot keeps an alpha of 0.15 and a radius of 0.05 s, so the full ring
        // stays visible.
        g.setColour(Palette::lilac.withAlpha(0.15f + 0.85f * strength));
        g.fillEllipse(circle(p, s * (0.05f + 0.035f * strength)));
    }
}

} // namespace Artwork
