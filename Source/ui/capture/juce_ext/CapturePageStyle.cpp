/*
 * Makes and colours the widgets the capture pages share, and paints their backdrop. Icons are
 * loaded from the resource archive and recoloured first, then handed to the buttons; everything
 * takes its colours from the constants of the namespace, so the pages hold none of this
 * themselves.
 */
#include "Source/ui/capture/juce_ext/CapturePageStyle.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

namespace CaptureStyle
{

std::unique_ptr<AutoResizableLabel> makeLabel(const juce::String& name, const juce::String& text, bool bold, float fontHeight,
                                              float designHeight, juce::Justification justification)
{
    auto label = std::make_unique<AutoResizableLabel>(name, juce::translate(text));
    // A font of 18 in a design height of 36 gives the ratio 0.5, so the text grows with the label.
    label->setTypefaceAndHeightRatio(bold ? RigvaleLookAndFeel::getBoldTypeface() : RigvaleLookAndFeel::getRegularTypeface(),
                                     fontHeight / designHeight);
    label->setJustificationType(justification);
    label->setMinimumHorizontalScale(1.0f);
    // The parameter text hides the colour of the same name here, hence the qualified name.
    label->setColour(juce::Label::textColourId, CaptureStyle::text);
    return label;
}

std::unique_ptr<juce::Drawable> recolouredIcon(const juce::String& entryName, juce::Colour colour)
{
    auto drawable = RigvaleResourceLoader::getDrawable(entryName);
    if (drawable != nullptr)
        drawable->replaceColour(juce::Colour(0xff000000), colour);
    return drawable;
}

void makeIconToggle(juce::DrawableButton& button, const juce::String& iconName, int radioGroup)
{
    const auto normal = recolouredIcon(iconName, text);
    const auto on = recolouredIcon(iconName, good);
    // The button copies the drawings, so the local ones may go at the end of the function. A
    // missing icon passes null, which leaves that state without an image.
    button.setImages(normal.get(), nullptr, nullptr, nullptr, on.get());
    button.setClickingTogglesState(true);
    button.setRadioGroupId(radioGroup, juce::dontSendNotification);
    button.setEdgeIndent(0);
    button.setColour(juce::DrawableButton::backgroundOnColourId, toggleOn);
}

void makeInfoButton(juce::DrawableButton& button)
{
    const auto normal = recolouredIcon("IconInfo.svg", text);
    const auto over = recolouredIcon("IconInfo.svg", text.withAlpha(0.7f));
    button.setImages(normal.get(), over.get());
    button.setEdgeIndent(0);
}

void styleComboBox(juce::ComboBox& box)
{
    box.setColour(juce::ComboBox::backgroundColourId, field);
    box.setColour(juce::ComboBox::textColourId, text);
    box.setColour(juce::ComboBox::arrowColourId, text);
    box.setColour(juce::ComboBox::focusedOutlineColourId, text);
    box.setColour(juce::ComboBox::outlineColourId, toggleOn);
}

void paintPanels(juce::Graphics& g, juce::Rectangle<int> page, std::initializer_list<juce::Rectangle<float>> fractions)
{
    g.fillAll(background);
    g.setColour(panel);
    const auto w = static_cast<float>(page.getWidth()), h = static_cast<float>(page.getHeight());
    // Only the size of page is used, not its position: x = 0.25 on a page 800 wide starts at 200.
    // The corner radius stays in pixels and does not scale.
    for (const auto& f : fractions)
        g.fillRoundedRectangle(f.getX() * w, f.getY() * h, f.getWidth() * w, f.getHeight() * h, panelCorner);
}

} // namespace CaptureStyle
