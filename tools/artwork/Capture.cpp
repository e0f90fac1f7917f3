// The capture wizard's pictures: the hardware routing of each kind of trace, and the cabinet panel
// of its settings page (the microphone pad, the cabinet knobs' plate, the side view).

#include "tools/artwork/Catalogue.h"
#include "tools/artwork/Devices.h"
#include "tools/artwork/Glyphs.h"
#include "tools/artwork/Surfaces.h"

namespace Artwork
{
namespace
{
constexpr float density = 2.0f;

enum class Device
{
    interface,
    computer,
    stomp,
    amp,
    loadBox,
    cabinet,
    microphone
};

const char* nameOf(Device d)
{
    switch (d)
    {
        case Device::interface: return "AUDIO INTERFACE";
        case Device::computer: return "RIGVALE";
        case Device::stomp: return "PEDAL";
        case Device::amp: return "AMPLIFIER";
        case Device::loadBox: return "LOAD BOX / DI";
        case Device::cabinet: return "CABINET";
        case Device::microphone: return "MICROPHONE";
    }
    return "";
}

void drawDevice(Canvas& canvas, juce::Rectangle<float> box, Device device, bool captured)
{
    auto& g = canvas.graphics();
    const Theme& theme = Theme::darkTheme();
    juce::Path body;
    body.addRoundedRectangle(box, 10.0f);
    if (captured)
        canvas.glow(body, Palette::lilac.withAlpha(0.35f), 10.0f);
    raisedPanel(canvas, box, 10.0f, juce::Colour(0xff2a2a2e), juce::Colour(0xff151517), theme.edgeLight, juce::Colours::black);
    if (captured)
    {
        g.setColour(Palette::lilac);
        g.strokePath(body, juce::PathStrokeType(1.6f));
    }
    const juce::Rectangle<float> icon = box.withTrimmedBottom(28.0f).reduced(16.0f, 12.0f);
    g.setColour(captured ? Palette::lilac : Palette::silverGrey);
    switch (device)
    {
        case Device::stomp: fillGlyph(g, Glyph::traceStomp, icon); break;
        case Device::amp: fillGlyph(g, Glyph::traceAmp, icon); break;
        case Device::cabinet: fillGlyph(g, Glyph::speaker, icon); break;
        case Device::interface: fillGlyph(g, Glyph::inputLevel, icon); break;
        case Device::computer: fillGlyph(g, Glyph::neural, icon); break;
        case Device::loadBox: fillGlyph(g, Glyph::modeAdvanced, icon); break;
        case Device::microphone:
        {
            Canvas& c = canvas;
            drawMicrophoneSide(c, icon.withSizeKeepingCentre(icon.getHeight() * 0.6f, icon.getHeight()), 0.0f);
            break;
        }
    }
    printCentred(g, nameOf(device), { box.getCentreX(), box.getBottom() - 16.0f }, font(Face::bold, 11.0f, 0.15f), Palette::white);
}

/** A cable from one point to another, with an arrowhead at its end. */
void cable(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour, const juce::String& label = {})
{
    juce::Path wire;
    wire.startNewSubPath(from);
    const float bend = std::abs(to.y - from.y) > 1.0f ? 0.5f : 0.0f;
    wire.cubicTo({ from.x + (to.x - from.x) * 0.5f, from.y },
                 { from.x + (to.x - from.x) * (1.0f - bend) * 0.5f + (to.x - from.x) * bend * 0.5f, to.y }, to);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(wire, juce::PathStrokeType(5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(colour);
    g.strokePath(wire, juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    const juce::Point<float> dir = (to - wire.getPointAlongPath(wire.getLength() - 8.0f));
    const float len = std::max(0.001f, dir.getDistanceFromOrigin());
    const juce::Point<float> d = dir / len, n(-d.y, d.x);
    juce::Path head;
    head.addTriangle(to, to - d * 12.0f + n * 6.0f, to - d * 12.0f - n * 6.0f);
    g.fillPath(head);
    if (label.isNotEmpty())
        printCentred(g, label, (from + to) * 0.5f + juce::Point<float>(0.0f, -12.0f), font(Face::bold, 9.0f, 0.1f), colour);
}

juce::Image routingDiagram(const std::vector<Device>& chain, const juce::String& title)
{
    Canvas canvas(static_cast<int>(745 * density), static_cast<int>(414 * density), density);
    auto& g = canvas.graphics();
    const juce::Rectangle<float> area = canvas.designBounds();
    g.setGradientFill(verticalGradient(area, juce::Colour(0xff202023), juce::Colour(0xff121214)));
    g.fillRoundedRectangle(area, 14.0f);
    printIn(g, title.toUpperCase(), { 24.0f, 16.0f, 500.0f, 22.0f }, font(Face::bold, 15.0f, 0.2f), Palette::white,
            juce::Justification::centredLeft);
    printIn(g, "Send the reference tone through the gear you capture and record what comes back.", { 24.0f, 42.0f, 640.0f, 18.0f },
            font(Face::regular, 12.0f), Palette::silverGrey, juce::Justification::centredLeft);

    // The interface above the captured chain, the computer beside it.
    const juce::Rectangle<float> interface(287.0f, 78.0f, 170.0f, 110.0f), computer(540.0f, 78.0f, 150.0f, 110.0f);
    drawDevice(canvas, computer, Device::computer, false);
    drawDevice(canvas, interface, Device::interface, false);
    cable(g, { interface.getRight(), interface.getCentreY() }, { computer.getX(), computer.getCentreY() }, Palette::silverGrey, "USB");

    const float width = 120.0f, gap = (705.0f - width * static_cast<float>(chain.size())) / static_cast<float>(chain.size() + 1);
    std::vector<juce::Rectangle<float>> boxes;
    for (size_t i = 0; i < chain.size(); ++i)
        boxes.push_back({ 20.0f + gap + (width + gap) * static_cast<float>(i), 262.0f, width, 110.0f });
    for (size_t i = 0; i < chain.size(); ++i)
        drawDevice(canvas, boxes[i], chain[i], chain[i] != Device::loadBox && chain[i] != Device::microphone);
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        cable(g, { boxes[i].getRight(), boxes[i].getCentreY() }, { boxes[i + 1].getX(), boxes[i + 1].getCentreY() }, Palette::lilac);
    // Out of the interface's side into the chain's first device, and from the chain's end back up
    // into the interface.
    cable(g, { interface.getX(), interface.getCentreY() }, { boxes.front().getX() + 20.0f, boxes.front().getY() }, Palette::green,
          "OUTPUT 1");
    cable(g, { boxes.back().getRight() - 20.0f, boxes.back().getY() }, { interface.getCentreX() + 30.0f, interface.getBottom() },
          Palette::green, "INPUT 1");
    return canvas.getImage();
}

juce::Image cabinetSettingsBackground()
{
    // Shown at 0.37 and centred at (490, 310) of the page: it spans 215..765 x 220..400, the
    // microphone pad's visible part, the cabinet knobs and the side view.
    const float scale = 0.37f;
    Canvas canvas(pixelsFor(550, scale), pixelsFor(180, scale), 1.0f / scale);
    auto& g = canvas.graphics();
    const Theme& theme = Theme::darkTheme();
    const juce::Rectangle<float> area = canvas.designBounds();
    g.setGradientFill(verticalGradient(area, juce::Colour(0xff1c1c1f), juce::Colour(0xff0e0e10)));
    g.fillRoundedRectangle(area, 10.0f);
    g.setColour(juce::Colours::black);
    g.drawRoundedRectangle(area.reduced(0.5f), 10.0f, 1.0f);

    // The pad: the speaker seen from the front, its centre at (347, 364) of the page, through a
    // window of the plate that runs out at the plate's left and lower rim (the rest of the pad
    // lies below the plate): clipped to the plate's rounded outline, shaded under its upper
    // edge, lit along the two edges inside the plate, and the rim drawn over it again.
    const juce::Rectangle<float> pad(0.0f, 12.0f, 264.0f, 168.0f);
    juce::Path plate;
    plate.addRoundedRectangle(area, 10.0f);
    g.saveState();
    g.reduceClipRegion(plate);
    g.reduceClipRegion(pad.toNearestInt());
    drawSpeaker(canvas, juce::Rectangle<float>(264.0f, 264.0f).withCentre({ 132.0f, 144.0f }));
    const juce::Rectangle<float> shade = pad.withHeight(8.0f);
    g.setGradientFill(verticalGradient(shade, juce::Colours::black.withAlpha(0.55f), juce::Colours::transparentBlack));
    g.fillRect(shade);
    g.restoreState();
    g.setColour(theme.edgeLight);
    g.drawLine(pad.getX() + 0.5f, pad.getY(), pad.getRight(), pad.getY(), 1.0f);
    g.drawLine(pad.getRight(), pad.getY(), pad.getRight(), pad.getBottom() - 0.5f, 1.0f);
    g.setColour(juce::Colours::black);
    g.drawRoundedRectangle(area.reduced(0.5f), 10.0f, 1.0f);

    // The cabinet knobs' plate (knobs at 549..594 x 269..357 of the page).
    controlPanel(canvas, { 308.0f, 22.0f, 98.0f, 154.0f }, theme, 6.0f);
    struct Name
    {
        float x, y;
        const char* text;
    };
    for (const Name& n : { Name{ 334, 70, "ANGLE" }, Name{ 379, 70, "DISTANCE" }, Name{ 334, 114, "LOW CUT" }, Name{ 379, 114, "HIGH CUT" },
                           Name{ 357, 158, "RESONANCE" } })
        printCentred(g, n.text, { n.x, n.y }, font(Face::bold, 5.5f, 0.1f), Palette::silverGrey);

    // The side view: the baffle's edge above the microphone's range.
    controlPanel(canvas, { 410.0f, 88.0f, 112.0f, 86.0f }, theme, 6.0f);
    const juce::Rectangle<float> field(417.0f, 104.0f, 98.0f, 60.0f);
    recessedWell(g, field, 3.0f, juce::Colour(0xff060607), juce::Colours::black, theme.edgeLight);
    g.setColour(juce::Colour(0xff8e9095));
    g.fillRoundedRectangle(field.getX() + 4.0f, field.getY() + 3.0f, field.getWidth() - 8.0f, 4.0f, 2.0f);
    printCentred(g, "SIDE VIEW", { 466.0f, 96.0f }, font(Face::bold, 5.5f, 0.2f), Palette::silverGrey);
    return canvas.getImage();
}
} // namespace

void addCapturePictures(Catalogue& catalogue)
{
    using D = Device;
    struct Diagram
    {
        const char* name;
        const char* title;
        std::vector<Device> chain;
    };
    const std::vector<Diagram> diagrams{
        { "MimeonHardwareSetupAmp.png", "Amp Routing Diagram", { D::amp, D::loadBox } },
        { "MimeonHardwareSetupAmpCab.png", "Amp + Cab Routing Diagram", { D::amp, D::cabinet, D::microphone } },
        { "MimeonHardwareSetupStomp.png", "Stomp Routing Diagram", { D::stomp } },
        { "MimeonHardwareSetupStompAmp.png", "Stomp + Amp Routing Diagram", { D::stomp, D::amp, D::loadBox } },
        { "MimeonHardwareSetupStompAmpCab.png", "Rig Routing Diagram", { D::stomp, D::amp, D::cabinet, D::microphone } },
    };
    for (const auto& d : diagrams)
        catalogue.addPng(d.name, [d] { return routingDiagram(d.chain, d.title); });
    catalogue.addPng("MimeonCabSettingsBackground.png", [] { return cabinetSettingsBackground(); });
}

} // namespace Artwork
