/*
 * Draws a headline and details on a warning panel, with all measures scaled by the width relative
 * to the design width. The same text layout serves getDesignHeight() at scale 1 and paint() at the
 * current scale, so the height asked for fits the text drawn.
 */
#include "Source/ui/shell/juce_ext/InstallationNotice.h"

#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include <cmath>

namespace
{
// Design measures: the margin around the text, the close button's side, the text sizes.
constexpr float margin = 12.0f, closeSide = 20.0f, headlineSize = 15.0f, detailsSize = 13.0f;

// The same warning colours in both themes.
const juce::Colour panel(0xf2401414), edge(0xffd0453a), textColour(0xffffffff);
} // namespace

InstallationNotice::InstallationNotice()
{
    close.setColour(juce::TextButton::buttonColourId, panel);
    close.setColour(juce::TextButton::textColourOffId, textColour);
    close.setTooltip("Hide this notice");
    // Only hides the panel: the texts stay, and a later setTexts() with some text shows it again.
    close.onClick = [this] { setVisible(false); };
    addAndMakeVisible(close);
    setVisible(false);
}

void InstallationNotice::setTexts(const juce::String& newHeadline, const juce::String& newDetails)
{
    headline = newHeadline;
    details = newDetails;
    setVisible(headline.isNotEmpty() || details.isNotEmpty());
    repaint();
}

juce::TextLayout InstallationNotice::layoutAt(float scale) const
{
    juce::AttributedString text;
    text.append(headline + "\n", juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(headlineSize * scale), textColour);
    text.append(details, juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(detailsSize * scale), textColour);
    text.setLineSpacing(2.0f * scale);
    juce::TextLayout layout;
    // Leaves room for the close button and three margins: 980 - 36 - 20 = 924 at scale 1, and 462
    // at half the width.
    layout.createLayout(text, (static_cast<float>(designWidth) - 3.0f * margin - closeSide) * scale);
    return layout;
}

// Rounded up so that a fraction of a pixel does not cut into the lower margin.
int InstallationNotice::getDesignHeight() const { return static_cast<int>(std::ceil(layoutAt(1.0f).getHeight() + 2.0f * margin)); }

void InstallationNotice::paint(juce::Graphics& g)
{
    const float scale = static_cast<float>(getWidth()) / static_cast<float>(designWidth);
    const juce::Rectangle<float> area = getLocalBounds().toFloat().reduced(0.5f);
    g.setColour(panel);
    g.fillRoundedRectangle(area, 4.0f * scale);
    g.setColour(edge);
    g.drawRoundedRectangle(area, 4.0f * scale, 1.5f * scale);
    const juce::TextLayout layout = layoutAt(scale);
    layout.draw(g, juce::Rectangle<float>(margin * scale, margin * scale, layout.getWidth(), layout.getHeight()));
}

void InstallationNotice::resized()
{
    const float scale = static_cast<float>(getWidth()) / static_cast<float>(designWidth);
    // At scale 1 the button is 20 wide and 6 from the edge, so it starts at 954, clear of the
    // text, which ends at 936.
    const int side = juce::roundToInt(closeSide * scale), inset = juce::roundToInt(margin * scale * 0.5f);
    close.setBounds(getWidth() - side - inset, inset, side, side);
}
