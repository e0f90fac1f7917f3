#pragma once

#include "framework/core/Singleton.h"
#include "framework/core/Uncopyable.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the editor's dialogs and of the sharing views: one fixed dark grey palette that
    does not follow the product's theme, its own instances of the Inter typefaces, and the
    product's drawing rules with a few differences (bold and italic default fonts, white hover
    text, larger alert windows, header and progress texts). */
class ActivationComponentsLookAndFeelImpl : public juce::LookAndFeel_V4
{
public:
    /** The dialog palette. */
    static constexpr juce::uint32 accentArgb = 0xffffffff;
    static constexpr juce::uint32 baseArgb = 0xff272727;
    static constexpr juce::uint32 textArgb = 0xffffffff;
    static constexpr juce::uint32 outlineArgb = 0xff959595;

    /** Alert windows made here are this much larger on every side than the toolkit lays them
        out, and their text buttons this much further right and down. */
    static constexpr int alertGrowth = 25;
    static constexpr int alertButtonShiftX = 25;
    static constexpr int alertButtonShiftY = 40;

    ActivationComponentsLookAndFeelImpl();

    /** What createAlertWindow does to the toolkit's alert window once it is laid out in this
        look: grows it around its centre and moves its text buttons. */
    static void enlargeAlertWindow(juce::AlertWindow&);

    /** This look's own typefaces, made once per process. */
    static juce::Typeface::Ptr getRegularTypeface();
    static juce::Typeface::Ptr getBoldTypeface();
    static juce::Typeface::Ptr getItalicTypeface();

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font&) override;
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::AlertWindow* createAlertWindow(const juce::String& title, const juce::String& message, const juce::String& button1,
                                         const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType iconType,
                                         int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuSectionHeader(juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& name) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox(juce::Graphics&, int width, int height, bool down, int, int, int, int, juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    void drawLabel(juce::Graphics&, juce::Label&) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float position, float minPosition, float maxPosition,
                          juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius(juce::Slider&) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawTableHeaderColumn(juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName, int columnId, int width,
                               int height, bool isMouseOver, bool isMouseDown, int columnFlags) override;
    void drawProgressBar(juce::Graphics&, juce::ProgressBar&, int width, int height, double progress, const juce::String& text) override;
};

/** The process-wide dialog look (built on first use; building it builds the product's). */
class ActivationComponentsLookAndFeel : public ActivationComponentsLookAndFeelImpl,
                                        public Ostrum::Singleton<ActivationComponentsLookAndFeel>,
                                        private Ostrum::Uncopyable
{
private:
    ActivationComponentsLookAndFeel() = default;
    friend class Ostrum::Singleton<ActivationComponentsLookAndFeel>;
};
