#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A square button drawn as a filled background with a diagonal cross: the background in the
    button colour (a little see-through under the mouse), the cross in the text colour. */
class CloseButtonX : public juce::Button
{
public:
    explicit CloseButtonX(const juce::String& name);

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};
