/*
 * Shows one block of text in a JUCE call-out. The launcher builds the content and sizes it from
 * the page before handing it over, and that sizing lays out the label inside its margin.
 */
#include "Source/ui/capture/juce_ext/CallOutBoxLabelComponent.h"

#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

CallOutBoxLabelComponent::CallOutBoxLabelComponent(const juce::String& text, float heightRatio)
    : label(std::make_unique<AutoResizableLabel>(juce::String(), juce::String()))
{
    label->setText(text, juce::dontSendNotification);
    label->setTypefaceAndHeightRatio(RigvaleLookAndFeel::getRegularTypeface(), heightRatio);
    label->setJustificationType(juce::Justification::centredTop);
    label->setMinimumHorizontalScale(1.0f);
    addAndMakeVisible(*label);
}

CallOutBoxLabelComponent::~CallOutBoxLabelComponent() = default;

void CallOutBoxLabelComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // At a height of 190 the product is 9.5, cut to 9, so the label loses 18 pixels in both
    // directions.
    const int m = static_cast<int>(0.05 * h);
    label->setBounds(m, m, std::max(0, w - 2 * m), std::max(0, h - 2 * m));
}

void CallOutBoxLabelComponent::launch(juce::Component& page, const juce::Component& button, const juce::String& text, float heightRatio,
                                      float widthFraction, float heightFraction)
{
    auto content = std::make_unique<CallOutBoxLabelComponent>(juce::translate(text), heightRatio);
    content->setSize(juce::roundToInt(page.getWidth() * widthFraction), juce::roundToInt(page.getHeight() * heightFraction));
    // The bounds are in the coordinates of the button's parent, so the button must be a direct
    // child of page.
    juce::CallOutBox::launchAsynchronously(std::move(content), button.getBoundsInParent(), &page);
}
