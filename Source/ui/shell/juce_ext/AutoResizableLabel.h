#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A caption whose font height follows its own height: height times the ratio (1 until set). */
class AutoResizableLabel : public juce::Label
{
public:
    AutoResizableLabel(const juce::String& name, const juce::String& text);
    ~AutoResizableLabel() override;

    /** The typeface at the label's current height times the ratio, kept through resizes. */
    void setTypefaceAndHeightRatio(juce::Typeface::Ptr typeface, float ratio);

    float getHeightRatio() const noexcept { return heightRatio; }

    void resized() override;

private:
    float heightRatio = 1.0f;
};
