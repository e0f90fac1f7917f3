#pragma once

// The content of the capture pages' information call-outs: one block of text in the regular
// typeface, its font a fraction of the label's height, inside a margin taken from the height.

#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CallOutBoxLabelComponent : public juce::Component
{
public:
    CallOutBoxLabelComponent(const juce::String& text, float heightRatio);
    ~CallOutBoxLabelComponent() override;

    /** The label inside a margin of the integer part of 0.05 x the height on every side. */
    void resized() override;

    AutoResizableLabel& getLabel() noexcept { return *label; }

    /** Opens a call-out with the text sized to fractions of the page, pointing at the button,
        without blocking; the call-out owns its content. */
    static void launch(juce::Component& page, const juce::Component& button, const juce::String& text, float heightRatio,
                       float widthFraction, float heightFraction);

private:
    std::unique_ptr<AutoResizableLabel> label;
};
