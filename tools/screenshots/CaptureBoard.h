#pragma once

// The capture wizard's panel area for the screenshot tool: a page on the harness's capture bench,
// placed as the wizard places it, in the theme.

#include "Source/ui/capture/juce_ext/NeuralMimeonPageBase.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "tests/ui/harness/CaptureBench.h"

#include <memory>

namespace Screenshots
{

/** The wizard's panel area (980 x 637) with the page at (0, 60), as the wizard places it. */
class CaptureBoard : public juce::Component
{
public:
    explicit CaptureBoard(bool dark)
    {
        RigvaleLookAndFeel::getInstance().setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
        setSize(980, 637);
    }

    void place(std::unique_ptr<NeuralMimeonPageBase> newPage)
    {
        page = std::move(newPage);
        addAndMakeVisible(*page);
        resized();
    }

    void resized() override
    {
        if (page == nullptr)
            return;
        const double s = getWidth() / 980.0;
        page->setBounds(0, juce::roundToInt(60 * s), getWidth(), juce::roundToInt(517 * s));
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

    RigvaleDefaultLookAndFeel defaultLook;
    UiHarness::CaptureBench bench;
    std::unique_ptr<NeuralMimeonPageBase> page;
};

} // namespace Screenshots
