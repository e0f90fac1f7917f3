#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include "framework/application/juce_ext/ReadAheadDisplayEvents.h"

#include <algorithm>
#include <utility>

namespace Ostrum::juce_ext
{

AudioApplicationEditor::AudioApplicationEditor(AudioApplication& owner, const juce::String& name)
    : juce::AudioProcessorEditor(owner), application(owner)
{
    setName(name);
}

AudioApplicationEditor::~AudioApplicationEditor()
{
    stopTimer();
    if (pausedTimerIntervalMs > 0)
        WindowShownWatch::removeListener(shownListener);
    resizeHelper.reset();
}

void AudioApplicationEditor::addComboBoxAt(juce::ComboBox* comboBox, int zOrder)
{
    if (comboBox == nullptr)
        return;
    addAndMakeVisible(comboBox, zOrder);
    comboBox->removeListener(this);
    comboBox->addListener(this);
}

void AudioApplicationEditor::addDrawableButton(juce::DrawableButton* button, int zOrder) { addButton(button, zOrder); }

void AudioApplicationEditor::addSlider(juce::Slider* slider, int zOrder)
{
    if (slider == nullptr)
        return;
    addAndMakeVisible(slider, zOrder);
    slider->removeListener(this);
    slider->addListener(this);
}

void AudioApplicationEditor::addComboBox(juce::ComboBox* comboBox, int zOrder) { addComboBoxAt(comboBox, zOrder); }

void AudioApplicationEditor::addButton(juce::Button* button, int zOrder)
{
    if (button == nullptr)
        return;
    addAndMakeVisible(button, zOrder);
    button->removeListener(this);
    button->addListener(this);
}

void AudioApplicationEditor::addKnob(juce::Slider* knob, int zOrder) { addSlider(knob, zOrder); }

void AudioApplicationEditor::attachButtonToParameter(juce::Button* button, int parameterIndex, int zOrder)
{
    juce::AudioProcessorParameter* parameter = application.getHostParameter(parameterIndex);
    if (button == nullptr || parameter == nullptr)
        return;
    addAndMakeVisible(button, zOrder);
    juce::Component::SafePointer<juce::Button> safe(button);
    button->onClick = [parameter, safe] {
        if (safe == nullptr)
            return;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(safe->getToggleState() ? 1.0f : 0.0f);
        parameter->endChangeGesture();
    };
    button->setTitle(parameter->getName(maximumTitleLength));
}

void AudioApplicationEditor::attachKnobToParameter(juce::Slider* knob, int parameterIndex, int zOrder)
{
    juce::AudioProcessorParameter* parameter = application.getHostParameter(parameterIndex);
    if (knob == nullptr || parameter == nullptr)
        return;

    const double low = std::min(knob->getMinimum(), knob->getMaximum());
    const double high = std::max(knob->getMinimum(), knob->getMaximum());
    knob->setDoubleClickReturnValue(true, low + parameter->getDefaultValue() * (high - low), juce::ModifierKeys::altModifier);
    addAndMakeVisible(knob, zOrder);

    juce::Component::SafePointer<juce::Slider> safe(knob);
    knob->onDragStart = [parameter] { parameter->beginChangeGesture(); };
    knob->onValueChange = [parameter, safe] {
        if (safe == nullptr)
            return;
        const double lo = std::min(safe->getMinimum(), safe->getMaximum());
        const double hi = std::max(safe->getMinimum(), safe->getMaximum());
        const double normalised = hi > lo ? (safe->getValue() - lo) / (hi - lo) : 0.0;
        parameter->setValueNotifyingHost(static_cast<float>(std::clamp(normalised, 0.0, 1.0)));
    };
    knob->onDragEnd = [parameter] { parameter->endChangeGesture(); };
    knob->setTitle(parameter->getName(maximumTitleLength));
}

void AudioApplicationEditor::attachButton(juce::Button* button, int parameterIndex, int zOrder)
{
    attachButtonToParameter(button, parameterIndex, zOrder);
}

void AudioApplicationEditor::attachKnob(juce::Slider* knob, int parameterIndex, int zOrder)
{
    attachKnobToParameter(knob, parameterIndex, zOrder);
}

void AudioApplicationEditor::setDesignSize(int width, int height)
{
    if (resizeHelper != nullptr)
        return;
    resizeHelper = std::make_unique<ComponentResizeHelper>(this, width, height);
    setBounds(getX(), getY(), width, height);
}

void AudioApplicationEditor::refreshView() {}
void AudioApplicationEditor::timerTick() {}
void AudioApplicationEditor::layoutComponents() {}
void AudioApplicationEditor::visibilityUpdated() {}

bool AudioApplicationEditor::isShowingForTicks() const
{
    // The toolkit's isShowing asks the display server about the window on every call.
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    juce::ComponentPeer* peer = getPeer();
    return peer != nullptr && WindowShownWatch::isShown(*peer);
}

void AudioApplicationEditor::timerCallback()
{
    dispatchReadAheadDisplayEvents();
    if (isShowingForTicks())
        tickNow();
    else
        pauseTimerWhileHidden();
}

void AudioApplicationEditor::pauseTimerWhileHidden()
{
    if (!isTimerRunning())
        return;
    pausedTimerIntervalMs = getTimerInterval();
    stopTimer();
    WindowShownWatch::addListener(shownListener);
}

void AudioApplicationEditor::resumeTimerIfShown()
{
    if (pausedTimerIntervalMs == 0 || !isShowingForTicks())
        return;
    WindowShownWatch::removeListener(shownListener);
    startTimer(std::exchange(pausedTimerIntervalMs, 0));
}

void AudioApplicationEditor::tickNow()
{
    timerTick();
    ++tickCount;
    if (refreshDivider > 0 && tickCount % static_cast<uint64_t>(refreshDivider) == 0)
        refreshView();
}

void AudioApplicationEditor::refreshChild(AudioApplicationEditor* child)
{
    if (child != nullptr && child->isShowingForTicks())
        child->tickNow();
}

void AudioApplicationEditor::resized() { layoutComponents(); }

void AudioApplicationEditor::visibilityChanged()
{
    if (isVisible())
        refreshView();
    visibilityUpdated();
    resumeTimerIfShown();
}

void AudioApplicationEditor::parentHierarchyChanged() { resumeTimerIfShown(); }

} // namespace Ostrum::juce_ext
