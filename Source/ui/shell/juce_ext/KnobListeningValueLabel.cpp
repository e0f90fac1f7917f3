/*
 * Shows a slider's value as text and lets the user type a new one. Slider callbacks turn the value
 * into text through valueToText or, without it, the mapper; the return key goes the other way
 * through textToValue or the mapper. The mapper works on values normalised to 0..1, so the
 * slider's range is applied on the way in and out. Return, Escape and loss of focus all end in
 * finishEditing(), which restores the text from the slider.
 */
#include "Source/ui/shell/juce_ext/KnobListeningValueLabel.h"

#include "framework/core/juce_ext/JuceString.h"

namespace
{
using Mapper = Ostrum::GenericParameter<float>;

/** A mapper over 0..1 with no name or unit, until a view hands the label its parameter's. */
std::unique_ptr<Mapper> defaultMapper()
{
    return std::make_unique<Mapper>(Ostrum::String::fromUTF8(""), 0.0f, Ostrum::ParameterRange(), Ostrum::String::fromUTF8(""),
                                    Ostrum::String::fromUTF8("%.2f"));
}

/** The framework's mappers cannot be copied (they own their slices): rebuild each slice. */
std::unique_ptr<Mapper> copyOf(const Mapper& source)
{
    // Holds plain pointers only until the new mapper is built, which then owns the slices.
    Ostrum::Array<Ostrum::ParameterRangeSlice<float>*> slices;
    for (int i = 0; i < source.getSliceCount(); ++i)
    {
        const auto& slice = source.getSlice(i);
        Ostrum::ParameterRangeSlice<float>* copy = nullptr;
        if (const auto* numeric = dynamic_cast<const Ostrum::NumericParameterRangeSlice<float>*>(&slice))
            copy = new Ostrum::NumericParameterRangeSlice<float>(numeric->start, numeric->end, numeric->range, numeric->unitText,
                                                                 numeric->format);
        else if (const auto* labelled = dynamic_cast<const Ostrum::LabeledParameterRangeSlice<float>*>(&slice))
            copy = new Ostrum::LabeledParameterRangeSlice<float>(labelled->start, labelled->end, labelled->label);
        else
            continue; // the framework has no other kind of slice
        // Set afterwards for both kinds of slice, as the labelled one's constructor takes no range
        // and neither is given endIncluded.
        copy->range = slice.range;
        copy->endIncluded = slice.endIncluded;
        slices.add(copy);
    }
    // The constructor closes the last slice; the copies above carry the source's own ends.
    const bool lastEndIncluded = source.getSliceCount() > 0 && source.getSlice(source.getSliceCount() - 1).endIncluded;
    auto copy = std::make_unique<Mapper>(source.name, source.defaultValue, slices);
    if (slices.getCount() > 0)
        slices[slices.getCount() - 1]->endIncluded = lastEndIncluded;
    // These are not constructor arguments and would otherwise keep their defaults.
    copy->value = source.value;
    copy->unitText = source.unitText;
    copy->matchLabels = source.matchLabels;
    return copy;
}
} // namespace

float getNormalisedSliderValue(const juce::Slider& slider)
{
    // A linear range without the slider's skew, matching the way typed values are mapped back: on
    // -24..24, a value of 12 gives 36 / 48 = 0.75.
    const juce::NormalisableRange<float> range(static_cast<float>(slider.getMinimum()), static_cast<float>(slider.getMaximum()));
    return juce::jlimit(0.0f, 1.0f, range.convertTo0to1(static_cast<float>(slider.getValue())));
}

KnobListeningValueLabel::KnobListeningValueLabel() : juce::Label(juce::String(), juce::String()), mapper(defaultMapper())
{
    setJustificationType(juce::Justification::centred);
    // The colours of a slider's own text box, copied once here; a later change of those colours
    // does not reach the label by itself.
    setColour(juce::Label::backgroundColourId, findColour(juce::Slider::textBoxBackgroundColourId));
    setColour(juce::Label::outlineColourId, findColour(juce::Slider::textBoxOutlineColourId));
    setColour(juce::Label::textColourId, findColour(juce::Slider::textBoxTextColourId));
    setSize(48, 20);
    setMinimumHorizontalScale(0.5f);
    // A single click opens the editor, a double click does not, and losing the focus discards what
    // was typed.
    setEditable(true, false, true);
    onTextChange = [this] { setVisible(alwaysVisible); };
}

KnobListeningValueLabel::~KnobListeningValueLabel()
{
    // The slider may outlive the label and must not call it afterwards.
    if (auto* slider = getAttachedSlider())
        slider->removeListener(this);
}

void KnobListeningValueLabel::listenToSlider(juce::Slider* slider)
{
    // Leaving the previous slider first means the label follows one slider at most; passing null
    // just detaches it.
    if (auto* previous = getAttachedSlider())
        previous->removeListener(this);
    attachedSlider = slider;
    if (slider != nullptr)
        slider->addListener(this);
}

void KnobListeningValueLabel::setMapper(const Ostrum::GenericParameter<float>& source)
{
    // The label keeps its own copy, so the caller's parameter need not stay alive. Its own mapper
    // needs no copying.
    if (&source != mapper.get())
        mapper = copyOf(source);
}

juce::String KnobListeningValueLabel::textOfSlider(const juce::Slider& slider, bool withUnit) const
{
    const float v = getNormalisedSliderValue(slider);
    // A custom function gets the normalised value and decides the whole text, so withUnit has no
    // effect on it.
    if (valueToText)
        return valueToText(v);
    return Ostrum::juce_ext::toJuceString(withUnit ? mapper->textWithUnitOf(v) : mapper->textOf(v));
}

void KnobListeningValueLabel::sliderValueChanged(juce::Slider* slider)
{
    if (slider != nullptr)
        setText(textOfSlider(*slider, true), juce::dontSendNotification);
}

void KnobListeningValueLabel::sliderDragStarted(juce::Slider* slider)
{
    if (!alwaysVisible)
        setVisible(true);
    // No value change has been reported yet, so the text could still be an old one.
    sliderValueChanged(slider);
}

void KnobListeningValueLabel::sliderDragEnded(juce::Slider*)
{
    if (!alwaysVisible)
        setVisible(false);
}

juce::TextEditor* KnobListeningValueLabel::createEditorComponent()
{
    // The editor opens with the label's text, so the unit is taken off first and only the number
    // is edited.
    if (auto* slider = getAttachedSlider())
        setText(textOfSlider(*slider, false), juce::dontSendNotification);
    juce::TextEditor* editor = juce::Label::createEditorComponent();
    editor->setJustification(juce::Justification::centred);
    return editor;
}

void KnobListeningValueLabel::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    juce::Slider* slider = getAttachedSlider();
    const juce::String typed = editor.getText();
    // Return on an empty field leaves the value alone.
    if (slider != nullptr && typed.isNotEmpty())
    {
        // textToValue must answer in the slider's own units, as its result is not scaled by the
        // range.
        if (textToValue)
            slider->setValue(textToValue(typed), juce::sendNotificationAsync);
        else
        {
            // A decimal comma reads as a point: "2,5" is 2.5.
            float normalised = -1.0f;
            // Text that cannot be parsed leaves the slider as it was.
            if (mapper->parseNormalisedValue(Ostrum::String::fromJuceString(typed.replaceCharacter(',', '.')), normalised))
            {
                const float lo = static_cast<float>(slider->getMinimum()), hi = static_cast<float>(slider->getMaximum());
                // On a slider from -24 to 24, a normalised 0.75 becomes -24 + 48 * 0.75 = 12.
                slider->setValue(lo + (hi - lo) * normalised, juce::sendNotificationSync);
            }
        }
    }
    finishEditing();
}

void KnobListeningValueLabel::textEditorEscapeKeyPressed(juce::TextEditor&) { finishEditing(); }

void KnobListeningValueLabel::textEditorFocusLost(juce::TextEditor&) { finishEditing(); }

void KnobListeningValueLabel::finishEditing()
{
    // Discards the editor's contents: a typed value counts only through the slider, never as label
    // text.
    hideEditor(true);
    // The editor left its bare number behind; a value that changed sets the text again anyway.
    if (auto* slider = getAttachedSlider())
        sliderValueChanged(slider);
    if (!alwaysVisible)
        setVisible(false);
}
