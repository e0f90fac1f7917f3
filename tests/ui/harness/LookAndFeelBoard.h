#pragma once

// A sample board of every drawing rule of the product's look-and-feels, editor-sized (1200 x
// 843) on the theme's canvas: text buttons of the product and its variants in every
// state, toggle buttons, combo boxes, labels, text editors, linear sliders, a table header, alert
// boxes with and without icons, a tooltip, a call-out box, title-bar buttons in a window, image
// and drawable buttons, progress bars, a scroll bar and a dialog menu. The screenshot tool shows
// it; the benchmark paints it with the product's looks and with the toolkit's own. Alert windows
// lay themselves out on the screen, so they are on the board only when a display is there.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class RigvaleDefaultLookAndFeel;

namespace UiHarness
{

/** Which look-and-feel draws each part of the board. */
struct BoardLooks
{
    juce::LookAndFeel* product; // everything not named below
    juce::LookAndFeel* dialog;  // the dialog column
    juce::LookAndFeel* bold;    // bold pill buttons
    juce::LookAndFeel* alt;     // the alternative text buttons
    juce::LookAndFeel* boldAlt;
    juce::LookAndFeel* altLarge;
    juce::LookAndFeel* altToggle; // the tick-box toggles

    /** The product's looks, the product one in the theme (which it sets); the board then makes
        it the default look too, as the processor does. */
    static BoardLooks ofProduct(bool dark);

    /** One look for every part (a reference). */
    static BoardLooks allOf(juce::LookAndFeel& look);
};

class LookAndFeelBoard : public juce::Component
{
public:
    LookAndFeelBoard(bool dark, const BoardLooks& looks);
    ~LookAndFeelBoard() override;

    void paint(juce::Graphics&) override;

private:
    class Sample;
    struct Section
    {
        juce::String title;
        juce::Rectangle<int> area;
    };

    template <class Widget, class... Args>
    Widget& add(juce::LookAndFeel* look, juce::Rectangle<int> bounds, Args&&... args);

    /** Gives a product widget the theme's text colour under the ids, as a view does (the product's
        table keeps some text white in both themes). */
    void inThemeText(juce::Component& widget, std::initializer_list<int> colourIds) const;

    void caption(const juce::String& text, juce::Rectangle<int> area);
    void buildButtons();
    void buildToggles();
    void buildCombosAndLabels();
    void buildEditorsAndSliders();
    void buildTableAndAlerts();
    void buildWindowAndMenus();
    void buildProgressAndScrolling();

    bool dark;
    BoardLooks looks;
    std::unique_ptr<RigvaleDefaultLookAndFeel> defaultLook;
    juce::Colour text;
    std::vector<Section> sections;
    std::vector<juce::Rectangle<int>> dialogSurfaces; // the dialog look's widgets sit on its base colour
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> captions;
    std::vector<std::unique_ptr<juce::Component>> owned;
    double progress = 0.62, spinner = -1.0;
};

} // namespace UiHarness
