/*
 * Builds and lays out the form for choosing a user name. The constructor sets the texts and wires
 * both buttons to end the parent's modal state, so the form has to sit inside a modal parent for a
 * click to have an effect. The layout scales with the window's height: each resize computes one
 * unit, places the rows from the top down and then sets the fonts from the same unit.
 */
#include "Source/sharing/juce_ext/RegisterWindow.h"

#include "Source/ui/fonts/EmbeddedFonts.h"

namespace Rigvale::Sharing
{

namespace
{

juce::Typeface::Ptr typefaceOf(RigvaleFonts::EmbeddedFont font) { return juce::Typeface::createSystemTypefaceFor(font.data, font.size); }

// The component's name is set to the shown text as well. Setting the text sends no change message
// to listeners.
void setUpLabel(juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setName(text);
    label.setText(text, juce::dontSendNotification);
    label.setJustificationType(justification);
}

} // namespace

RegisterWindow::RegisterWindow()
    : boldTypeface(typefaceOf(RigvaleFonts::interBold())), regularTypeface(typefaceOf(RigvaleFonts::interRegular()))
{
    setUpLabel(titleLabel, "Join the community", juce::Justification::centred);
    setUpLabel(headingLabel, "Create a username", juce::Justification::centred);
    setUpLabel(subheadingLabel, "for your profile.", juce::Justification::centred);
    setUpLabel(lengthHintLabel, "Use between 6-30 characters.", juce::Justification::centredLeft);
    nameEditor.setTextToShowWhenEmpty("Create username", juce::Colour(0xff656565));
    nameEditor.setJustification(juce::Justification::centredLeft);
    setUpLabel(profileNoteLabel, "This appears in your Swapdeck profile.", juce::Justification::centredLeft);
    saveButton.setButtonText("Save username");
    cancelButton.setButtonText("Cancel");
    for (auto* button : { &saveButton, &cancelButton })
        button->getProperties().set("TextButtonFontProportion", 0.622);
    saveButton.onClick = [this] { endParentModalState(1); };
    cancelButton.onClick = [this] { endParentModalState(0); };

    for (juce::Component* child : std::initializer_list<juce::Component*>{ &titleLabel, &headingLabel, &subheadingLabel, &lengthHintLabel,
                                                                           &nameEditor, &profileNoteLabel, &saveButton, &cancelButton })
        addAndMakeVisible(child);
}

void RegisterWindow::endParentModalState(int result)
{
    // Without a parent there is no modal state to end, and the click does nothing.
    if (auto* parent = getParentComponent())
        parent->exitModalState(result);
}

void RegisterWindow::resized()
{
    const double width = getWidth();
    const double height = getHeight();
    // One layout unit in pixels. At a height of 339 it is 339 * 0.9587379 / 325, just above 1, so
    // the title (top 4, height 13) ends at 17 and the heading starts at 17 + 15 = 32.
    const double u = height * 0.9587379 / 325.0;
    // The side margins are equal: 0.058 + 0.884 + 0.058 = 1.
    const double left = 0.058 * width;
    const double contentWidth = 0.884 * width;
    const int x = static_cast<int>(left);
    const int w = static_cast<int>(contentWidth);
    // Each edge is computed from the placed edge it refers to and only then truncated, so the
    // truncation of one row carries into the next.
    const auto at = [u](int edge, double units) { return static_cast<int>(edge + units * u); };
    const auto tall = [u](double units) { return static_cast<int>(units * u); };
    const auto bold = [this, u](double units) { return juce::Font(boldTypeface).withHeight(static_cast<float>(units * u)); };

    titleLabel.setBounds(x, static_cast<int>(0.014563107 * height), w, tall(13));
    headingLabel.setBounds(x, at(titleLabel.getBottom(), 15), w, tall(40));
    subheadingLabel.setBounds(x, headingLabel.getBottom(), w, tall(40));
    // Measured from the heading, not from the subheading: of the 68 units the subheading takes 40,
    // and the rest leaves room for the length hint.
    nameEditor.setBounds(x, at(headingLabel.getBottom(), 68), w, tall(40));
    // The hint hangs above the editor, so the editor must be placed first.
    lengthHintLabel.setBounds(x, at(nameEditor.getY(), -13), w, tall(13));
    profileNoteLabel.setBounds(x, at(nameEditor.getBottom(), 1), w, tall(13));
    // The buttons are centred in the content: 0.19 + 0.62 + 0.19 = 1.
    const int buttonX = static_cast<int>(left + 0.19 * contentWidth);
    const int buttonWidth = static_cast<int>(0.62 * contentWidth);
    saveButton.setBounds(buttonX, at(nameEditor.getBottom(), 35), buttonWidth, tall(40));
    cancelButton.setBounds(buttonX, at(saveButton.getBottom(), 8), buttonWidth, tall(40));

    // Fonts depend on the unit, so they are set again on each resize, with the same unit counts as
    // the heights of their rows.
    titleLabel.setFont(bold(13));
    headingLabel.setFont(bold(40));
    subheadingLabel.setFont(bold(40));
    lengthHintLabel.setFont(bold(13));
    profileNoteLabel.setFont(bold(13));
    // Applies to text already typed too, which setFont alone would leave at its old size.
    nameEditor.applyFontToAllText(juce::Font(regularTypeface).withHeight(static_cast<float>(17 * u)));
}

} // namespace Rigvale::Sharing
