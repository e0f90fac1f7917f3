// The board of the editor's controls as the views will use them: film-strip knobs, switches,
// footswitches, LEDs and view buttons at their views' scales, the loading spinner, image faders,
// rating strips, value read-outs, level and tuner meters, each in the theme's pictures.

#include "tools/screenshots/Previews.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"
#include "Source/ui/shell/juce_ext/FilmStripAnimation.h"
#include "Source/ui/shell/juce_ext/FilmStripKickButton.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/FilmStripMultiStateButton.h"
#include "Source/ui/shell/juce_ext/FilmStripToggleButton.h"
#include "Source/ui/shell/juce_ext/IconStripSlider.h"
#include "Source/ui/shell/juce_ext/ImageSlider.h"
#include "Source/ui/shell/juce_ext/KnobListeningValueLabel.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "Source/ui/shell/juce_ext/VectorSimpleTunerMeter.h"
#include "Source/ui/shell/juce_ext/VectorVerticalMeter.h"
#include "tools/artwork/Style.h"

#include "framework/application/GenericParameter.h"

namespace Screenshots
{
namespace
{
// The base name comes without an extension: "KnobFooter" in the dark theme becomes
// "KnobFooterDarkMode.png".
juce::String themed(const char* base, bool dark) { return juce::String(base) + (dark ? "DarkMode.png" : "LightMode.png"); }

juce::Font bold(float height) { return juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(height); }

// The four build methods do two things each: they add real controls as children, and they record
// panels, slots and captions in plain lists. paint() draws the lists, and the children then paint
// themselves on top.
class WidgetBoard : public juce::Component
{
public:
    explicit WidgetBoard(bool isDark) : dark(isDark), theme(Artwork::Theme::of(isDark))
    {
        // The product's look in the theme, the default as the processor makes it: the read-outs
        // take their colours from it when they are built.
        RigvaleLookAndFeel::getInstance().setTheme(isDark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
        // The positions in the build methods are fixed for this size. The class does not override
        // resized(), so another size would not move the controls.
        setSize(960, 600);
        buildKnobs();
        buildSwitches();
        buildFadersAndRatings();
        buildMeters();
    }

    void paint(juce::Graphics& g) override
    {
        g.setGradientFill(juce::ColourGradient(theme.panelRaised, 0, 0, theme.canvas, 0, static_cast<float>(getHeight()), false));
        g.fillAll();
        for (const auto& section : sections)
        {
            g.setColour(theme.panel);
            g.fillRoundedRectangle(section.area, 8.0f);
            g.setColour(theme.edgeLight.withAlpha(0.6f));
            g.drawRoundedRectangle(section.area, 8.0f, 1.0f);
            g.setColour(theme.textDim);
            g.setFont(bold(11.0f));
            g.drawText(section.title, section.area.reduced(14.0f, 8.0f).withHeight(14.0f), juce::Justification::centredLeft, false);
        }
        // The slots are drawn by the board and not by the faders, so each fader's picture lies
        // over its slot.
        for (const auto& slot : slots)
        {
            g.setColour(theme.well);
            g.fillRoundedRectangle(slot, 2.0f);
            g.setColour(theme.edgeLight);
            g.drawRoundedRectangle(slot, 2.0f, 0.8f);
        }
        g.setFont(bold(9.5f));
        for (const auto& caption : captions)
        {
            g.setColour(caption.dim ? theme.textDim : theme.text);
            g.drawText(caption.text, caption.area, juce::Justification::centred, false);
        }
    }

private:
    struct Section
    {
        juce::String title;
        juce::Rectangle<float> area;
    };
    struct Caption
    {
        juce::String text;
        juce::Rectangle<float> area;
        bool dim = false;
    };

    // The board keeps the widget as a plain component, while the caller gets its own type back to
    // set it up further. The reference is taken before the pointer is moved, and it stays valid as
    // the vector grows because the widget itself does not move.
    template <class Widget>
    Widget& add(std::unique_ptr<Widget> widget)
    {
        Widget& w = *widget;
        addAndMakeVisible(w);
        owned.push_back(std::move(widget));
        return w;
    }

    /** A control shown through its view's scale transform, centred on the point. */
    template <class Widget>
    Widget& place(std::unique_ptr<Widget> widget, juce::Point<int> centre, float scale)
    {
        Widget& w = add(std::move(widget));
        // Centring uses the widget's current size, so a widget passed to place() must have its
        // size from its constructor.
        w.setCentrePosition(centre);
        // The scale is taken about the same centre, so the widget keeps its full-size bounds and
        // is only shown smaller. One 300 wide at 0.33 appears 99 wide, still centred on the point.
        w.setTransform(juce::AffineTransform::scale(scale, scale, static_cast<float>(centre.x), static_cast<float>(centre.y)));
        return w;
    }

    void caption(const juce::String& text, juce::Point<int> centre, bool dim = true)
    {
        // The box is 90 by 14 and the text is centred in it, so a caption needs nothing but the
        // middle of its control.
        captions.push_back({ text, juce::Rectangle<float>(90, 14).withCentre(centre.toFloat()), dim });
    }

    // The label becomes a child of the board and is owned by it, while the knob is merely told
    // about it. The calls below build the knob as the argument, so it has its value before the
    // label is attached.
    KnobListeningValueLabel& readOut(SliderMidiAware& knob, const Ostrum::GenericParameter<float>& mapper, juce::Point<int> centre)
    {
        auto& label = add(std::make_unique<KnobListeningValueLabel>());
        // Keeps the read-out in view without a drag, which a still picture cannot show.
        label.alwaysVisible = true;
        label.setCentrePosition(centre);
        knob.attachValueLabel(&label, mapper);
        return label;
    }

    // The resource name doubles as the component's name. The value is a position from 0 to 1 in
    // the calls here, set without notifying listeners.
    FilmStripKnob& knob(const juce::String& entry, int frames, bool reversed, double value, juce::Point<int> centre, float scale)
    {
        auto& k = place(std::make_unique<FilmStripKnob>(RigvaleResourceLoader::getImage(entry), frames, reversed, entry), centre, scale);
        k.setValue(value, juce::dontSendNotification);
        return k;
    }

    void buildKnobs()
    {
        sections.push_back({ "KNOBS AND READ-OUTS", { 16, 16, 928, 150 } });
        const Ostrum::ParameterTextToValueMapper decibels(-24.0f, 24.0f, 0, 1, Ostrum::String::fromUTF8("dB"));
        const Ostrum::ParameterTextToValueMapper tenths(0.0f, 10.0f, 0, 1, Ostrum::String());
        // Both ends of the travel and a point a little below the middle.
        const double levels[] = { 0.0, 0.44, 1.0 };
        for (int i = 0; i < 3; ++i)
        {
            // The knobs stand at x = 70, 150 and 230, so the single caption at 150 is centred
            // under the three. Each read-out is 48 lower, at y = 126, level with the amplifier's.
            const juce::Point<int> at(70 + 80 * i, 78);
            readOut(knob(themed("KnobFooter", dark), 111, false, levels[i], at, 0.33f), decibels, at + juce::Point<int>(0, 48));
        }
        caption("FOOTER", { 150, 150 });
        readOut(knob("KnobAmpGainV2.png", 129, false, 0.7, { 340, 80 }, 0.46f), tenths, { 340, 126 });
        caption("AMPLIFIER", { 340, 150 });
        knob("KnobPedalV2.png", 111, false, 0.3, { 440, 80 }, 0.36f);
        caption("PEDAL", { 440, 150 });
        knob("KnobPedal6StepsV2.png", 6, false, 0.6, { 520, 80 }, 0.36f);
        caption("SIX STEPS", { 520, 150 });
        // The one knob built with the reversed flag set.
        knob("KnobMicrophone.png", 16, true, 0.3, { 610, 80 }, 0.5f);
        caption("REVERSED", { 610, 150 });
        knob("KnobTuner.png", 129, false, 0.5, { 700, 80 }, 0.3f);
        caption("TUNER", { 700, 150 });
        knob("KnobCabV2.png", 111, false, 0.8, { 780, 80 }, 0.36f);
        caption("CABINET", { 780, 150 });
        auto& spinner =
            place(std::make_unique<FilmStripAnimation>(2000.0f, RigvaleResourceLoader::getImage("AnimationLoading.png"), "loading"),
                  { 870, 80 }, 0.5f);
        // A fixed point of the turn, about 0.21, so the spinner is shown partway round and not at
        // its start.
        spinner.setValue(5.0 / 24.0, juce::dontSendNotification);
        caption("LOADING", { 870, 150 });
    }

    void buildSwitches()
    {
        sections.push_back({ "SWITCHES AND BUTTONS", { 16, 182, 928, 140 } });
        const char* positions[] = { "MONO", "M->S", "STEREO" };
        for (int state = 0; state < 3; ++state)
        {
            const juce::Point<int> at(60 + 60 * state, 250);
            auto& s = place(std::make_unique<FilmStripMultiStateButton>(
                                RigvaleResourceLoader::getImage(themed("ButtonThreeWayToggle", dark)), 3, "routing"),
                            at, 0.35f);
            // Aims at the middle of each third, 0.167, 0.5 and 0.833, so that no value lies on the
            // border between two states.
            s.setValue((state + 0.5) / 3.0, juce::dontSendNotification);
            caption(positions[state], at + juce::Point<int>(0, 40), false);
        }
        // One row for each kind of two-state control. The loop below draws it twice, off and then
        // on, with one caption between them.
        struct Toggle
        {
            const char* entry;
            uint8_t mode;
            float scale;
            int x;
            int spread; // half the distance of the off and on controls
            const char* name;
        };
        const Toggle toggles[] = {
            { "ButtonFootswitchV2.png", 0, 0.35f, 265, 26, "FOOTSWITCH" },
            { "IndicatorRedLed.png", 1, 0.35f, 350, 12, "LED" },
            { "ButtonEqV2.png", 0, 0.5f, 425, 31, "EQ SWITCH" },
            { "ButtonMetalToggleVertical.png", 0, 0.42f, 525, 14, "TOGGLE" },
        };
        for (const Toggle& t : toggles)
        {
            for (int on = 0; on < 2; ++on)
            {
                // The off control goes to the left of x and the on control to the right. For the
                // footswitch, 265 and 26 give 239 and 291.
                auto& b = place(std::make_unique<FilmStripToggleButton>(RigvaleResourceLoader::getImage(t.entry), t.mode, t.name),
                                { t.x - t.spread + 2 * t.spread * on, 250 }, t.scale);
                b.setToggleState(on == 1, juce::dontSendNotification);
            }
            caption(t.name, { t.x, 290 });
        }
        // This list and the scales below are read with the same index, so an entry added to one
        // needs its partner in the other and a higher loop limit.
        const char* views[] = { "ButtonStompsViewSelector", "ButtonAmpCabViewSelector", "ButtonEqViewSelector", "ButtonMidi" };
        const float viewScales[] = { 0.35f, 0.35f, 0.4f, 0.4f };
        for (int i = 0; i < 4; ++i)
        {
            auto& b = place(std::make_unique<FilmStripToggleButton>(RigvaleResourceLoader::getImage(themed(views[i], dark)), 1, views[i]),
                            { 600 + 50 * i, 250 }, viewScales[i]);
            // Exactly one of the four is on, the second, as in a group where one view is chosen.
            b.setToggleState(i == 1, juce::dontSendNotification);
        }
        caption("VIEW BUTTONS", { 675, 290 });
        auto& kick = place(std::make_unique<FilmStripKickButton>(RigvaleResourceLoader::getImage("ButtonFootswitchV2.png"), "tap"),
                           { 870, 250 }, 0.35f);
        // Shows the button pressed without a mouse. It comes after place() because JUCE works out
        // a button's state afresh when its visibility changes.
        kick.setState(juce::Button::buttonDown);
        caption("MOMENTARY", { 870, 290 });
    }

    void buildFadersAndRatings()
    {
        sections.push_back({ "FADERS AND RATINGS", { 16, 338, 460, 246 } });
        const double bands[] = { 0.5, 0.72, 0.35, 0.9, 0.15, 0.6 };
        for (int i = 0; i < 6; ++i)
        {
            // The six faders run from x = 60 to 260, so their caption is centred at 160.
            const juce::Point<int> at(60 + 40 * i, 455);
            // The slot shares the fader's centre and reaches from y = 409 to 501. It is not
            // scaled, unlike the fader.
            slots.push_back(juce::Rectangle<float>(4.0f, 92.0f).withCentre(at.toFloat()));
            auto& f = place(std::make_unique<ImageSlider>(RigvaleResourceLoader::getImage("FaderBoost.png"), "band"), at, 0.4f);
            f.setValue(bands[i], juce::dontSendNotification);
        }
        caption("GRAPHIC EQUALISER", { 160, 560 });
        const juce::Colour filled = theme.accent, empty = theme.textDim.withAlpha(0.45f);
        const double ratings[] = { 5, 3, 0 };
        for (int i = 0; i < 3; ++i)
        {
            auto star = RigvaleResourceLoader::getDrawable("IconStar.svg");
            auto& r = add(std::make_unique<IconStripSlider>(star.get(), juce::Colours::black, "rating"));
            // Placed by bounds and not through place(), so the strips appear at full size. Their
            // middle, 320 + 70, is the caption's x.
            r.setBounds(320, 392 + 44 * i, 140, 24);
            r.setColour(IconStripSlider::filledIconColourId, filled);
            r.setColour(IconStripSlider::emptyIconColourId, empty);
            // A full strip, a partly filled one and an empty one, so both colours set above can be
            // seen.
            r.setValue(ratings[i], juce::dontSendNotification);
        }
        caption("RATING", { 390, 560 });
    }

    void buildMeters()
    {
        sections.push_back({ "METERS", { 492, 338, 452, 246 } });
        // Left and right pairs as in the footer, levels shaped as the footer shapes them.
        const float levels[] = { 0.01f, 0.012f, 0.06f, 0.05f, 0.2f, 0.17f, 0.8f, 0.9f };
        for (int i = 0; i < 8; ++i)
        {
            auto& m = add(std::make_unique<VectorVerticalMeter>(theme.text, theme.text.contrasting().withAlpha(0.07f), "level"));
            // Bars are 10 apart, and i / 2 adds 8 more before each new pair: the first four start
            // at 518, 528, 546 and 556.
            m.setBounds(518 + 10 * i + 8 * (i / 2), 380, 6, 160);
            const float v = levels[i];
            // Lifts quiet levels and keeps the ends in place: 0 stays 0 and 1 stays 1, while 0.01
            // becomes about 0.083 and 0.2 about 0.69. Without it the first pair would hardly show.
            m.setLevel(9.0f * v / (8.0f * v + 1.0f));
        }
        caption("LEVELS", { 569, 560 });
        // The middle, a point below it and a point above it, matched by index with the names on
        // the next line.
        const float positions[] = { 0.5f, 0.31f, 0.68f };
        const char* names[] = { "IN TUNE", "FLAT", "SHARP" };
        for (int i = 0; i < 3; ++i)
        {
            auto& t = add(std::make_unique<VectorSimpleTunerMeter>(juce::Colour(0xffc78bd5).withAlpha(static_cast<juce::uint8>(0x80)),
                                                                   juce::Colour(0xff008000), juce::Colours::white, juce::Colours::white,
                                                                   juce::Colours::black));
            t.glowMarker = true;
            // An opaque component promises JUCE that it fills its whole area, as the board is then
            // not painted behind it.
            t.setOpaque(true);
            t.setBounds(650, 384 + 56 * i, 270, 30);
            t.setTargetPosition(positions[i]);
            // The meter ends 10 above the caption's centre and the next one starts 16 below it, so
            // the 14-high text fits between them.
            caption(names[i], { 785, 424 + 56 * i });
        }
    }

    RigvaleDefaultLookAndFeel defaultLook;
    bool dark;
    // A reference and not a copy, so the theme object must outlive the board.
    const Artwork::Theme& theme;
    // Holds the controls as plain components. JUCE components leave their parent when they are
    // destroyed, and the board's own base is still alive at that point.
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<Section> sections;
    std::vector<Caption> captions;
    std::vector<juce::Rectangle<float>> slots;
};
} // namespace

std::unique_ptr<juce::Component> widgetBoard(bool dark) { return std::make_unique<WidgetBoard>(dark); }

} // namespace Screenshots
