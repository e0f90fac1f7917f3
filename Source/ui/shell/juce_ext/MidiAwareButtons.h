#pragma once

#include "Source/ui/shell/juce_ext/MidiConfigurableControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A toolkit button with the MIDI-learn menu: while the menu has items, the right button alone
    opens it and never presses the button; every other press is the button's own. */
template <class ButtonClass>
class MidiAwareButton : public ButtonClass, public MidiConfigurableControl
{
public:
    using ButtonClass::ButtonClass;

    void mouseDown(const juce::MouseEvent& e) override
    {
        if (!isMenuTrigger(e.mods))
            ButtonClass::mouseDown(e);
    }

    void mouseDrag(const juce::MouseEvent& e) override
    {
        if (!isMenuTrigger(e.mods))
            ButtonClass::mouseDrag(e);
    }

    void mouseUp(const juce::MouseEvent& e) override
    {
        if (isMenuTrigger(e.mods))
            showMenu();
        else
            ButtonClass::mouseUp(e);
    }
};

/** A drawable button (image on the button's background) with the MIDI-learn menu. */
class DrawableButtonMidiAware : public MidiAwareButton<juce::DrawableButton>
{
public:
    explicit DrawableButtonMidiAware(const juce::String& name)
        : MidiAwareButton<juce::DrawableButton>(name, juce::DrawableButton::ImageOnButtonBackground)
    {
    }
};

/** A text button with the MIDI-learn menu. */
class TextButtonMidiAware : public MidiAwareButton<juce::TextButton>
{
public:
    explicit TextButtonMidiAware(const juce::String& name) : MidiAwareButton<juce::TextButton>(name) {}
};
