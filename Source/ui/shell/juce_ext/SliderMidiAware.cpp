#include "Source/ui/shell/juce_ext/SliderMidiAware.h"

#include "Source/ui/shell/juce_ext/KnobListeningValueLabel.h"

namespace
{
constexpr int ctrlAndRightButton = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier;
} // namespace

SliderMidiAware::SliderMidiAware(juce::Slider::SliderStyle style, const juce::String& name) : juce::Slider(name)
{
    setSliderStyle(style);
    setSliderSnapsToMousePosition(false);
    setMouseDragSensitivity(250);
    setRange(0.0, 1.0, 0.0);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setDoubleClickReturnValue(true, 0.5, juce::ModifierKeys::altModifier);
    setPopupMenuEnabled(false);
}

SliderMidiAware::~SliderMidiAware() = default;

void SliderMidiAware::setValueLabel(KnobListeningValueLabel* label)
{
    if (label == nullptr)
        return;
    valueLabel = label;
    addListener(label);
    label->listenToSlider(this);
}

void SliderMidiAware::attachValueLabel(KnobListeningValueLabel* label, const Ostrum::GenericParameter<float>& mapper)
{
    setValueLabel(label);
    if (label == nullptr)
        return;
    label->setMapper(mapper);
    // The formatter goes before the text is shown, so the label shows the mapper's text at once.
    label->valueToText = nullptr;
    if (label->getAttachedSlider() != nullptr)
        label->sliderValueChanged(label->getAttachedSlider());
}

KnobListeningValueLabel* SliderMidiAware::getValueLabel() const noexcept { return valueLabel.getComponent(); }

bool SliderMidiAware::opensValueEditor(const juce::ModifierKeys& mods) const { return mods.getRawFlags() == ctrlAndRightButton; }

void SliderMidiAware::mouseDown(const juce::MouseEvent& e)
{
    pressWentToSlider = false;
    if (isMenuTrigger(e.mods))
        return;
    if (opensValueEditor(e.mods))
    {
        if (auto* label = getValueLabel())
        {
            label->setVisible(true);
            label->showEditor();
        }
        return;
    }
    pressWentToSlider = true;
    juce::Slider::mouseDown(e);
}

void SliderMidiAware::mouseDrag(const juce::MouseEvent& e)
{
    // A press the slider did not see (the menu's, the value editor's) drags nothing: the toolkit
    // would move the slider as the last press it saw allowed, outside any gesture.
    if (isMenuTrigger(e.mods) || !pressWentToSlider)
        return;
    if (isEnabled())
        juce::Slider::mouseDrag(e);
}

void SliderMidiAware::mouseUp(const juce::MouseEvent& e)
{
    if (isMenuTrigger(e.mods))
        showMenu();
    else
        juce::Slider::mouseUp(e);
}

void SliderMidiAware::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || !isEnabled())
        return;
    juce::Slider::mouseDoubleClick(e);
}

void SliderMidiAware::mouseExit(const juce::MouseEvent& e)
{
    juce::Slider::mouseExit(e);
    // A label being edited stays: the mouse leaves the knob on its way to the label's editor.
    if (auto* label = getValueLabel(); label != nullptr && label->isVisible() && !label->alwaysVisible && !label->isBeingEdited())
        label->setVisible(false);
}

void SliderMidiAware::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Slider::mouseWheelMove(e, wheel);
    if (auto* label = getValueLabel(); label != nullptr && !label->isVisible())
        label->setVisible(true);
}
