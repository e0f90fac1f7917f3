// The drawing rules of the product look-and-feel (its colours and typefaces are in
// RigvaleLookAndFeel.cpp).

#include "Source/ui/shell/juce_ext/DocumentWindowButtons.h"
#include "Source/ui/shell/juce_ext/LookAndFeelRules.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include <algorithm>

namespace Rules = LookAndFeelRules;

// The colour the toolkit passes is not used; the rule gets the button itself.
void RigvaleLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    Rules::drawPillBackground(g, button, highlighted, down, 0.2f);
}

// The text is 0.4 of the height but at least 14: a button 30 high would get 12 and is lifted to
// 14, one 50 high gets 20.
void RigvaleLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    // Made from the bold face, then given the plain style: the face is dropped and found again by
    // family and style, Inter Regular.
    const float height = std::max(0.4f * static_cast<float>(button.getHeight()), 14.0f);
    // The plain style reaches the regular branch of getTypefaceForFont by the family name Inter.
    // The toolkit resolves fonts through its default look, so this counts on RigvaleLookAndFeel
    // being that default.
    const juce::Font font = juce::Font(getBoldTypeface()).withHeight(height).withStyle(juce::Font::plain);
    // While hovered the text takes the button's own colour id, white in the table; pressing
    // returns it to the toggle state's colour. findColour lets a colour set on the button win.
    const juce::Colour colour =
        (highlighted && !down) ? button.findColour(juce::TextButton::buttonColourId) : Rules::toggleStateTextColour(button, 0.2f);
    Rules::drawButtonText(g, button, font, colour, 1.0f);
}

void RigvaleLookAndFeel::drawDrawableButton(juce::Graphics& g, juce::DrawableButton& button, bool, bool)
{
    const bool on = button.getToggleState();
    g.fillAll(button.findColour(on ? juce::DrawableButton::backgroundOnColourId : juce::DrawableButton::backgroundColourId));
    // The other styles get the background alone, with no label.
    if (button.getStyle() != juce::DrawableButton::ImageAboveTextLabel)
        return;
    const int w = button.getWidth(), h = button.getHeight();
    // A quarter of the height, capped at 16: a button 40 high gets 10, one 80 high would get 20
    // and gets 16.
    const int textHeight = std::min(16, juce::roundToInt(0.25f * static_cast<float>(h)));
    const juce::Colour text = button.findColour(on ? juce::DrawableButton::textColourOnId : juce::DrawableButton::textColourId);
    g.setColour(Rules::multipliedAlpha(text, button.isEnabled() ? 1.0f : 0.2f));
    g.setFont(static_cast<float>(textHeight));
    // At 60 by 80 the label is 56 wide and runs from 63 to 79, which leaves 1 free below it and 2
    // on each side.
    g.drawFittedText(button.getButtonText(), 2, h - textHeight - 1, w - 4, textHeight, juce::Justification::centred, 1);
}

// The base applies its own 0.3 to a disabled button afterwards, so the factor here cancels it: an
// opacity of 0.9 is passed as 0.6, and 0.6 times 0.3 is 0.18, which is 0.2 of 0.9. An enabled
// button passes its opacity unchanged.
void RigvaleLookAndFeel::drawImageButton(juce::Graphics& g, juce::Image* image, int x, int y, int w, int h, const juce::Colour& overlay,
                                         float opacity, juce::ImageButton& button)
{
    // The toolkit's image button draws a disabled button at 0.3 of the opacity; this look at 0.2.
    juce::LookAndFeel_V4::drawImageButton(g, image, x, y, w, h, overlay, opacity * (button.isEnabled() ? 1.0f : 0.2f / 0.3f), button);
}

void RigvaleLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    Rules::fillTextEditorBackground(g, width, height, editor);
}

void RigvaleLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    Rules::drawTextEditorOutline(g, width, height, editor);
}

void RigvaleLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& layout)
{
    // The toolkit sizes the alert's buttons with the same getAlertWindowButtonHeight, so the
    // drawing and the layout stay in step. The background is lightened from the window's own
    // colour, so one set on the window still counts.
    Rules::drawAlertBox(g, alert, textArea, layout, alert.findColour(juce::AlertWindow::backgroundColourId).brighter(0.1f),
                        getAlertWindowButtonHeight());
}

// Changing the height alone keeps the embedded face, so these bold fonts stay bold, unlike the one
// in drawButtonText, which is given a style.
juce::Font RigvaleLookAndFeel::getAlertWindowTitleFont() { return juce::Font(getBoldTypeface()).withHeight(18.0f); }
juce::Font RigvaleLookAndFeel::getAlertWindowMessageFont() { return juce::Font(getRegularTypeface()).withHeight(16.0f); }
juce::Font RigvaleLookAndFeel::getAlertWindowFont() { return juce::Font(getBoldTypeface()).withHeight(14.0f); }

void RigvaleLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // withAlpha replaces the alpha instead of scaling it, so any transparency in the arrow's own
    // colour is lost. The pressed state and the button area are ignored, so a pressed box looks
    // the same.
    const juce::Colour arrow = box.findColour(juce::ComboBox::arrowColourId).withAlpha(box.isEnabled() ? 0.9f : 0.2f);
    Rules::drawComboBox(g, width, height, box, box.findColour(juce::ComboBox::backgroundColourId), arrow);
}

void RigvaleLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    Rules::positionComboBoxText(box, label, getRegularTypeface());
}

void RigvaleLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label) { Rules::drawLabel(g, label, getLabelFont(label), 0.2f); }

void RigvaleLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float position, float minPosition,
                                          float maxPosition, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    Rules::drawLinearSlider(g, *this, x, y, width, height, position, minPosition, maxPosition, style, slider, RigvalePalette::black);
}

// The toolkit insets the ends of a linear track by this value, so changing it also moves the
// positions that drawLinearSlider receives.
int RigvaleLookAndFeel::getSliderThumbRadius(juce::Slider& slider) { return Rules::sliderThumbDiameter(slider); }

juce::Button* RigvaleLookAndFeel::createDocumentWindowButton(int buttonType)
{
    Rules::WindowButtonShapes shapes;
    // A button type without shapes yields null; otherwise shapes is filled in and the caller owns
    // the new button.
    if (!Rules::windowButtonShapes(buttonType, shapes))
        return nullptr;
    return new RigvaleLookAndFeelDocumentWindowButton(shapes.name, RigvalePalette::white, shapes.normal, shapes.toggled);
}

void RigvaleLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    Rules::drawTooltip(g, *this, text, width, height, 0.0f);
}

void RigvaleLookAndFeel::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName, int,
                                               int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags)
{
    // The colour is looked up on the header, so one set there wins over the table. A header 20
    // high gets bold text 15 high.
    Rules::drawTableHeaderColumn(g, header, columnName, width, height, isMouseOver, isMouseDown, columnFlags,
                                 header.findColour(juce::TableHeaderComponent::textColourId),
                                 juce::Font(getBoldTypeface()).withHeight(0.75f * static_cast<float>(height)), 1.0f);
}

void RigvaleLookAndFeel::drawCallOutBoxBackground(juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                                  juce::Image& cachedShadow)
{
    // The shadow is the costly part: drawn once per box into the image the toolkit keeps for it.
    if (cachedShadow.isNull())
    {
        // The image is as large as the box and starts out transparent, so it holds nothing but the
        // shadow. The toolkit empties it when the box's outline is worked out anew, and the next
        // paint then draws it again.
        cachedShadow = juce::Image(juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadow(cachedShadow);
        // Black at 178 of 255, about 70 percent, blurred over a radius of 8 and shifted 2 down.
        juce::DropShadow(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0xb2)), 8, { 0, 2 }).drawForPath(shadow, path);
    }
    // Shadow, fill and outline go on in this order, each over the one before. The fill's alpha
    // 0xcc is 80 percent, so the shadow and whatever lies behind the box show through a little.
    g.drawImageAt(cachedShadow, 0, 0);
    g.setColour(juce::Colour(0xcc161616));
    g.fillPath(path);
    g.setColour(juce::Colour(0xcc959595));
    g.strokePath(path, juce::PathStrokeType(1.0f));
}
