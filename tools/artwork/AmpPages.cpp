// The amplifier-and-cabinet page in its three faces (the built-in amplifier, a captured amplifier
// with its own cabinet, a captured amplifier without one), in both themes, and the speaker
// picture the cabinet views put on it.

#include "tools/artwork/Catalogue.h"
#include "tools/artwork/Controls.h"
#include "tools/artwork/Devices.h"
#include "tools/artwork/Glyphs.h"
#include "tools/artwork/Strips.h"
#include "tools/artwork/Surfaces.h"

namespace Artwork
{
namespace
{
constexpr float density = 2.0f;
constexpr int pageWidth = 980, pageHeight = 637;

enum class AmpFace
{
    builtIn,
    capture,
    cabinetless
};

struct KnobPrint
{
    float x, y;
    const char* name;
};

void drawHead(Canvas& canvas, const Theme& theme, AmpFace face)
{
    auto& g = canvas.graphics();
    const juce::Rectangle<float> head(112.0f, 38.0f, 790.0f, 248.0f);
    tolexBox(canvas, head, 16.0f, theme);

    // The grille over the upper part, with the badge.
    const juce::Rectangle<float> grille(140.0f, 58.0f, 734.0f, 56.0f);
    grilleCloth(canvas, grille, 6.0f, theme.dark ? juce::Colour(0xff2a2725) : juce::Colour(0xffb9b2a6));
    const juce::Rectangle<float> badge =
        juce::Rectangle<float>(face == AmpFace::builtIn ? 150.0f : 220.0f, 30.0f).withCentre(grille.getCentre());
    metalPlate(canvas, badge, 4.0f, face == AmpFace::builtIn ? juce::Colour(0xffd8d9dc) : Palette::lilac.darker(0.1f));
    printCentred(g, face == AmpFace::builtIn ? "RIGVALE" : "RIGVALE NEURAL", badge.getCentre(), font(Face::bold, 14.0f, 0.32f),
                 juce::Colour(0xff17171a));

    // The control plate: brushed metal in the dark theme, a pale anodised one in the light.
    const juce::Rectangle<float> plate(140.0f, 128.0f, 734.0f, 140.0f);
    metalPlate(canvas, plate, 6.0f, theme.dark ? juce::Colour(0xff2b2c30) : juce::Colour(0xffe4e3e1));
    const juce::Colour ink = theme.dark ? juce::Colour(0xffe9e9ea) : juce::Colour(0xff1b1b1d);

    const KnobPrint knobs[] = { { 207, 190, "GAIN" },     { 287, 190, "BASS" },      { 368, 190, "MIDDLE" }, { 449, 190, "TREBLE" },
                                { 530, 190, "PRESENCE" }, { 612, 190, "RESONANCE" }, { 693, 190, "MASTER" }, { 774, 190, "LEVEL" } };
    const float knobRadius = static_cast<float>(stripFramePixels("KnobAmpGainV2.png")) * 0.46f * 0.5f;
    for (const auto& k : knobs)
    {
        // A printed scale round each knob: eleven ticks from 0 to 10.
        knobScale(g, { k.x, k.y }, knobRadius + 2.0f, 11, ink.withAlpha(0.55f));
        printCentred(g, k.name, { k.x, k.y + knobRadius + 10.0f }, font(Face::bold, 8.5f, 0.18f), ink);
    }
    // Separators between the preamplifier, the power stage and the output.
    for (float x : { 489.5f, 733.5f })
    {
        g.setColour(ink.withAlpha(0.18f));
        g.drawLine(x, 142.0f, x, 252.0f, 1.0f);
    }
    printCentred(g, "PREAMP", { 328.0f, 145.0f }, font(Face::regular, 6.5f, 0.5f), ink.withAlpha(0.6f));
    printCentred(g, "POWER AMP", { 611.0f, 145.0f }, font(Face::regular, 6.5f, 0.5f), ink.withAlpha(0.6f));

    // The pilot light and the input jack at the plate's left end.
    pilotLight(canvas, { 160.0f, 170.0f }, 7.0f);
    printCentred(g, "ON", { 160.0f, 186.0f }, font(Face::bold, 6.0f, 0.2f), ink.withAlpha(0.8f));
    jack(canvas, { 160.0f, 222.0f }, 8.0f);
    printCentred(g, "INPUT", { 160.0f, 240.0f }, font(Face::bold, 6.0f, 0.2f), ink.withAlpha(0.8f));

    if (face == AmpFace::builtIn)
    {
        const float small = static_cast<float>(stripFramePixels("KnobAmpBiasV2.png")) * 0.26f * 0.5f;
        for (const KnobPrint& k : { KnobPrint{ 841, 172, "BIAS" }, KnobPrint{ 841, 219, "SAG" } })
        {
            knobScale(g, { k.x, k.y }, small + 1.5f, 6, ink.withAlpha(0.5f));
            // Bias over its knob, sag under it: beside them the plate ends.
            const float labelY = k.y < 200.0f ? k.y - small - 10.0f : k.y + small + 10.0f;
            printCentred(g, k.name, { k.x, labelY }, font(Face::bold, 7.0f, 0.16f), ink);
        }
    }
    else
    {
        // The capture's mark where the power stage's trimmers sit on the built-in amplifier.
        const juce::Rectangle<float> mark(808.0f, 160.0f, 56.0f, 62.0f);
        g.setColour(theme.accent);
        fillGlyph(g, Glyph::neural, mark.reduced(10.0f).translated(0.0f, -6.0f));
        printCentred(g, "CAPTURE", { mark.getCentreX(), mark.getBottom() - 4.0f }, font(Face::bold, 6.5f, 0.3f), ink.withAlpha(0.8f));
    }
}

/** The display strip at the top of a capture face, under the trace name and the status button. */
void drawTraceBar(Canvas& canvas, const Theme& theme)
{
    auto& g = canvas.graphics();
    const juce::Rectangle<float> bar(308.0f, 3.0f, 364.0f, 25.0f);
    recessedWell(g, bar, 5.0f, theme.dark ? juce::Colour(0xff040405) : juce::Colour(0xffc9c8c8), juce::Colours::black.withAlpha(0.7f),
                 theme.edgeLight);
    recessedWell(g, juce::Rectangle<float>(300.0f, 18.0f).withCentre({ 490.0f, 15.0f }), 3.0f,
                 theme.dark ? juce::Colour(0xff0b0b0d) : juce::Colour(0xffdedddd), juce::Colours::black.withAlpha(0.4f),
                 theme.edgeLight.withAlpha(0.4f));
}

void drawCabinetMicrophoneSection(Canvas& canvas, const Theme& theme)
{
    auto& g = canvas.graphics();
    const juce::Colour ink = theme.text;
    // The cabinet's baffle: grille cloth across the lower page, the speaker cut-out round the
    // speaker picture, which the view draws over it.
    const juce::Rectangle<float> cab(34.0f, 300.0f, 912.0f, 337.0f);
    cabinetFront(canvas, cab, theme);
    speakerCutOut(canvas, { 275.0f, 590.0f }, 171.0f);
    metalBadge(canvas, { 112.0f, 340.0f }, "RIGVALE");

    // The cabinet controls.
    const juce::Rectangle<float> controls(530.0f, 398.0f, 148.0f, 236.0f);
    controlPanel(canvas, controls, theme);
    const float r = static_cast<float>(stripFramePixels("KnobCabV2.png")) * 0.36f * 0.5f;
    for (const KnobPrint& k : { KnobPrint{ 571, 451, "ANGLE" }, KnobPrint{ 637, 451, "DISTANCE" }, KnobPrint{ 571, 516, "LOW CUT" },
                                KnobPrint{ 637, 516, "HIGH CUT" }, KnobPrint{ 604, 580, "RESONANCE" } })
        printCentred(g, k.name, { k.x, k.y + r + 6.0f }, font(Face::bold, 6.5f, 0.12f), ink);

    // The microphone seen from above: the baffle's edge, and the range the microphone moves in
    // sideways (the speaker's width) and away (its distance).
    const juce::Rectangle<float> side(684.0f, 496.0f, 160.0f, 136.0f);
    controlPanel(canvas, side, theme);
    const juce::Rectangle<float> field(692.0f, 525.0f, 140.0f, 90.0f);
    recessedWell(g, field, 4.0f, theme.dark ? juce::Colour(0xff060607) : juce::Colour(0xffcdcccc), juce::Colours::black.withAlpha(0.6f),
                 theme.edgeLight);
    g.setColour(theme.textDim.withAlpha(0.5f));
    for (int k = 1; k < 4; ++k)
        g.drawLine(field.getX() + 4.0f, field.getY() + 18.0f * static_cast<float>(k) + 10.0f, field.getRight() - 4.0f,
                   field.getY() + 18.0f * static_cast<float>(k) + 10.0f, 0.5f);
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff9a9ca1), field.getX(), 0.0f, juce::Colour(0xff3c3e42), field.getRight(), 0.0f, false));
    g.fillRoundedRectangle(field.getX() + 6.0f, field.getY() + 4.0f, field.getWidth() - 12.0f, 5.0f, 2.0f);
    printCentred(g, "MIC POSITION", { side.getCentreX(), side.getY() + 14.0f }, font(Face::bold, 6.5f, 0.2f), ink);
}

void drawDualCabinetSection(Canvas& canvas, const Theme& theme)
{
    auto& g = canvas.graphics();
    // Two cabinet bays and the mixing strip between them.
    for (const auto& bay :
         { juce::Rectangle<float>(56.0f, 400.0f, 338.0f, 237.0f), juce::Rectangle<float>(585.0f, 400.0f, 338.0f, 237.0f) })
        cabinetFront(canvas, bay, theme);
    speakerCutOut(canvas, { 225.0f, 590.0f }, 130.0f);
    speakerCutOut(canvas, { 754.0f, 590.0f }, 130.0f);
    controlPanel(canvas, { 410.0f, 388.0f, 160.0f, 249.0f }, theme);
    // The choosers' row and the balance.
    controlPanel(canvas, { 8.0f, 340.0f, 964.0f, 48.0f }, theme);
    for (float x : { 225.0f, 754.0f })
        for (float y : { 364.0f, 389.0f })
            recessedWell(g, juce::Rectangle<float>(236.0f, 20.0f).withCentre({ x, y }), 4.0f, theme.well,
                         juce::Colours::black.withAlpha(0.5f), theme.edgeLight);
    // The level columns at both sides.
    for (float x : { 24.0f, 956.0f })
    {
        controlPanel(canvas, { x - 22.0f, 404.0f, 44.0f, 233.0f }, theme);
        recessedWell(g, juce::Rectangle<float>(6.0f, 170.0f).withCentre({ x, 520.0f }), 3.0f,
                     theme.dark ? juce::Colour(0xff040404) : juce::Colour(0xffb9b8b8), juce::Colours::black.withAlpha(0.7f),
                     theme.edgeLight);
    }
    for (const auto& [x, name] : { std::pair<float, const char*>{ 225.0f, "CAB A" }, std::pair<float, const char*>{ 754.0f, "CAB B" } })
        metalBadge(canvas, { x, 436.0f }, name);
}

juce::Image drawAmpPage(bool dark, AmpFace face)
{
    const Theme& theme = Theme::of(dark);
    Canvas canvas(static_cast<int>(pageWidth * density), static_cast<int>(pageHeight * density), density, true);
    pageBackground(canvas, theme);
    if (face == AmpFace::cabinetless)
        drawDualCabinetSection(canvas, theme);
    else
        drawCabinetMicrophoneSection(canvas, theme);
    drawHead(canvas, theme, face);
    if (face != AmpFace::builtIn)
        drawTraceBar(canvas, theme);
    return canvas.getImage();
}
} // namespace

void addAmplifierPages(Catalogue& catalogue)
{
    struct Page
    {
        const char* suffix;
        AmpFace face;
    };
    for (bool dark : { true, false })
        for (const Page& page :
             { Page{ "", AmpFace::builtIn }, Page{ "NeuralMimeon", AmpFace::capture }, Page{ "NeuralMimeon2", AmpFace::cabinetless } })
            catalogue.addPng(juce::String("Amp&CabView") + (dark ? "DarkMode" : "LightMode") + page.suffix + ".png",
                             [dark, page] { return drawAmpPage(dark, page.face); });

    // The speaker: its basket spans the whole picture (332 design units at the first cabinet
    // view's 0.37), its cone and surround 0.845 of it (250 units at the dual view's 0.33).
    catalogue.addPng("CabSpeakerFull.png", [] {
        const int size = pixelsFor(332, 0.37f);
        Canvas canvas(size, size, 1.0f);
        drawSpeaker(canvas, canvas.designBounds());
        return canvas.getImage();
    });
}

} // namespace Artwork
