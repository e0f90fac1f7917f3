#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Rigvale::Sharing
{

/** The form in which a signed-in account holder without a user on the sharing service chooses
    the public user name. It only collects the text and ends its parent's (the hosting alert
    window's) modal state: 1 for "Save username", 0 for "Cancel"; the sharing manager validates,
    registers and reports. The length hint is only shown: the service's rule decides. */
class RegisterWindow final : public juce::Component
{
public:
    RegisterWindow();

    void resized() override;

    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

private:
    void endParentModalState(int result);

    juce::Label titleLabel, headingLabel, subheadingLabel, lengthHintLabel;
    juce::TextEditor nameEditor;
    juce::Label profileNoteLabel;
    juce::TextButton saveButton, cancelButton;
    juce::Typeface::Ptr boldTypeface, regularTypeface;
};

} // namespace Rigvale::Sharing
