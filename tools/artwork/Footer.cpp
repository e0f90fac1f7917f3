// The footer's film strips, in both themes: the knob, the view-selector and MIDI buttons (their
// first frame lit: the footer reads them with the inverted frame order), the mini tuner's face
// and the three-way routing switch.

#include "tools/artwork/Catalogue.h"
#include "tools/artwork/Controls.h"
#include "tools/artwork/Glyphs.h"

namespace Artwork
{
namespace
{
/** The design size every footer button shows at, whatever scale the footer gives its strip. */
constexpr int buttonDesignWidth = 62;
constexpr int buttonDesignHeight = 38;

// Paints the raised face, then the icon, then the bar. The theme sets the materials; lit changes
// the ink, lightens the top of the face and adds a glow behind icon and bar. Both states share one
// geometry, so nothing moves when the frames are switched.
void drawViewButton(Canvas& canvas, juce::Rectangle<float> r, const Theme& theme, Glyph glyph, bool lit)
{
    auto& g = canvas.graphics();
    const float h = r.getHeight();
    // The border of 7% of the height leaves room around the face for its shadow.
    const juce::Rectangle<float> face = r.reduced(h * 0.07f);
    const float corner = h * 0.16f;
    juce::Path body;
    body.addRoundedRectangle(face, corner);
    canvas.shadow(body, juce::Colours::black.withAlpha(theme.dark ? 0.8f : 0.35f), h * 0.05f, { 0.0f, h * 0.03f });
    const juce::Colour top = theme.dark ? juce::Colour(0xff2b2b2f) : juce::Colour(0xfffbfbfb);
    const juce::Colour bottom = theme.dark ? juce::Colour(0xff141416) : juce::Colour(0xffd9d8d8);
    g.setGradientFill(verticalGradient(face, lit ? top.brighter(0.08f) : top, bottom));
    g.fillPath(body);
    // The edge light fades out at half height, so only the upper rim catches it. The thinner dark
    // stroke that follows on the same path leaves a sliver of 0.004 h of the light on either side.
    g.setGradientFill(
        juce::ColourGradient(theme.edgeLight, 0.0f, face.getY(), theme.edgeLight.withAlpha(0.0f), 0.0f, face.getCentreY(), false));
    g.strokePath(body, juce::PathStrokeType(h * 0.02f));
    g.setColour(theme.dark ? juce::Colours::black : juce::Colour(0xffa9a8a8));
    g.strokePath(body, juce::PathStrokeType(h * 0.012f));

    const juce::Colour ink = lit ? theme.accent : (theme.dark ? Palette::grey : Palette::midGrey);
    const juce::Rectangle<float> iconBox =
        face.withSizeKeepingCentre(face.getHeight() * 0.62f, face.getHeight() * 0.62f).translated(0.0f, -h * 0.04f);
    // The icon's box is a square of 0.62 of the face's height, raised by 0.04 h to clear the bar:
    // it ends near 0.73 h, and the bar starts at 0.82 h.
    juce::Path icon = glyphPath(glyph, iconBox);
    if (lit)
        canvas.glow(icon, theme.accent.withAlpha(theme.dark ? 0.55f : 0.25f), h * 0.06f);
    g.setColour(ink);
    g.fillPath(icon);
    // A lit bar along the bottom edge marks the selected view.
    const juce::Rectangle<float> bar = face.withSizeKeepingCentre(face.getWidth() * 0.42f, h * 0.045f).withY(face.getBottom() - h * 0.11f);
    juce::Path barPath;
    barPath.addRoundedRectangle(bar, bar.getHeight() * 0.5f);
    if (lit)
        canvas.glow(barPath, theme.accent.withAlpha(0.7f), h * 0.05f);
    // The unlit bar is still drawn, at a quarter of the ink's opacity, as a hint of where the
    // light would be.
    g.setColour(lit ? theme.accent : ink.withAlpha(0.25f));
    g.fillPath(barPath);
}

// Uses the same border and corner as the view buttons so that they match in a row. Here lit
// changes only the ink and the needle's glow, not the face or the window.
void drawTunerFace(Canvas& canvas, juce::Rectangle<float> r, const Theme& theme, bool lit)
{
    auto& g = canvas.graphics();
    const float h = r.getHeight();
    const juce::Rectangle<float> face = r.reduced(h * 0.07f);
    juce::Path body;
    body.addRoundedRectangle(face, h * 0.16f);
    canvas.shadow(body, juce::Colours::black.withAlpha(theme.dark ? 0.8f : 0.35f), h * 0.05f, { 0.0f, h * 0.03f });
    g.setGradientFill(verticalGradient(face, theme.dark ? juce::Colour(0xff26262a) : juce::Colour(0xfff7f7f7),
                                       theme.dark ? juce::Colour(0xff101012) : juce::Colour(0xffd5d4d4)));
    g.fillPath(body);
    // The display window the note appears in while the tuner runs.
    const juce::Rectangle<float> screen = face.reduced(h * 0.09f);
    recessedWell(g, screen, h * 0.1f, theme.dark ? juce::Colour(0xff050506) : juce::Colour(0xffc7c6c6),
                 juce::Colours::black.withAlpha(0.6f), theme.edgeLight);
    const juce::Colour ink = lit ? theme.accent : (theme.dark ? Palette::grey : Palette::midGrey);
    // A needle over a scale: the tuner's sign.
    const juce::Point<float> pivot(screen.getCentreX(), screen.getBottom() - screen.getHeight() * 0.18f);
    // The pivot is 0.18 of the window's height above its bottom, so a radius of 0.62 leaves 0.2
    // free above the scale.
    const float radius = screen.getHeight() * 0.62f;
    for (int k = -4; k <= 4; ++k)
    {
        // Nine ticks 0.16 radians (about 9 degrees) apart, fanning out to about 37 degrees on both
        // sides of upright.
        const float a = static_cast<float>(k) * 0.16f;
        const juce::Point<float> outer(pivot.x + std::sin(a) * radius, pivot.y - std::cos(a) * radius);
        // The centre tick reaches further inwards, 28% of the radius against 16%, and is thicker
        // and opaque, to mark the in-tune point.
        const juce::Point<float> inner(pivot.x + std::sin(a) * radius * (k == 0 ? 0.72f : 0.84f),
                                       pivot.y - std::cos(a) * radius * (k == 0 ? 0.72f : 0.84f));
        g.setColour(ink.withAlpha(k == 0 ? 1.0f : 0.6f));
        g.drawLine(juce::Line<float>(inner, outer), h * (k == 0 ? 0.035f : 0.02f));
    }
    juce::Path needle;
    // The needle leans about 13 degrees to the right, which keeps the centre tick visible. Its
    // length of 0.82 of the radius stops just short of the side ticks, which begin at 0.84.
    needle.addLineSegment(juce::Line<float>(pivot, { pivot.x + radius * 0.18f, pivot.y - radius * 0.8f }), h * 0.03f);
    if (lit)
        canvas.glow(needle, theme.accent.withAlpha(0.6f), h * 0.05f);
    g.setColour(ink);
    g.fillPath(needle);
    // The hub is drawn over the needle's square end at the pivot.
    g.fillEllipse(juce::Rectangle<float>(h * 0.08f, h * 0.08f).withCentre(pivot));
}

// Position 0 puts the cap at the top, 1 in the middle and 2 at the bottom. The marks are drawn
// first, the cap over them.
void drawThreeWay(Canvas& canvas, juce::Rectangle<float> r, const Theme& theme, int position)
{
    auto& g = canvas.graphics();
    const float w = r.getWidth();
    const juce::Rectangle<float> slot = r.withSizeKeepingCentre(w * 0.34f, r.getHeight() * 0.84f);
    // The corner radius of 0.17 w is half the slot's width of 0.34 w, which makes its ends fully
    // round.
    recessedWell(g, slot, w * 0.17f, theme.dark ? juce::Colour(0xff050505) : juce::Colour(0xffb9b8b8), juce::Colours::black.withAlpha(0.7f),
                 theme.edgeLight);
    // Detent marks for the three positions.
    for (int k = 0; k < 3; ++k)
    {
        // The three heights are 0.18, 0.5 and 0.82 of the slot, symmetric about its middle.
        const float y = slot.getY() + slot.getHeight() * (0.18f + 0.32f * static_cast<float>(k));
        g.setColour((k == position ? theme.accent : theme.textDim).withAlpha(k == position ? 1.0f : 0.6f));
        g.fillRoundedRectangle(slot.getRight() + w * 0.08f, y - w * 0.025f, w * 0.16f, w * 0.05f, w * 0.025f);
        g.fillRoundedRectangle(slot.getX() - w * 0.24f, y - w * 0.025f, w * 0.16f, w * 0.05f, w * 0.025f);
    }
    // The same formula as for the marks; the two must change together or the cap won't line up
    // with its lit mark.
    const float y = slot.getY() + slot.getHeight() * (0.18f + 0.32f * static_cast<float>(position));
    const juce::Rectangle<float> cap = juce::Rectangle<float>(w * 0.56f, w * 0.4f).withCentre({ slot.getCentreX(), y });
    juce::Path capPath;
    capPath.addRoundedRectangle(cap, w * 0.1f);
    canvas.shadow(capPath, juce::Colours::black.withAlpha(0.7f), w * 0.06f, { 0.0f, w * 0.05f });
    g.setGradientFill(verticalGradient(cap, theme.dark ? juce::Colour(0xfff0f0f2) : juce::Colour(0xffffffff),
                                       theme.dark ? juce::Colour(0xff8d8e92) : juce::Colour(0xffb7b6b6)));
    g.fillPath(capPath);
    for (int k = -1; k <= 1; ++k)
    {
        g.setColour(juce::Colours::black.withAlpha(0.3f));
        g.drawLine(cap.getX() + cap.getWidth() * 0.2f, cap.getCentreY() + static_cast<float>(k) * cap.getHeight() * 0.22f,
                   cap.getRight() - cap.getWidth() * 0.2f, cap.getCentreY() + static_cast<float>(k) * cap.getHeight() * 0.22f, w * 0.02f);
    }
    // The accent bar goes over the middle grip line, half as long and more than twice as thick.
    g.setColour(theme.accent);
    g.fillRoundedRectangle(cap.withSizeKeepingCentre(cap.getWidth() * 0.3f, cap.getHeight() * 0.12f).translated(0.0f, 0.0f), w * 0.02f);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.strokePath(capPath, juce::PathStrokeType(w * 0.015f));
}

// Completes a strip's file name for the theme: "ButtonMidi" becomes "ButtonMidiDarkMode.png" or
// "ButtonMidiLightMode.png".
juce::String themed(const char* base, bool dark) { return juce::String(base) + (dark ? "DarkMode.png" : "LightMode.png"); }
} // namespace

// Registers eight strips per theme, sixteen in all. Each entry pairs a file name with a function
// that draws the strip when called.
void addFooterArtwork(Catalogue& catalogue)
{
    struct Button
    {
        const char* base;
        Glyph glyph;
        float scale; // the footer's transform of the strip
    };
    // The scale goes to pixelsFor together with the shared design size, so an entry here has to
    // agree with the scale the footer applies to that strip.
    const Button buttons[] = { { "ButtonStompsViewSelector", Glyph::stomps, 0.35f },
                               { "ButtonAmpCabViewSelector", Glyph::ampCab, 0.35f },
                               { "ButtonEqViewSelector", Glyph::equaliser, 0.4f },
                               { "ButtonFxViewSelector", Glyph::effects, 0.4f },
                               { "ButtonMidi", Glyph::midi, 0.4f } };
    for (bool dark : { true, false })
    {
        // With 111 frames the knob turns in steps of 1/110 of its range, and the last frame is
        // exactly full.
        catalogue.addPng(themed("KnobFooter", dark), [dark] {
            // The footer shows it at 0.33 and 0.26, the dual cabinet view at 0.2, so it is drawn
            // for the largest of them.
            return knobStrip(interfaceKnob(Theme::of(dark)), pixelsFor(46, 0.33f), 111);
        });
        for (const Button& b : buttons)
            catalogue.addPng(themed(b.base, dark), [b, dark] {
                // The outer function holds its own copy of b, so it doesn't depend on the local
                // table. The inner one may refer to that copy, since it is used while the strip is
                // being drawn.
                return filmStrip(
                    pixelsFor(buttonDesignWidth, b.scale), pixelsFor(buttonDesignHeight, b.scale), 2,
                    [&b, dark](Canvas& c, juce::Rectangle<float> r, int i) { drawViewButton(c, r, Theme::of(dark), b.glyph, i == 0); });
            });
        catalogue.addPng(themed("ButtonTuner", dark), [dark] {
            return filmStrip(pixelsFor(buttonDesignWidth, 0.4f), pixelsFor(buttonDesignHeight, 0.4f), 2,
                             [dark](Canvas& c, juce::Rectangle<float> r, int i) { drawTunerFace(c, r, Theme::of(dark), i == 0); });
        });
        catalogue.addPng(themed("ButtonThreeWayToggle", dark), [dark] {
            // Three frames, one per position: the frame index is passed straight on, so frame 0
            // shows the cap at the top.
            return filmStrip(pixelsFor(22, 0.35f), pixelsFor(44, 0.35f), 3,
                             [dark](Canvas& c, juce::Rectangle<float> r, int i) { drawThreeWay(c, r, Theme::of(dark), i); });
        });
    }
}

} // namespace Artwork
