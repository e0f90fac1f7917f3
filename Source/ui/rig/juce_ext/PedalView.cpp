/*
 * Turns a pedal description into live widgets and keeps them in step with the host parameters. The
 * constructor builds the widgets, binds them to parameters, links their labels and MIDI-learn
 * targets, and sets the design size last. Afterwards refreshView copies parameter values into the
 * widgets, and layoutComponents places them through resolve and placeControl. The controls and the
 * description's specs are two lists matched by index, so they must keep the same length and order.
 */
#include "Source/ui/rig/juce_ext/PedalView.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/ImageSlider.h"

#include "framework/core/juce_ext/JuceString.h"

namespace
{
/** What a view learns for a control: its own parameter over the whole range. */
MidiLearnTarget targetOf(int parameter) { return { parameter, 0.0f, 1.0f, {}, false }; }
} // namespace

PedalView::PedalView(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name, PedalDescription pedal)
    : AudioApplicationEditor(processor, name), description(std::move(pedal))
{
    background = RigvaleResourceLoader::getImage(description.background);
    footswitch = std::make_unique<FilmStripToggleButton>(RigvaleResourceLoader::getImage(description.footswitch.strip),
                                                         description.footswitch.frameOrder, juce::String());
    statusLed = std::make_unique<FilmStripToggleButton>(RigvaleResourceLoader::getImage(description.led.strip), description.led.frameOrder,
                                                        juce::String());
    // buildControl appends one entry per spec, which is what lets the later loops use the same
    // index for both lists.
    for (const PedalControlSpec& spec : description.controls)
        buildControl(spec);

    addAndMakeVisible(*statusLed);
    statusLed->setEnabled(false);

    // The footswitch is bound to the status parameter, but the LED is not: it only changes in
    // refreshView.
    attachButtonToParameter(footswitch.get(), description.statusParameter, -1);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        // buildControl sets either the toggle or the slider, so a null toggle means the slider is
        // there.
        const PedalControlSpec& spec = description.controls[i];
        if (auto* toggle = controls[i].toggle)
            attachButtonToParameter(toggle, spec.parameter, -1);
        else
            attachKnobToParameter(controls[i].slider, spec.parameter, -1);
    }

    for (size_t i = 0; i < controls.size(); ++i)
        linkValueText(controls[i], description.controls[i].text);
    for (auto& control : controls)
        if (control.label != nullptr)
            addChildComponent(*control.label);

    footswitch->setMidiLearnTarget(&processor, targetOf(description.statusParameter));
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i].learnable->setMidiLearnTarget(&processor, targetOf(description.controls[i].parameter));

    // Design units truncate the scaled picture size in single precision.
    const int width = static_cast<int>(static_cast<float>(background.getWidth()) * description.designScale);
    // A picture 601 pixels high at the default scale of 0.35 gives 210.35, cut to 210.
    const int height = static_cast<int>(static_cast<float>(background.getHeight()) * description.designScale);
    // Kept last because the first layout runs during construction and uses the footswitch, the LED
    // and the controls.
    setDesignSize(width, height);
}

PedalView::~PedalView() = default;

// The component pointer owns the widget; slider, toggle and learnable are plain pointers to the
// same object, kept so that callers need no casts.
void PedalView::buildControl(const PedalControlSpec& spec)
{
    Control control;
    const juce::Image strip = RigvaleResourceLoader::getImage(spec.strip);
    switch (spec.kind)
    {
        case PedalControlSpec::Kind::knob:
        {
            auto knob = std::make_unique<FilmStripKnob>(strip, spec.frames, false, juce::String());
            control.slider = knob.get();
            control.component = std::move(knob);
            break;
        }
        case PedalControlSpec::Kind::fader:
        {
            auto fader = std::make_unique<ImageSlider>(strip, juce::String());
            control.slider = fader.get();
            control.component = std::move(fader);
            break;
        }
        case PedalControlSpec::Kind::toggle:
        {
            auto toggle = std::make_unique<FilmStripToggleButton>(strip, spec.frameOrder, juce::String());
            control.toggle = toggle.get();
            control.component = std::move(toggle);
            break;
        }
    }
    if (control.slider != nullptr)
    {
        // Sliders and toggles share the MIDI-learn interface, so the constructor can set targets
        // without asking which kind it has.
        control.learnable = control.slider;
        if (spec.dragSensitivity > 0)
            control.slider->setMouseDragSensitivity(spec.dragSensitivity);
    }
    else
        control.learnable = control.toggle;
    // A toggle gets no label, even if its spec has a value text.
    if (spec.text.kind != PedalValueText::Kind::none && control.slider != nullptr)
        control.label = std::make_unique<KnobListeningValueLabel>();
    // Moving the entry, or growing the vector, leaves the plain pointers valid because the widgets
    // and labels live on the heap.
    controls.push_back(std::move(control));
}

// Needs a slider whenever there is a label, which buildControl ensures.
void PedalView::linkValueText(Control& control, const PedalValueText& text)
{
    if (control.label == nullptr)
        return;
    // The mapper turns the position into text: a linear 20 to 1000 range with no decimals gives
    // 510 at position 0.5.
    if (text.kind == PedalValueText::Kind::mapper)
        control.slider->attachValueLabel(
            control.label.get(),
            Ostrum::ParameterTextToValueMapper(text.start, text.end, text.taper, text.decimals, Ostrum::String::fromUTF8(text.unit)));
    else
    {
        control.slider->setValueLabel(control.label.get());
        // The function pointer is copied so that the stored callback does not refer back to the
        // description.
        const PedalValueText::StepText stepText = text.stepText;
        control.label->valueToText = [stepText](float position) { return stepText != nullptr ? stepText(position) : juce::String(); };
        // Called once by hand, after valueToText is set, so that the label starts with text made
        // by the new function.
        control.label->sliderValueChanged(control.slider);
    }
}

void PedalView::paint(juce::Graphics& g)
{
    if (background.isValid())
        g.drawImage(background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void PedalView::refreshView()
{
    if (application.getHostParameter(description.statusParameter) != nullptr)
    {
        // One reading drives both buttons, so the footswitch and the LED cannot disagree after a
        // refresh.
        const bool on = application.getHostParameterValue(description.statusParameter) >= 0.5f;
        footswitch->setToggleState(on, juce::dontSendNotification);
        statusLed->setToggleState(on, juce::dontSendNotification);
    }
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const int parameter = description.controls[i].parameter;
        if (application.getHostParameter(parameter) == nullptr)
            continue;
        const float value = application.getHostParameterValue(parameter);
        // Setting without notification keeps a refresh from writing the value back to the
        // parameter. Listeners are not told either, so a face whose label must follow has to
        // update it itself, as the octaver's does for its stepped knob.
        if (auto* toggle = controls[i].toggle)
            toggle->setToggleState(value >= 0.5f, juce::dontSendNotification);
        else
            controls[i].slider->setValue(value, juce::dontSendNotification);
    }
}

juce::Point<int> PedalView::resolve(PedalDesignPoint point) const
{
    // With a design size of 351 x 200, c is 175 and m is 100. The point { 1, 32 } then becomes
    // (176, 32), and a y of -10 from the middle becomes 90.
    const int c = resizeHelper != nullptr ? resizeHelper->getDesignWidth() / 2 : 0;
    const int m = resizeHelper != nullptr ? resizeHelper->getDesignHeight() / 2 : 0;
    return { c + point.dx, point.fromMiddle ? m + point.y : point.y };
}

// The caller must check that the resize helper exists, as it is used here without a test.
void PedalView::placeControl(juce::Component& child, PedalDesignPoint centre, float scale)
{
    // The design size is the child's size when first placed (one strip frame), so repeated
    // layouts never compound their rounding.
    if (resizeHelper->getDimensions(&child) == nullptr)
        resizeHelper->setDesignSize(&child, child.getWidth(), child.getHeight());
    const auto* size = resizeHelper->getDimensions(&child);
    const double r = resizeHelper->getScale();
    const juce::Point<int> at = resolve(centre);
    // The transform is set before the position because setCentrePosition takes the current
    // transform into account; set afterwards, it would shift the control away from its point.
    child.setTransform(juce::AffineTransform::scale(scale));
    // The size grows with the face and the transform then shrinks the result: a 200-pixel frame at
    // face scale 1.5 is sized to 300 and, with a transform of 0.36, appears 108 wide.
    child.setSize(juce::roundToInt(size->width * r), juce::roundToInt(size->height * r));
    child.setCentrePosition(juce::roundToInt(at.x * r), juce::roundToInt(at.y * r));
}

void PedalView::placeLabel(juce::Component& label, PedalDesignPoint centre)
{
    // Labels get no transform, so their text is not shrunk along with the knob.
    const double r = resizeHelper->getScale();
    const juce::Point<int> at = resolve(centre);
    label.setCentrePosition(juce::roundToInt(at.x * r), juce::roundToInt(at.y * r));
}

void PedalView::layoutComponents()
{
    // Without a background the face has no design width to scale by: nothing is placed.
    if (resizeHelper == nullptr || resizeHelper->getDesignWidth() == 0)
        return;
    placeControl(*footswitch, description.footswitch.centre, description.footswitch.scale);
    placeControl(*statusLed, description.led.centre, description.led.scale);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const PedalControlSpec& spec = description.controls[i];
        // The control and its label are placed separately but scale from the same design units. A
        // pedalKnob at y 64 has its label at y 29, so at face scale 2 their centres are 70 pixels
        // apart.
        placeControl(*controls[i].component, spec.centre, spec.scale);
        if (controls[i].label != nullptr)
            placeLabel(*controls[i].label, spec.labelCentre);
    }
}
