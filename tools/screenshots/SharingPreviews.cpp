// The sharing views: the user-name form in the embedded alert box the sharing manager shows it in.

#include "tools/screenshots/Previews.h"

#include "Source/sharing/juce_ext/RegisterWindow.h"
#include "tools/artwork/Style.h"

namespace Screenshots
{
namespace
{

/** The toolkit's look in the theme's colours, until the product's dialog look-and-feel is built. */
class DialogLook : public juce::LookAndFeel_V4
{
public:
    explicit DialogLook(const Artwork::Theme& theme)
    {
        setColour(juce::Label::textColourId, theme.text);
        setColour(juce::TextEditor::backgroundColourId, theme.well);
        setColour(juce::TextEditor::textColourId, theme.text);
        // The outline goes by the theme's dark flag: the light edge colour on a dark theme, the
        // dark edge colour on a light one.
        setColour(juce::TextEditor::outlineColourId, theme.dark ? theme.edgeLight : theme.edgeDark);
        setColour(juce::TextEditor::focusedOutlineColourId, theme.accent);
        setColour(juce::TextButton::buttonColourId, theme.panelRaised);
        setColour(juce::TextButton::textColourOffId, theme.text);
        setColour(juce::ComboBox::outlineColourId, theme.edgeDark);
    }
};

// Paints the box itself and lays the real form over it; the form sets no look here, so it takes
// its colours from this parent.
class RegisterFormPreview : public juce::Component
{
public:
    explicit RegisterFormPreview(bool dark) : theme(Artwork::Theme::of(dark)), look(theme)
    {
        setSize(430, 420);
        setLookAndFeel(&look);
        addAndMakeVisible(form);
        // A margin of 40 on each side: 40 + 350 + 40 = 430 across and 40 + 340 + 40 = 420 down.
        // The painted box is inset by 20, which leaves 20 between its border and the form.
        form.setBounds(40, 40, 350, 340);
    }

    // The look is a member and dies before the Component base does, so the base must let go of it
    // first.
    ~RegisterFormPreview() override { setLookAndFeel(nullptr); }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(theme.canvas);
        const auto box = getLocalBounds().reduced(20).toFloat();
        g.setColour(theme.panel);
        g.fillRoundedRectangle(box, 8.0f);
        g.setColour(theme.edgeLight);
        // Half a pixel inwards, so that the one-pixel stroke stays inside the filled box.
        g.drawRoundedRectangle(box.reduced(0.5f), 8.0f, 1.0f);
    }

private:
    // Declared before the look, whose constructor reads its colours; members are initialised in
    // this order.
    const Artwork::Theme& theme;
    DialogLook look;
    Rigvale::Sharing::RegisterWindow form;
};

} // namespace

std::unique_ptr<juce::Component> registerForm(bool dark) { return std::make_unique<RegisterFormPreview>(dark); }

} // namespace Screenshots
