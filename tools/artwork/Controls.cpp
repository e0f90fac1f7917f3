/*
 * Paints knobs, footswitches, lamps, toggles, push switches and fader caps as vector shapes whose
 * sizes are fractions of the rectangle they are given, so one drawing serves every size. A knob's
 * appearance is plain data: the look functions fill a KnobLook and drawKnob reads it. For animated
 * controls knobStrip calls drawKnob once per frame through filmStrip, which stacks the frames into
 * one tall image. Painting runs from back to front, so the order of the calls decides what covers
 * what: shadow, body, then highlights and marks.
 */
#include "tools/artwork/Controls.h"

#include <cmath>
#include <cstring>

namespace Artwork
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Angle 0 points up and grows clockwise, because y runs downwards: a quarter turn gives a point to
// the right of the centre. JUCE's addCentredArc measures angles the same way, so pointer, ridges
// and value arc agree without conversion.
juce::Point<float> polar(juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle) };
}

juce::Rectangle<float> circle(juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
}

/** A radial gradient lit from the upper left. */
juce::ColourGradient litDisc(juce::Point<float> centre, float radius, juce::Colour light, juce::Colour dark)
{
    // The second point sets the gradient's reach: it lies about 1.79 radii from the light point.
    // The rim's farthest point is about 1.71 radii away from it, so the dark colour is almost
    // reached at the lower right and no flat dark area appears.
    return juce::ColourGradient(light, centre.x - radius * 0.45f, centre.y - radius * 0.55f, dark, centre.x + radius * 0.6f,
                                centre.y + radius * 0.9f, true);
}
} // namespace

// Sets the arc alone; the remaining fields keep the defaults of KnobLook.
KnobLook pedalKnob()
{
    KnobLook look;
    look.arcTrack = juce::Colour(0x66000000);
    look.arcValue = juce::Colour(0xfff4ecff);
    look.arcWidth = 0.035f;
    return look;
}

KnobLook ampKnob()
{
    KnobLook look;
    look.arcTrack = juce::Colour(0x55000000);
    look.arcValue = Palette::lilac;
    look.skirtTop = juce::Colour(0xff2a2727);
    look.skirtBottom = juce::Colour(0xff070606);
    look.skirtRadius = 0.385f;
    // With no knurls the ridge loop in drawKnob does not run, so its divisions by the knurl count
    // are not reached either.
    look.knurls = 0;
    look.capTop = juce::Colour(0xffe9e9ea);
    look.capBottom = juce::Colour(0xff77787b);
    look.capRadius = 0.25f;
    look.metalCap = true;
    look.pointer = juce::Colour(0xfffff6e0);
    // The pointer sits on the skirt, outside the cap: its rounded end adds half the width, 0.019,
    // so it begins at 0.251, just beyond the cap's 0.25.
    look.pointerFrom = 0.27f;
    look.pointerTo = 0.375f;
    look.pointerWidth = 0.038f;
    return look;
}

KnobLook interfaceKnob(const Theme& theme)
{
    KnobLook look;
    look.arcTrack = theme.dark ? juce::Colour(0xff2c2c2f) : juce::Colour(0xffbdbcbc);
    look.arcValue = theme.accent;
    look.arcWidth = 0.05f;
    look.arcRadius = 0.44f;
    look.skirtTop = theme.dark ? juce::Colour(0xff3b3b3f) : juce::Colour(0xffffffff);
    look.skirtBottom = theme.dark ? juce::Colour(0xff121213) : juce::Colour(0xffc4c3c3);
    look.skirtRadius = 0.345f;
    look.knurls = 0;
    look.capTop = theme.dark ? juce::Colour(0xff2b2b2e) : juce::Colour(0xfff7f7f7);
    look.capBottom = theme.dark ? juce::Colour(0xff19191b) : juce::Colour(0xffdcdbdb);
    look.capRadius = 0.3f;
    look.pointer = theme.dark ? Palette::white : juce::Colour(0xff222222);
    // Here the pointer lies on the cap instead, and its end point falls on the cap's rim at 0.3.
    // Change these together with capRadius.
    look.pointerFrom = 0.21f;
    look.pointerTo = 0.3f;
    look.pointerWidth = 0.045f;
    return look;
}

void drawKnob(Canvas& canvas, juce::Rectangle<float> r, const KnobLook& look, float v)
{
    auto& g = canvas.graphics();
    // The looks are fractions of the shorter side, which keeps the knob round and centred in any
    // rectangle. In 120 by 80, s is 80 and an arcRadius of 0.44 gives 35.2 units.
    const float s = std::min(r.getWidth(), r.getHeight());
    const juce::Point<float> c = r.getCentre();
    const float sweep = look.sweepDegrees * pi / 180.0f;
    // The look's sweep is counted to each side of the top, so the whole travel is twice that. A
    // value of 0 gives -sweep, 0.5 points straight up and 1 gives +sweep; values outside 0..1 stop
    // at the ends.
    const float angle = -sweep + 2.0f * sweep * juce::jlimit(0.0f, 1.0f, v);

    // Value arc: the dim track over the whole sweep, the lit part up to the value.
    const float arcR = look.arcRadius * s;
    const juce::PathStrokeType arcStroke(look.arcWidth * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path track;
    track.addCentredArc(c.x, c.y, arcR, arcR, 0.0f, -sweep, sweep, true);
    g.setColour(look.arcTrack);
    g.strokePath(track, arcStroke);
    // Rounded ends would show even a tiny arc as a dot as wide as the track, so nothing is lit
    // within 0.01 radians of the lowest position.
    if (angle > -sweep + 0.01f)
    {
        juce::Path value, stroked;
        value.addCentredArc(c.x, c.y, arcR, arcR, 0.0f, -sweep, angle, true);
        // The glow works on the shape a path encloses, so the open arc is first turned into the
        // outline of its stroke. The same outline is then filled, which makes glow and lit arc
        // match exactly.
        arcStroke.createStrokedPath(stroked, value);
        if (look.arcGlow)
            canvas.glow(stroked, look.arcValue.withAlpha(0.55f), look.arcWidth * s * 1.6f);
        g.setColour(look.arcValue);
        g.fillPath(stroked);
    }

    // Body: a shadow under the skirt, the skirt, its ridges (which turn with the knob), the cap.
    const float skirtR = look.skirtRadius * s;
    juce::Path skirt;
    skirt.addEllipse(circle(c, skirtR));
    canvas.shadow(skirt, juce::Colours::black.withAlpha(0.7f), s * 0.045f, { 0.0f, s * 0.03f });
    g.setGradientFill(verticalGradient(circle(c, skirtR), look.skirtTop, look.skirtBottom));
    g.fillPath(skirt);
    for (int k = 0; k < look.knurls; ++k)
    {
        const float a = angle + 2.0f * pi * static_cast<float>(k) / static_cast<float>(look.knurls);
        // Ridges facing the light (from above) are brighter.
        const float light = 0.5f + 0.5f * std::cos(a);
        // The cosine is 1 at the top and -1 at the bottom, so the opacity runs from 0.21 down to
        // 0.05. It is taken from the ridge's present direction, hence the light stays above while
        // the ridges turn.
        g.setColour(juce::Colours::white.withAlpha(0.05f + 0.16f * light));
        g.drawLine(juce::Line<float>(polar(c, skirtR * 0.86f, a), polar(c, skirtR * 0.99f, a)), s * 0.012f);
        g.setColour(juce::Colours::black.withAlpha(0.45f));
        // Half a ridge spacing further on, a dark line forms the groove. With 20 knurls the ridges
        // are 18 degrees apart and each groove lies 9 degrees after its ridge.
        const float b = a + pi / static_cast<float>(look.knurls);
        g.drawLine(juce::Line<float>(polar(c, skirtR * 0.86f, b), polar(c, skirtR * 0.99f, b)), s * 0.012f);
    }
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    g.drawEllipse(circle(c, skirtR), s * 0.008f);

    const float capR = look.capRadius * s;
    juce::Path cap;
    cap.addEllipse(circle(c, capR));
    canvas.shadow(cap, juce::Colours::black.withAlpha(0.45f), s * 0.02f, { 0.0f, s * 0.012f });
    g.setGradientFill(verticalGradient(circle(c, capR), look.capTop, look.capBottom));
    g.fillPath(cap);
    if (look.metalCap)
    {
        // Concentric machining rings on a metal insert.
        for (int k = 1; k < 9; ++k)
        {
            // Dividing by 9 while k stops at 8 keeps the outermost ring at 8/9 of the radius,
            // clear of the cap's outline.
            const float rr = capR * static_cast<float>(k) / 9.0f;
            g.setColour((k % 2 == 0 ? juce::Colours::white : juce::Colours::black).withAlpha(0.06f));
            g.drawEllipse(circle(c, rr), s * 0.006f);
        }
    }
    // A round highlight centred towards the upper left. Its two points differ only in y, by 0.8 of
    // the cap radius, and that is where it has faded out; filling the cap's path keeps it off the
    // skirt.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(look.metalCap ? 0.45f : 0.16f), c.x - capR * 0.35f,
                                           c.y - capR * 0.6f, juce::Colours::transparentWhite, c.x - capR * 0.35f, c.y + capR * 0.2f,
                                           true));
    g.fillPath(cap);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.drawEllipse(circle(c, capR), s * 0.006f);

    // Pointer, with a faint shadow to its lower side.
    const juce::Line<float> pointer(polar(c, look.pointerFrom * s, angle), polar(c, look.pointerTo * s, angle));
    // The dot sits at the pointer's outer end with pointerWidth as its radius, so pointerFrom has
    // no effect on it. This branch returns: a step added after the pointer would be missing from
    // knobs with a dot.
    if (look.pointerDot)
    {
        g.setColour(look.pointer);
        g.fillEllipse(circle(pointer.getEnd(), look.pointerWidth * s));
        return;
    }
    juce::Path line;
    line.startNewSubPath(pointer.getStart());
    line.lineTo(pointer.getEnd());
    juce::Path pointerPath;
    juce::PathStrokeType(look.pointerWidth * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(pointerPath, line);
    canvas.shadow(pointerPath, juce::Colours::black.withAlpha(0.5f), s * 0.012f, { 0.0f, s * 0.008f });
    g.setColour(look.pointer);
    g.fillPath(pointerPath);
}

// Frame i starts at row i * frameHeightPixels, so frames run from top to bottom. The canvases have
// density 1, which makes the design units handed to draw equal to the frame's pixels.
juce::Image filmStrip(int framePixels, int frameHeightPixels, int frames,
                      const std::function<void(Canvas&, juce::Rectangle<float>, int)>& draw)
{
    // Each frame is drawn on a canvas of its own and copied into the strip: the toolkit's clip
    // and edge tables then span one frame, not the whole strip.
    juce::Image strip(juce::Image::ARGB, framePixels, frameHeightPixels * frames, true, juce::SoftwareImageType());
    const juce::Image::BitmapData target(strip, juce::Image::BitmapData::writeOnly);
    for (int i = 0; i < frames; ++i)
    {
        Canvas canvas(framePixels, frameHeightPixels, 1.0f);
        draw(canvas, canvas.designBounds(), i);
        const juce::Image::BitmapData source(canvas.getImage(), juce::Image::BitmapData::readOnly);
        // Rows are copied one by one because the two images may pad their lines differently; only
        // the pixels themselves are copied, 256 bytes for 64 pixels of 4 bytes. The copy converts
        // nothing, so a frame must have the strip's pixel format.
        for (int y = 0; y < frameHeightPixels; ++y)
            std::memcpy(target.getLinePointer(i * frameHeightPixels + y), source.getLinePointer(y),
                        static_cast<size_t>(framePixels) * static_cast<size_t>(source.pixelStride));
    }
    return strip;
}

juce::Image knobStrip(const KnobLook& look, int framePixels, int frames)
{
    // Capturing the look by reference is enough, since filmStrip runs the function only before it
    // returns.
    return filmStrip(framePixels, framePixels, frames, [&look, frames](Canvas& canvas, juce::Rectangle<float> frame, int i) {
        // Dividing by frames - 1 puts the last frame at exactly 1: of 101 frames, number 50 shows
        // 0.5. A single frame shows 0, which avoids dividing by zero.
        drawKnob(canvas, frame, look, frames > 1 ? static_cast<float>(i) / static_cast<float>(frames - 1) : 0.0f);
    });
}

void drawFootswitch(Canvas& canvas, juce::Rectangle<float> r, bool pressed)
{
    auto& g = canvas.graphics();
    const float s = std::min(r.getWidth(), r.getHeight());
    const juce::Point<float> c = r.getCentre();

    // The hexagonal nut that holds the switch in the enclosure.
    juce::Path nut;
    // The start angle of 30 degrees turns the hexagon so that flat sides lie at the top and bottom
    // and corners point left and right.
    nut.addPolygon(c, 6, s * 0.46f, pi / 6.0f);
    canvas.shadow(nut, juce::Colours::black.withAlpha(0.7f), s * 0.05f, { 0.0f, s * 0.035f });
    g.setGradientFill(litDisc(c, s * 0.46f, juce::Colour(0xfff4f4f4), juce::Colour(0xff505256)));
    g.fillPath(nut);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.strokePath(nut, juce::PathStrokeType(s * 0.01f));
    // Machined washer under the nut's bore.
    g.setGradientFill(verticalGradient(circle(c, s * 0.36f), juce::Colour(0xff8e9095), juce::Colour(0xffd8d9dc)));
    // The nut's flat sides are 0.46 * cos(30°), about 0.398 of s, from the centre, so a washer of
    // 0.36 leaves metal showing all round. Its gradient is darker at the top, the reverse of a
    // raised part, and reads as sunk.
    g.fillEllipse(circle(c, s * 0.36f));
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.drawEllipse(circle(c, s * 0.36f), s * 0.01f);

    // The plunger: a chrome dome, lower and darker when pressed.
    const float dome = s * (pressed ? 0.27f : 0.295f);
    const juce::Point<float> dc = c.translated(0.0f, pressed ? s * 0.01f : 0.0f);
    juce::Path plunger;
    plunger.addEllipse(circle(dc, dome));
    canvas.shadow(plunger, juce::Colours::black.withAlpha(pressed ? 0.35f : 0.75f), s * (pressed ? 0.015f : 0.04f),
                  { 0.0f, s * (pressed ? 0.008f : 0.03f) });
    g.setGradientFill(litDisc(dc, dome, juce::Colour(pressed ? 0xffd9dadd : 0xffffffff), juce::Colour(pressed ? 0xff3d3f43 : 0xff55585d)));
    g.fillPath(plunger);
    for (int k = 1; k <= 3; ++k)
    {
        g.setColour(juce::Colours::black.withAlpha(0.18f));
        // The rings fall at 0.47, 0.69 and 0.91 of the dome's radius. The thinner light ring, set
        // slightly lower, makes each look like a cut groove.
        g.drawEllipse(circle(dc, dome * (0.25f + 0.22f * static_cast<float>(k))), s * 0.012f);
        g.setColour(juce::Colours::white.withAlpha(0.25f));
        g.drawEllipse(circle(dc.translated(0.0f, s * 0.006f), dome * (0.25f + 0.22f * static_cast<float>(k))), s * 0.006f);
    }
    g.setColour(juce::Colours::white.withAlpha(pressed ? 0.35f : 0.7f));
    g.fillEllipse(circle(dc.translated(-dome * 0.32f, -dome * 0.38f), dome * 0.16f));
}

void drawLed(Canvas& canvas, juce::Rectangle<float> r, bool lit)
{
    auto& g = canvas.graphics();
    const float s = std::min(r.getWidth(), r.getHeight());
    const juce::Point<float> c = r.getCentre();
    // The bezel leaves 0.2 of s free on every side, which gives shadow and glow room inside the
    // frame.
    const float bezel = s * 0.3f, lens = s * 0.21f;
    juce::Path ring;
    ring.addEllipse(circle(c, bezel));
    canvas.shadow(ring, juce::Colours::black.withAlpha(0.6f), s * 0.04f, { 0.0f, s * 0.025f });
    g.setGradientFill(litDisc(c, bezel, juce::Colour(0xffeeeeee), juce::Colour(0xff3c3d40)));
    g.fillPath(ring);
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    g.fillEllipse(circle(c, lens * 1.12f));
    juce::Path lensPath;
    lensPath.addEllipse(circle(c, lens));
    if (lit)
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xffff9475), c.x, c.y - lens * 0.15f, ledRed, c.x + lens, c.y + lens, true));
        g.fillPath(lensPath);
        juce::Path halo;
        halo.addEllipse(circle(c, lens * 1.2f));
        // The glow is additive and comes after the lens and bezel, so it brightens them too; drawn
        // earlier, it would be covered by them.
        canvas.glow(halo, ledRed.withAlpha(0.9f), s * 0.12f);
    }
    else
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff7a1a15), c.x, c.y - lens * 0.3f, ledRedDark, c.x + lens, c.y + lens, true));
        g.fillPath(lensPath);
    }
    g.setColour(juce::Colours::white.withAlpha(lit ? 0.8f : 0.45f));
    g.fillEllipse(circle(c.translated(-lens * 0.35f, -lens * 0.4f), lens * 0.28f));
}

void drawBatToggle(Canvas& canvas, juce::Rectangle<float> r, bool horizontal, bool on)
{
    auto& g = canvas.graphics();
    const float s = std::min(r.getWidth(), r.getHeight());
    const juce::Point<float> c = r.getCentre();
    // The threaded bushing and its nut.
    juce::Path nut;
    nut.addPolygon(c, 6, s * 0.42f, 0.0f);
    canvas.shadow(nut, juce::Colours::black.withAlpha(0.65f), s * 0.06f, { 0.0f, s * 0.04f });
    g.setGradientFill(litDisc(c, s * 0.42f, juce::Colour(0xffededed), juce::Colour(0xff55575b)));
    g.fillPath(nut);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.strokePath(nut, juce::PathStrokeType(s * 0.015f));
    g.setGradientFill(litDisc(c, s * 0.27f, juce::Colour(0xffc9cacd), juce::Colour(0xff2e3033)));
    g.fillEllipse(circle(c, s * 0.27f));

    // The bat: a tapered lever from the bushing to a rounded tip.
    const float length = (horizontal ? r.getWidth() : r.getHeight()) * 0.42f;
    // On points right for a horizontal switch and up for a vertical one; up is negative y.
    const juce::Point<float> direction =
        horizontal ? juce::Point<float>(on ? 1.0f : -1.0f, 0.0f) : juce::Point<float>(0.0f, on ? -1.0f : 1.0f);
    // The direction turned by a quarter: (0, -1) becomes (1, 0). Offsets along it give the lever
    // its half width, 0.11 of s at the bushing and 0.15 at the tip.
    const juce::Point<float> normal(-direction.y, direction.x);
    const juce::Point<float> tip = c + direction * length;
    juce::Path bat;
    bat.startNewSubPath(c + normal * (s * 0.11f));
    bat.lineTo(tip + normal * (s * 0.15f));
    bat.lineTo(tip - normal * (s * 0.15f));
    bat.lineTo(c - normal * (s * 0.11f));
    bat.closeSubPath();
    // The radius equals the half width at the tip, so the straight sides meet the circle at its
    // widest and the end looks round.
    bat.addEllipse(circle(tip, s * 0.15f));
    canvas.shadow(bat, juce::Colours::black.withAlpha(0.7f), s * 0.05f, { s * 0.02f, s * 0.06f });
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffffffff), (c + normal * (s * 0.12f)).x, (c + normal * (s * 0.12f)).y,
                                           juce::Colour(0xff5f6266), (c - normal * (s * 0.14f)).x, (c - normal * (s * 0.14f)).y, false));
    g.fillPath(bat);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.strokePath(bat, juce::PathStrokeType(s * 0.012f));
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.fillEllipse(circle(tip + normal * (s * 0.05f) - direction * (s * 0.03f), s * 0.045f));
}

void drawPushSwitch(Canvas& canvas, juce::Rectangle<float> r, bool on, const juce::String& label)
{
    auto& g = canvas.graphics();
    // Margins, corners and blur all come from the height, so a wider switch keeps the same frame.
    // The two insets leave a key of 0.66 of the height: 33 units for a height of 50.
    const float h = r.getHeight();
    const juce::Rectangle<float> bezel = r.reduced(h * 0.08f);
    juce::Path frame;
    frame.addRoundedRectangle(bezel, h * 0.16f);
    canvas.shadow(frame, juce::Colours::black.withAlpha(0.7f), h * 0.07f, { 0.0f, h * 0.05f });
    g.setGradientFill(verticalGradient(bezel, juce::Colour(0xffb8b9bc), juce::Colour(0xff3c3e42)));
    g.fillPath(frame);
    const juce::Rectangle<float> key = bezel.reduced(h * 0.09f);
    juce::Path keyPath;
    keyPath.addRoundedRectangle(key, h * 0.1f);
    g.setGradientFill(verticalGradient(key, juce::Colour(on ? 0xff2c2c30 : 0xff333336), juce::Colour(on ? 0xff121214 : 0xff18181a)));
    g.fillPath(keyPath);
    const juce::Colour lamp = on ? Palette::green : juce::Colour(0xff5b5b5f);
    // The stripe covers 0.74 to 0.86 of the key's height, measured from its top. The label's box
    // ends at 0.68, so the two stay apart at any size; move one only with the other.
    const juce::Rectangle<float> stripe =
        key.withHeight(key.getHeight() * 0.12f).withY(key.getBottom() - key.getHeight() * 0.26f).reduced(key.getWidth() * 0.18f, 0.0f);
    juce::Path lampPath;
    lampPath.addRoundedRectangle(stripe, stripe.getHeight() * 0.5f);
    // Unlike in drawLed, the glow goes under the lamp, which then keeps its plain colour.
    if (on)
        canvas.glow(lampPath, Palette::green.withAlpha(0.8f), h * 0.08f);
    g.setColour(lamp);
    g.fillPath(lampPath);
    printIn(g, label, key.withTrimmedBottom(key.getHeight() * 0.32f), font(Face::bold, key.getHeight() * 0.34f, 0.08f),
            on ? juce::Colours::white : juce::Colour(0xff9a9a9e), juce::Justification::centred);
}

void drawFaderCap(Canvas& canvas, juce::Rectangle<float> r)
{
    auto& g = canvas.graphics();
    // The cap takes 88% of the width and 80% of the height; the margin holds its shadow.
    const juce::Rectangle<float> cap = r.reduced(r.getWidth() * 0.06f, r.getHeight() * 0.1f);
    juce::Path body;
    body.addRoundedRectangle(cap, cap.getHeight() * 0.18f);
    canvas.shadow(body, juce::Colours::black.withAlpha(0.75f), cap.getHeight() * 0.12f, { 0.0f, cap.getHeight() * 0.1f });
    g.setGradientFill(verticalGradient(cap, juce::Colour(0xff6a6b70), juce::Colour(0xff17181a)));
    g.fillPath(body);
    for (int k = 0; k < 4; ++k)
    {
        // Grooves at 0.2, 0.4, 0.6 and 0.8 of the height leave the middle free for the index line.
        // Each has a light edge 0.05 lower.
        const float y = cap.getY() + cap.getHeight() * (0.2f + 0.2f * static_cast<float>(k));
        g.setColour(juce::Colours::black.withAlpha(0.5f));
        g.drawLine(cap.getX() + cap.getWidth() * 0.12f, y, cap.getRight() - cap.getWidth() * 0.12f, y, cap.getHeight() * 0.05f);
        g.setColour(juce::Colours::white.withAlpha(0.14f));
        g.drawLine(cap.getX() + cap.getWidth() * 0.12f, y + cap.getHeight() * 0.05f, cap.getRight() - cap.getWidth() * 0.12f,
                   y + cap.getHeight() * 0.05f, cap.getHeight() * 0.03f);
    }
    g.setColour(juce::Colours::white);
    // The index line spans 0.45 to 0.55 of the height and must follow the grooves: the light edge
    // of the second one reaches 0.465 and is partly covered here.
    g.fillRect(juce::Rectangle<float>(cap.getWidth(), cap.getHeight() * 0.1f).withCentre(cap.getCentre()));
    // Drawn last so that the outline also runs over the index line's ends, which reach the cap's
    // sides.
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(body, juce::PathStrokeType(cap.getHeight() * 0.03f));
}

} // namespace Artwork
