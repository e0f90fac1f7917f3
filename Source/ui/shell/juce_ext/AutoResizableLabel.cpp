/*
 * Keeps a label's font height at the label's height times a stored ratio, reapplied when the
 * typeface is set and on resize: a 40-pixel-high label at ratio 0.5 gets a 20-pixel font.
 */
#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"

AutoResizableLabel::AutoResizableLabel(const juce::String& name, const juce::String& text) : juce::Label(name, text) {}

AutoResizableLabel::~AutoResizableLabel() = default;

void AutoResizableLabel::setTypefaceAndHeightRatio(juce::Typeface::Ptr typeface, float ratio)
{
    heightRatio = ratio;
    setFont(juce::Font(typeface).withHeight(static_cast<float>(getHeight()) * heightRatio));
}

void AutoResizableLabel::resized()
{
    // The toolkit's label gives an open editor the whole label.
    juce::Label::resized();
    setFont(getFont().withHeight(static_cast<float>(getHeight()) * heightRatio));
}
