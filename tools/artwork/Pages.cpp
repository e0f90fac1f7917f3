// The editor's window background and logo in both themes, the post equaliser's page (switched
// on and off), the tuner's page, and the sidebar's default pack pictures.

#include "tools/artwork/Catalogue.h"
#include "tools/artwork/Controls.h"
#include "tools/artwork/Glyphs.h"
#include "tools/artwork/Strips.h"
#include "tools/artwork/Surfaces.h"

#include <cmath>

namespace Artwork
{
namespace
{
// Image pixels per design unit. Sizes are multiplied by it when a canvas is made, while the
// drawing code keeps to design units: the 1200 x 843 window becomes 2400 x 1686 pixels.
constexpr float density = 2.0f;

/** The emblem: a ring round a wave, the product's mark. */
void emblem(juce::Graphics& g, juce::Rectangle<float> box, juce::Colour ink, float weight)
{
    const juce::Point<float> c = box.getCentre();
    // Half of the stroke lies outside the circle, so the radius gives up the full weight to keep
    // the ring within the box with a little to spare.
    const float r = std::min(box.getWidth(), box.getHeight()) * 0.5f - weight;
    g.setColour(ink);
    g.drawEllipse(box.withSizeKeepingCentre(r * 2.0f, r * 2.0f), weight);
    juce::Path wave;
    for (int i = 0; i <= 48; ++i)
    {
        const float t = static_cast<float>(i) / 48.0f;
        const float x = c.x - r * 0.72f + t * r * 1.44f;
        // The second sine is an envelope that is 0 at both ends and 1 in the middle, so the single
        // wave fades in and out on the centre line. At t = 0.25 it stands 0.38 * 0.707 = 0.27 r
        // above the centre; subtracting makes positive values go up.
        const float y = c.y - std::sin(t * juce::MathConstants<float>::twoPi) * r * 0.38f * std::sin(t * juce::MathConstants<float>::pi);
        if (i == 0)
            wave.startNewSubPath(x, y);
        else
            wave.lineTo(x, y);
    }
    g.strokePath(wave, juce::PathStrokeType(weight, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Both themes share one layout, and only colours depend on the flag. Later shapes paint over
// earlier ones, so the order runs from the page's ground to the panels and then to the wells and
// lines on them.
juce::Image editorBackground(bool dark)
{
    const Theme& theme = Theme::of(dark);
    Canvas canvas(static_cast<int>(1200 * density), static_cast<int>(843 * density), density, true);
    auto& g = canvas.graphics();
    pageBackground(canvas, theme);
    const juce::Colour outline = dark ? juce::Colours::black : juce::Colour(0xffb3b2b2);

    // The header: the product's name by the resize button and logo, the preset information strip.
    printIn(g, "RIGVALE", { 36.0f, 22.0f, 120.0f, 20.0f }, font(Face::bold, 17.0f, 0.22f), theme.text, juce::Justification::centredLeft);
    printIn(g, "SOLA  PROFILER", { 37.0f, 43.0f, 120.0f, 12.0f }, font(Face::regular, 7.5f, 0.42f), theme.accent,
            juce::Justification::centredLeft);
    controlPanel(canvas, { 185.0f, 22.0f, 1008.0f, 62.0f }, theme, 7.0f);
    // Five dividers make six columns, at x = 354, 523, 692, 861 and 1030. Each is a dark line with
    // a light one a unit to its right, which reads as an engraved groove; the footer and the
    // equaliser page use the same pair.
    for (int k = 1; k < 6; ++k)
    {
        const float x = 185.0f + 169.0f * static_cast<float>(k);
        g.setColour(theme.edgeDark.withAlpha(0.6f));
        g.drawLine(x, 30.0f, x, 76.0f, 1.0f);
        g.setColour(theme.edgeLight.withAlpha(0.5f));
        g.drawLine(x + 1.0f, 30.0f, x + 1.0f, 76.0f, 1.0f);
    }

    // The sidebar: the pack picture's frame, the search field's well, the pages below.
    controlPanel(canvas, { 0.0f, 85.0f, 182.0f, 758.0f }, theme, 6.0f);
    recessedWell(g, juce::Rectangle<float>(171.0f, 148.0f).withCentre({ 92.0f, 166.0f }), 6.0f, theme.well,
                 juce::Colours::black.withAlpha(0.6f), theme.edgeLight);
    // The corner of 13 is half the height of 26, which gives the field fully round ends.
    recessedWell(g, { 6.0f, 249.0f, 170.0f, 26.0f }, 13.0f, dark ? juce::Colour(0xff0b0b0c) : juce::Colour(0xfff9f9f9),
                 juce::Colours::black.withAlpha(0.5f), theme.edgeLight);

    // The main area: the views draw their own pages; the window gives them a frame and a shadow.
    juce::Path main;
    main.addRectangle(202.0f, 96.0f, 980.0f, 637.0f);
    // The shadow goes down before the black area, which then covers whatever falls inside it and
    // leaves only the rim visible.
    canvas.shadow(main, juce::Colours::black.withAlpha(0.8f), 6.0f, { 0.0f, 2.0f });
    g.setColour(juce::Colours::black);
    g.fillPath(main);
    g.setColour(outline);
    // One unit larger than the black area on each side, so that the line frames it without
    // covering its edge.
    g.drawRect(juce::Rectangle<float>(201.0f, 95.0f, 982.0f, 639.0f), 1.0f);

    // The footer: ten columns with their captions below, the level meters at both ends.
    const juce::Rectangle<float> footer(200.0f, 739.0f, 987.0f, 104.0f);
    // The panel is made taller than the footer: 739 + 112 = 851 lies below the window's 843, so
    // its lower edge and round corners fall outside the picture.
    controlPanel(canvas, footer.withHeight(112.0f), theme, 7.0f);
    for (int c = 0; c <= 10; ++c)
    {
        // The dividers are 89 units apart, counted from 243.5. The first and last positions are
        // skipped, which leaves nine, from x = 332.5 to 1044.5, and keeps the ends free for the
        // meters.
        const float x = footer.getX() + 89.0f * static_cast<float>(c) + 43.5f;
        if (c == 0 || c == 10)
            continue;
        g.setColour(theme.edgeDark.withAlpha(0.7f));
        g.drawLine(x, footer.getY() + 10.0f, x, footer.getBottom() - 8.0f, 1.0f);
        g.setColour(theme.edgeLight.withAlpha(0.5f));
        g.drawLine(x + 1.0f, footer.getY() + 10.0f, x + 1.0f, footer.getBottom() - 8.0f, 1.0f);
    }
    g.setColour(theme.edgeDark.withAlpha(0.5f));
    g.drawLine(footer.getX() + 8.0f, footer.getY() + 74.0f, footer.getRight() - 8.0f, footer.getY() + 74.0f, 1.0f);
    // Each offset is the middle of a meter, 22 units from its end of the footer: 987 - 965 = 22. A
    // changed footer width needs a changed second offset.
    for (float x : { 22.0f, 965.0f })
        recessedWell(g, juce::Rectangle<float>(16.0f, 84.0f).withCentre({ footer.getX() + x, footer.getY() + 52.0f }), 3.0f,
                     juce::Colour(0xff040404), juce::Colours::black, theme.edgeLight);
    return canvas.getImage();
}

juce::Image logo(bool dark)
{
    // Size and density are doubled together, so the logo is still laid out on 12 units but has 48
    // pixels each way, finer than the pages.
    Canvas canvas(static_cast<int>(12 * density * 2), static_cast<int>(12 * density * 2), density * 2);
    emblem(canvas.graphics(), canvas.designBounds(), Theme::of(dark).accent, 1.2f);
    return canvas.getImage();
}

// A text with a point whose meaning depends on the loop that reads it: the text's own position for
// the section names, the knob's centre for the knob names. Only the pointer is kept, so the text
// must outlive the entry, as the literals here do.
struct Print
{
    float x, y;
    const char* text;
};

// The two states differ only in colours and in the word below the title. All positions are the
// same, so nothing moves when one picture replaces the other.
juce::Image postEqualiser(bool on)
{
    const Theme& theme = Theme::darkTheme();
    Canvas canvas(static_cast<int>(980 * density), static_cast<int>(637 * density), density, true);
    auto& g = canvas.graphics();
    pageBackground(canvas, theme);
    const juce::Colour lit = on ? Palette::lilac : Palette::grey.withAlpha(0.6f);
    const juce::Colour ink = on ? Palette::white : Palette::grey;

    // The controls sit in the middle half of the page, which is all a compact page shows.
    const juce::Rectangle<float> panel(150.0f, 172.0f, 760.0f, 300.0f);
    controlPanel(canvas, panel, theme, 10.0f);
    g.setColour(lit);
    g.drawLine(panel.getX() + 16.0f, panel.getY() + 1.5f, panel.getRight() - 16.0f, panel.getY() + 1.5f, 1.4f);
    printCentred(g, "POST EQUALIZER", { 490.0f, 120.0f }, font(Face::bold, 18.0f, 0.35f), ink);
    printCentred(g, on ? "ACTIVE" : "BYPASSED", { 490.0f, 140.0f }, font(Face::bold, 8.0f, 0.5f), on ? Palette::green : Palette::grey);

    // Section names over the upper row, knob names under every knob.
    const float r = static_cast<float>(stripFramePixels("KnobEqV2.png")) * 0.55f * 0.5f;
    for (const Print& p : { Print{ 216, 188, "FILTERS" }, Print{ 318, 188, "LOW SHELF" }, Print{ 528, 188, "PEAKS" },
                            Print{ 744, 188, "HIGH SHELF" }, Print{ 851, 188, "OUTPUT" } })
        printCentred(g, p.text, { p.x, p.y }, font(Face::bold, 8.0f, 0.3f), lit);
    // The dividers fall between the knob columns; the first, 267, is exactly midway between 216
    // and 318.
    for (float x : { 267.0f, 373.0f, 695.0f, 797.0f })
    {
        g.setColour(theme.edgeDark);
        g.drawLine(x, 200.0f, x, 450.0f, 1.0f);
        g.setColour(theme.edgeLight.withAlpha(0.6f));
        g.drawLine(x + 1.0f, 200.0f, x + 1.0f, 450.0f, 1.0f);
    }
    // Knob centres in two rows, y = 260 and y = 368. The columns at 216, 318, 528, 744 and 851 are
    // shared with the section names above, so a column has to be moved in both lists.
    const Print names[] = { { 216, 260, "HIGH PASS" }, { 216, 368, "LOW PASS" }, { 318, 260, "FREQ" }, { 318, 368, "GAIN" },
                            { 423, 260, "FREQ" },      { 528, 260, "GAIN" },     { 640, 260, "Q" },    { 423, 368, "FREQ" },
                            { 528, 368, "GAIN" },      { 640, 368, "Q" },        { 744, 260, "FREQ" }, { 744, 368, "GAIN" },
                            { 851, 260, "LEVEL" } };
    for (const Print& p : names)
    {
        // The scale is drawn just outside the knob's radius and the name 10 units below its edge,
        // both measured from the same centre.
        knobScale(g, { p.x, p.y }, r + 1.0f, 11, ink.withAlpha(0.35f));
        printCentred(g, p.text, { p.x, p.y + r + 10.0f }, font(Face::bold, 7.5f, 0.15f), ink);
    }
    // The numbers of the two peak bands. Each box is 16 high and centred on its row, 252 + 8 = 260
    // and 360 + 8 = 368, in the space between the divider and the first knob.
    printIn(g, "1", { 382.0f, 252.0f, 12.0f, 16.0f }, font(Face::bold, 10.0f), lit, juce::Justification::centred);
    printIn(g, "2", { 382.0f, 360.0f, 12.0f, 16.0f }, font(Face::bold, 10.0f), lit, juce::Justification::centred);
    printCentred(g, "EQ", { 851.0f, 368.0f + 24.0f }, font(Face::bold, 7.5f, 0.15f), ink);
    printCentred(g, "RIGVALE", { 490.0f, 520.0f }, font(Face::bold, 9.0f, 0.6f), theme.textDim.withAlpha(0.5f));
    return canvas.getImage();
}

juce::Image tunerPage()
{
    const Theme& theme = Theme::darkTheme();
    Canvas canvas(static_cast<int>(980 * density), static_cast<int>(637 * density), density, true);
    auto& g = canvas.graphics();
    pageBackground(canvas, theme);
    const juce::Rectangle<float> panel(80.0f, 176.0f, 820.0f, 294.0f);
    controlPanel(canvas, panel, theme, 10.0f);
    printCentred(g, "TUNER", { 490.0f, 126.0f }, font(Face::bold, 18.0f, 0.4f), Palette::white);
    printCentred(g, "CHROMATIC", { 490.0f, 146.0f }, font(Face::bold, 8.0f, 0.5f), Palette::grey);

    // The meter's scale: cents from -50 to +50 over its 562 units, the in-tune zone in green.
    const float left = 490.0f - 281.0f, width = 562.0f;
    recessedWell(g, juce::Rectangle<float>(width + 16.0f, 44.0f).withCentre({ 490.0f, 271.0f }), 8.0f, juce::Colour(0xff040405),
                 juce::Colours::black, theme.edgeLight);
    // Twenty steps of 5 cents, 28.1 units each, with k = 10 as the centre. Each fifth mark is a
    // major one, so the numbers read -50, -25, 0, +25 and +50.
    for (int k = 0; k <= 20; ++k)
    {
        const float x = left + width * static_cast<float>(k) / 20.0f;
        const bool major = k % 5 == 0;
        g.setColour((k == 10 ? Palette::green : Palette::grey).withAlpha(major ? 0.9f : 0.5f));
        // Long and short marks both end at y = 245, just above the well, whose top is at 249, so
        // only their upper ends differ.
        g.drawLine(x, major ? 234.0f : 239.0f, x, 245.0f, major ? 1.4f : 0.9f);
        if (major)
        {
            const int cents = (k - 10) * 5;
            // Only the plus sign has to be added: negative numbers bring their own sign, and zero
            // stays without one.
            printCentred(g, cents > 0 ? "+" + juce::String(cents) : juce::String(cents), { x, 222.0f }, font(Face::bold, 8.0f, 0.05f),
                         k == 10 ? Palette::green : Palette::grey);
        }
    }
    g.setColour(Palette::green.withAlpha(0.18f));
    // 8 percent of the width stands for 8 of the 100 cents, so the zone covers 4 cents to either
    // side of the centre. It is translucent and goes on after the well, which would otherwise hide
    // it.
    g.fillRect(juce::Rectangle<float>(width * 0.08f, 40.0f).withCentre({ 490.0f, 271.0f }));
    printIn(g, "FLAT", { left - 2.0f, 292.0f, 60.0f, 12.0f }, font(Face::bold, 7.0f, 0.3f), Palette::grey,
            juce::Justification::centredLeft);
    // Mirrors FLAT: its box ends 2 units past the scale's right end, at 773, just as the other
    // starts 2 units before the left one, at 207.
    printIn(g, "SHARP", { left + width - 58.0f, 292.0f, 60.0f, 12.0f }, font(Face::bold, 7.0f, 0.3f), Palette::grey,
            juce::Justification::centredRight);

    // The note display, the mute button, the reference frequency and the sensitivity.
    recessedWell(g, juce::Rectangle<float>(110.0f, 96.0f).withCentre({ 490.0f, 355.0f }), 10.0f, juce::Colour(0xff040405),
                 juce::Colours::black, theme.edgeLight);
    recessedWell(g, juce::Rectangle<float>(40.0f, 40.0f).withCentre({ 230.0f, 356.0f }), 8.0f, juce::Colour(0xff0a0a0b),
                 juce::Colours::black, theme.edgeLight);
    printCentred(g, "MUTE", { 230.0f, 392.0f }, font(Face::bold, 8.0f, 0.3f), Palette::silverGrey);
    recessedWell(g, juce::Rectangle<float>(120.0f, 62.0f).withCentre({ 748.0f, 356.0f }), 8.0f, juce::Colour(0xff040405),
                 juce::Colours::black, theme.edgeLight);
    printIn(g, "Hz", { 778.0f, 348.0f, 24.0f, 16.0f }, font(Face::bold, 9.0f), Palette::grey, juce::Justification::centredLeft);
    printCentred(g, "REFERENCE", { 748.0f, 400.0f }, font(Face::bold, 8.0f, 0.3f), Palette::silverGrey);
    // Derived from the strip's frame size, as on the equaliser page but at a factor of 0.3, so the
    // caption keeps its distance of 10 below a knob centred at (859, 318).
    const float knobRadius = static_cast<float>(stripFramePixels("KnobTuner.png")) * 0.3f * 0.5f;
    printCentred(g, "SENSITIVITY", { 859.0f - 0.0f, 318.0f + knobRadius + 10.0f }, font(Face::bold, 7.0f, 0.2f), Palette::silverGrey);
    return canvas.getImage();
}

/** The sidebar's pictures: a pack without its own picture, and a captured amplifier. */
juce::Image packPicture(bool capture)
{
    Canvas canvas(static_cast<int>(165 * density), static_cast<int>(142 * density), density, true);
    auto& g = canvas.graphics();
    const auto area = canvas.designBounds();
    // The final true makes the gradient radial: its centre lies 40 units below the top and its
    // radius equals the picture's height, so the light sits behind the amplifier and fades towards
    // the corners.
    juce::ColourGradient backdrop(juce::Colour(0xff2a2230), area.getCentreX(), area.getY() + 40.0f, juce::Colour(0xff060507),
                                  area.getCentreX(), area.getBottom() + 40.0f, true);
    g.setGradientFill(backdrop);
    g.fillRect(area);
    // An amplifier head in silhouette, lit from behind.
    const juce::Rectangle<float> head(28.0f, 44.0f, 109.0f, 52.0f);
    juce::Path outline;
    outline.addRoundedRectangle(head, 6.0f);
    // Painted before the head is filled, so the body covers the glow within its outline and only
    // the halo around it remains.
    canvas.glow(outline, Palette::lilac.withAlpha(0.45f), 14.0f);
    g.setGradientFill(verticalGradient(head, juce::Colour(0xff2c2b2d), juce::Colour(0xff0d0d0e)));
    g.fillPath(outline);
    g.setColour(juce::Colour(0xff3c3a37));
    // A strip of 20 units inset by 7 from the top and sides. It ends at y = 71, clear of the knobs
    // centred at y = 84.
    g.fillRoundedRectangle(head.reduced(7.0f).withHeight(20.0f), 3.0f);
    g.setColour(juce::Colour(0xffd8d9dc));
    for (int k = 0; k < 6; ++k)
        g.fillEllipse(juce::Rectangle<float>(6.0f, 6.0f)
                          .withCentre({ head.getX() + 20.0f + 14.0f * static_cast<float>(k), head.getBottom() - 12.0f }));
    if (capture)
    {
        // fillGlyph paints in the current colour, so the colour has to be set first. The 30 unit
        // box scales the glyph by 1.25 and is centred near the head's upper right corner, so the
        // badge overlaps its edge.
        g.setColour(Palette::lilac);
        fillGlyph(g, Glyph::neural, juce::Rectangle<float>(30.0f, 30.0f).withCentre({ head.getRight() - 4.0f, head.getY() + 2.0f }));
    }
    // The longer caption gets the smaller type, 10 instead of 13.
    printCentred(g, capture ? "NEURAL CAPTURE" : "RIGVALE", { area.getCentreX(), 114.0f }, font(Face::bold, capture ? 10.0f : 13.0f, 0.3f),
                 Palette::white);
    printCentred(g, capture ? "AMP TRACE" : "FACTORY PACK", { area.getCentreX(), 128.0f }, font(Face::regular, 6.5f, 0.45f),
                 Palette::lilac);
    return canvas.getImage();
}
} // namespace

// Pairs each output name with a function that draws its picture, where the flag selects the theme
// or state. The name's extension matches the format of the add call, so a change of format touches
// both; the dark background is a JPEG while the light one is a PNG.
void addPages(Catalogue& catalogue)
{
    catalogue.addJpeg("BackgroundDarkMode.jpg", [] { return editorBackground(true); });
    catalogue.addPng("BackgroundLightMode.png", [] { return editorBackground(false); });
    catalogue.addPng("SolaLogoDarkMode.png", [] { return logo(true); });
    catalogue.addPng("SolaLogoLightMode.png", [] { return logo(false); });
    catalogue.addPng("PostEqViewOn.png", [] { return postEqualiser(true); });
    catalogue.addPng("PostEqViewOff.png", [] { return postEqualiser(false); });
    catalogue.addPng("TunerView.png", [] { return tunerPage(); });
    catalogue.addJpeg("DefaultPack.jpg", [] { return packPicture(false); });
    catalogue.addPng("MimeonAmpImage.png", [] { return packPicture(true); });
}

} // namespace Artwork
