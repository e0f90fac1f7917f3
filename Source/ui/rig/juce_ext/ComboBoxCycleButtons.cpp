/*
 * Steps a combo box to the previous or next item when one of two joined arrow buttons is clicked.
 * The constructor registers this component as the listener of both buttons, so a click arrives in
 * buttonClicked, which has steppedIndex work out the target index and then selects that item by
 * its id. No position is kept here: the selection is read from the box at each click, so changes
 * made elsewhere are followed.
 */
#include "Source/ui/rig/juce_ext/ComboBoxCycleButtons.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

ComboBoxCycleButtons::ComboBoxCycleButtons(juce::ComboBox& box) : comboBox(box)
{
    for (juce::DrawableButton* button : { &previousButton, &nextButton })
    {
        addAndMakeVisible(*button);
        button->setEdgeIndent(0);
        button->setLookAndFeel(&RigvaleAltTextButtonLookAndFeel::getInstance());
        button->addListener(this);
    }
    previousButton.setConnectedEdges(juce::Button::ConnectedOnRight);
    nextButton.setConnectedEdges(juce::Button::ConnectedOnLeft);
    updateIcons();
}

ComboBoxCycleButtons::~ComboBoxCycleButtons()
{
    // The buttons borrow a shared look-and-feel.
    previousButton.setLookAndFeel(nullptr);
    nextButton.setLookAndFeel(nullptr);
}

void ComboBoxCycleButtons::updateIcons()
{
    const bool dark = RigvaleLookAndFeel::getInstance().isDarkMode();
    const juce::Colour text(dark ? 0xffffffff : 0xff000000);
    const juce::Colour panel(dark ? 0xff161616 : 0xffb6b6b6);
    const std::pair<juce::DrawableButton*, const char*> arrows[] = { { &previousButton, "IconArrowLeft.svg" },
                                                                     { &nextButton, "IconArrowRight.svg" } };
    for (const auto& [button, icon] : arrows)
    {
        if (auto drawing = RigvaleResourceLoader::getDrawable(icon))
        {
            // Only the black parts of the icon take the theme's text colour.
            drawing->replaceColour(juce::Colour(0xff000000), text);
            // The button copies the drawing, so it may be released at the end of this block.
            button->setImages(drawing.get());
        }
        button->setColour(juce::TextButton::buttonColourId, panel);
        // JUCE's button background takes its outline from the combo box's colour id, as buttons
        // have none of their own.
        button->setColour(juce::ComboBox::outlineColourId, text.withAlpha(static_cast<juce::uint8>(0x80)));
    }
}

void ComboBoxCycleButtons::resized()
{
    const int half = static_cast<int>(getWidth() * 0.5);
    previousButton.setBounds(0, 0, half, getHeight());
    nextButton.setBounds(half, 0, half, getHeight());
}

int ComboBoxCycleButtons::steppedIndex(int count, int selected, int first, int last, bool forward)
{
    if (count < 2)
        return -1;
    if (forward)
    {
        // With 5 items and no range, forward from 4 gives 5 and wraps to 0; with last at 3,
        // forward from 3 wraps to first.
        const int j = selected + 1;
        if ((last < 0 && j >= count) || (last >= 0 && j > last))
            return first >= 0 ? first : 0;
        return j;
    }
    // Back from 0, or from no selection, gives a negative index, which wraps to last or, without
    // that bound, to count - 1.
    const int j = selected - 1;
    if ((first >= 0 && j < first) || (first < 0 && j < 0))
        return last >= 0 ? last : count - 1;
    return j;
}

void ComboBoxCycleButtons::buttonClicked(juce::Button* button)
{
    if (button != &previousButton && button != &nextButton)
        return;
    const int j = steppedIndex(comboBox.getNumItems(), comboBox.getSelectedItemIndex(), firstIndex, lastIndex, button == &nextButton);
    if (j < 0)
        return;
    // An index that names no item has the id 0, which clears the selection.
    comboBox.setSelectedId(comboBox.getItemId(j), juce::sendNotificationAsync);
}
