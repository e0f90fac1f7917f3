#pragma once

#include "framework/core/Singleton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Rigvale::Sharing
{

/** The look of a user's profile: the count buttons are plain text on a pill that shows only
    under the mouse or with the focus, in a font of 0.6 of the button's height. One per process,
    built on first use. */
class UserProfileLookAndFeel : public juce::LookAndFeel_V4, public Ostrum::Singleton<UserProfileLookAndFeel>
{
public:
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted,
                              bool down) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;

private:
    UserProfileLookAndFeel();
    friend class Ostrum::Singleton<UserProfileLookAndFeel>;
};

/** The follow button: a white pill with dark text ("Follow"), a dark pill with white text when
    on ("Following"). One per process, built on first use. */
class UserProfileFollowBtnLookAndFeel : public juce::LookAndFeel_V4, public Ostrum::Singleton<UserProfileFollowBtnLookAndFeel>
{
public:
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted,
                              bool down) override;

private:
    UserProfileFollowBtnLookAndFeel();
    friend class Ostrum::Singleton<UserProfileFollowBtnLookAndFeel>;
};

} // namespace Rigvale::Sharing
