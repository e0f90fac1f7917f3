#pragma once

#include "framework/core/Singleton.h"
#include "framework/core/Uncopyable.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Five small look-and-feels that views give single buttons, one per process each (built on
// first use). Their colours do not follow the theme. The first four build the product
// look-and-feel too, whose typefaces they draw with.

/** The product's pill with its text in Inter Bold at 0.4 of the height; a disabled button is
    dimmed to half. */
class RigvaleBoldTextButtonLookAndFeel : public juce::LookAndFeel_V4,
                                         public Ostrum::Singleton<RigvaleBoldTextButtonLookAndFeel>,
                                         private Ostrum::Uncopyable
{
public:
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

private:
    RigvaleBoldTextButtonLookAndFeel();
    friend class Ostrum::Singleton<RigvaleBoldTextButtonLookAndFeel>;
};

/** The base of the three alternative text buttons: a black button with corners of radius 4 that
    brightens while hovered, its text by its toggle state. */
class RigvaleAlternativeTextButtonLookAndFeel : public juce::LookAndFeel_V4, private Ostrum::Uncopyable
{
public:
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

protected:
    /** The text's font for a button of that height. */
    virtual juce::Font textFont(int buttonHeight) const = 0;

    RigvaleAlternativeTextButtonLookAndFeel();
};

/** Inter Regular at max(0.4 h, 14). */
class RigvaleAltTextButtonLookAndFeel : public RigvaleAlternativeTextButtonLookAndFeel,
                                        public Ostrum::Singleton<RigvaleAltTextButtonLookAndFeel>
{
protected:
    juce::Font textFont(int buttonHeight) const override;

private:
    RigvaleAltTextButtonLookAndFeel() = default;
    friend class Ostrum::Singleton<RigvaleAltTextButtonLookAndFeel>;
};

/** Inter Bold at max(0.4 h, 14). */
class RigvaleBoldAltTextButtonLookAndFeel : public RigvaleAlternativeTextButtonLookAndFeel,
                                            public Ostrum::Singleton<RigvaleBoldAltTextButtonLookAndFeel>
{
protected:
    juce::Font textFont(int buttonHeight) const override;

private:
    RigvaleBoldAltTextButtonLookAndFeel() = default;
    friend class Ostrum::Singleton<RigvaleBoldAltTextButtonLookAndFeel>;
};

/** Inter Regular at 0.75 h. */
class RigvaleAltLargeTextButtonLookAndFeel : public RigvaleAlternativeTextButtonLookAndFeel,
                                             public Ostrum::Singleton<RigvaleAltLargeTextButtonLookAndFeel>
{
protected:
    juce::Font textFont(int buttonHeight) const override;

private:
    RigvaleAltLargeTextButtonLookAndFeel() = default;
    friend class Ostrum::Singleton<RigvaleAltLargeTextButtonLookAndFeel>;
};

/** A toggle button with a rounded tick box left of its text, the text at the button's height. */
class RigvaleAltToggleButtonLookAndFeel : public juce::LookAndFeel_V4,
                                          public Ostrum::Singleton<RigvaleAltToggleButtonLookAndFeel>,
                                          private Ostrum::Uncopyable
{
public:
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void changeToggleButtonWidthToFitText(juce::ToggleButton&) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool enabled, bool highlighted,
                     bool down) override;

private:
    RigvaleAltToggleButtonLookAndFeel() = default;
    friend class Ostrum::Singleton<RigvaleAltToggleButtonLookAndFeel>;
};
