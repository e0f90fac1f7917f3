/*
 * Fills a grid with the shell's controls, cycling through nine kinds, so that many of them can be
 * built and changed together. The constructor makes each control along with a setter that turns a
 * value from 0 to 1 into whatever that kind takes: a position, a state, a level or a text. A
 * refresh then runs through the setters without knowing the kinds, giving each control a different
 * value.
 */
#include "tests/ui/harness/ControlBoard.h"

#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/FilmStripMultiStateButton.h"
#include "Source/ui/shell/juce_ext/FilmStripToggleButton.h"
#include "Source/ui/shell/juce_ext/IconStripSlider.h"
#include "Source/ui/shell/juce_ext/ImageSlider.h"
#include "Source/ui/shell/juce_ext/KnobListeningValueLabel.h"
#include "Source/ui/shell/juce_ext/VectorSimpleTunerMeter.h"
#include "Source/ui/shell/juce_ext/VectorVerticalMeter.h"

#include <cmath>
#include <functional>

namespace UiHarness
{
namespace
{
// Frames are stacked top to bottom: 3 frames of 20 by 40 make an image 20 wide and 120 high.
juce::Image greyStrip(int frames, int width, int height)
{
    juce::Image strip(juce::Image::ARGB, width, height * frames, true);
    juce::Graphics(strip).fillAll(juce::Colours::grey);
    return strip;
}
} // namespace

/** One control, owned, and how a refresh sets it from a value 0..1. */
struct ControlBoard::Control
{
    // The setter holds a bare pointer to this component, so the two have to stay together. Moving
    // the ownership here does not move the component, so the pointer remains good.
    std::unique_ptr<juce::Component> component;
    std::function<void(double)> set;
};

ControlBoard::ControlBoard(int count)
{
    const juce::Image knobStrip = greyStrip(111, 40, 40), switchStrip = greyStrip(3, 20, 40), toggleStrip = greyStrip(2, 40, 40),
                      cap = greyStrip(1, 14, 9);
    juce::DrawablePath star;
    juce::Path outline;
    outline.addStar({ 10.0f, 10.0f }, 5, 4.0f, 10.0f);
    star.setPath(outline);
    star.setFill(juce::Colours::black);
    for (int i = 0; i < count; ++i)
    {
        auto control = std::make_unique<Control>();
        // Control 9 is a knob again, and a board of at least 9 holds every kind.
        switch (i % 9)
        {
            case 0:
            {
                auto knob = std::make_unique<FilmStripKnob>(knobStrip, 111, false, "knob");
                // The pointer is captured before the move below empties knob. Values are set
                // without notification, so a refresh does not set off listeners.
                control->set = [k = knob.get()](double v) { k->setValue(v, juce::dontSendNotification); };
                control->component = std::move(knob);
                break;
            }
            case 1:
            {
                auto routing = std::make_unique<FilmStripMultiStateButton>(switchStrip, 3, "switch");
                control->set = [s = routing.get()](double v) {
                    // Sets the middle of a state's third of the range, away from the borders where
                    // rounding could tip it into a neighbour: state 1 gives (1 + 0.5) / 3 = 0.5.
                    s->setValue((FilmStripMultiStateButton::stateOf(v, 3) + 0.5) / 3.0, juce::dontSendNotification);
                };
                control->component = std::move(routing);
                break;
            }
            case 2:
            {
                auto toggle = std::make_unique<FilmStripToggleButton>(toggleStrip, 0, "toggle");
                control->set = [t = toggle.get()](double v) { t->setToggleState(v >= 0.5, juce::dontSendNotification); };
                control->component = std::move(toggle);
                break;
            }
            case 3:
            {
                auto fader = std::make_unique<ImageSlider>(cap, "fader");
                control->set = [f = fader.get()](double v) { f->setValue(v, juce::dontSendNotification); };
                control->component = std::move(fader);
                break;
            }
            case 4:
            {
                auto rating = std::make_unique<IconStripSlider>(&star, juce::Colours::black, "rating");
                // Scales to whole steps from 0 to 5: 0.5 becomes 2.5 and rounds to 3.
                control->set = [r = rating.get()](double v) { r->setValue(std::round(v * 5.0), juce::dontSendNotification); };
                control->component = std::move(rating);
                break;
            }
            case 5:
            {
                auto meter = std::make_unique<VectorVerticalMeter>(juce::Colours::white, juce::Colours::black.withAlpha(0.07f), "meter");
                control->set = [m = meter.get()](double v) { m->setLevel(static_cast<float>(v)); };
                control->component = std::move(meter);
                break;
            }
            case 6:
            {
                auto tuner = std::make_unique<VectorSimpleTunerMeter>(juce::Colour(0x80c78bd5), juce::Colour(0xff008000),
                                                                      juce::Colours::white, juce::Colours::white, juce::Colours::black);
                tuner->glowMarker = true;
                control->set = [t = tuner.get()](double v) { t->setTargetPosition(static_cast<float>(v)); };
                control->component = std::move(tuner);
                break;
            }
            case 7:
            {
                auto label = std::make_unique<KnobListeningValueLabel>();
                label->alwaysVisible = true;
                control->set = [l = label.get()](double v) {
                    // Maps 0..1 to -24..24 with one decimal, so 0.25 reads "-12.0 dB".
                    l->setText(juce::String(v * 48.0 - 24.0, 1) + " dB", juce::dontSendNotification);
                };
                control->component = std::move(label);
                break;
            }
            default:
            {
                auto caption = std::make_unique<AutoResizableLabel>("caption", "GAIN");
                control->set = [c = caption.get()](double v) { c->setText(v < 0.5 ? "MONO" : "STEREO", juce::dontSendNotification); };
                control->component = std::move(caption);
                break;
            }
        }
        // Ten cells of 40 by 40 to a row: control 23 sits at x 120, y 80. With nine kinds in ten
        // columns, each row starts one kind further on.
        control->component->setBounds((i % 10) * 40, (i / 10) * 40, 40, 40);
        addAndMakeVisible(*control->component);
        controls.push_back(std::move(control));
    }
    // Adding 9 rounds up to whole rows: 23 controls need 3 rows, a height of 120, and 20 need just
    // 2.
    setSize(400, ((count + 9) / 10) * 40);
    setVisible(true);
}

// Defined here because destroying the controls needs the full Control type, which only this place
// has.
ControlBoard::~ControlBoard() = default;

// Spreads the controls evenly over the range, starting from phase, so a new phase moves them all
// on together. An empty board does nothing, as the division by n is inside the loop.
void ControlBoard::refresh(double phase)
{
    const double n = static_cast<double>(controls.size());
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const double v = phase + static_cast<double>(i) / n;
        // Keeps the fraction only, so values wrap round below 1: with 10 controls and phase 0.75,
        // control 5 gets 1.25 and is set to 0.25. A negative phase wraps too, -0.25 becoming 0.75.
        controls[i]->set(v - std::floor(v));
    }
}

} // namespace UiHarness
