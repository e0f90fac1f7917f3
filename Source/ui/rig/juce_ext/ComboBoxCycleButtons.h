#pragma once

// A left and a right arrow beside a combo box, drawn as one split button: each click selects the
// previous or the next item, wrapping around at the ends, optionally within a range of the items
// (the impulse-response choosers cycle only through the files of their folder).

#include <juce_gui_basics/juce_gui_basics.h>

class ComboBoxCycleButtons : public juce::Component, public juce::Button::Listener
{
public:
    /** The pair for the combo box, which must outlive it. */
    explicit ComboBoxCycleButtons(juce::ComboBox& comboBox);
    ~ComboBoxCycleButtons() override;

    /** The arrow icons and colours of the current theme: arrows in the theme's text colour, on
        the theme's panel colour, outlined in the text colour at half opacity. */
    void updateIcons();

    /** The two halves of the pair side by side. */
    void resized() override;

    /** Selects the neighbour of the selected item (with notification). */
    void buttonClicked(juce::Button* button) override;

    /** The item index a step from selected (-1 for none) goes to among count items, within
        first..last (-1: no bound on that side); -1 when there is nothing to step (fewer than two
        items). */
    static int steppedIndex(int count, int selected, int first, int last, bool forward);

    juce::DrawableButton& getPreviousButton() noexcept { return previousButton; }
    juce::DrawableButton& getNextButton() noexcept { return nextButton; }

    /** The cycle range in item indices (separators and headings not counted); -1 for no bound. */
    int firstIndex = -1;
    int lastIndex = -1;

private:
    juce::DrawableButton previousButton{ "buttonPrevious", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton nextButton{ "buttonNext", juce::DrawableButton::ImageOnButtonBackground };
    juce::ComboBox& comboBox;
};
