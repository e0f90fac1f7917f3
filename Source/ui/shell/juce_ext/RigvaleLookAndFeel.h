#pragma once

#include "Source/ui/shell/juce_ext/RigvalePalette.h"

#include "framework/core/Singleton.h"
#include "framework/core/Uncopyable.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The product's look-and-feel, one per process and the toolkit's default while a processor
    that opened an editor lives (RigvaleDefaultLookAndFeel): the dark and light colour tables,
    the embedded Inter typefaces, the theme pictures of the footer and view buttons, and the
    drawing rules of the widgets (RigvaleLookAndFeelDrawing.cpp).

    Only the exact theme name "Dark" selects the dark table; any other text the light one. A
    theme change assigns every row of the table again and repaints nothing: the caller repaints.
    Colours a component sets on itself win over the table, as the toolkit looks at the component
    first. */
class RigvaleLookAndFeel : public juce::LookAndFeel_V4, public Ostrum::Singleton<RigvaleLookAndFeel>, private Ostrum::Uncopyable
{
public:
    static constexpr const char* darkThemeName = "Dark";
    static constexpr const char* lightThemeName = "Light";

    /** The scheme's widget background in both themes (the title-bar buttons paint on it). */
    static constexpr juce::uint32 widgetBackground = 0xff1f1f1f;

    ~RigvaleLookAndFeel() override;

    /** The one look when it has been made, else null. Nothing makes it before an editor is
        built: making it parses the typefaces, whose first use scans the system's fonts. */
    static RigvaleLookAndFeel* getInstanceIfMade() noexcept;

    void setTheme(const juce::String& themeName);
    const juce::String& getTheme() const noexcept { return theme; }
    bool isDarkMode() const noexcept { return theme == darkThemeName; }

    /** White in the dark theme (or when forced), else black. */
    const juce::Colour& getTextColour(bool forceDark = false) const;

    /** A see-through background of the theme: transparent black in the dark theme (or when
        forced), else transparent white. */
    const juce::Colour& getAccentColour(bool forceDark = false) const;

    /** The shared embedded typefaces, made once per process; each call adds a reference. */
    static juce::Typeface::Ptr getRegularTypeface();
    static juce::Typeface::Ptr getBoldTypeface();
    static juce::Typeface::Ptr getItalicTypeface();

    /** The theme's picture of each control (a null image when the archive lacks it). */
    juce::Image getKnobFooterImage() const;
    juce::Image getAmpCabViewSelectorImage() const;
    juce::Image getEqViewSelectorImage() const;
    juce::Image getFxViewSelectorImage() const;
    juce::Image getStompsViewSelectorImage() const;
    juce::Image getMidiButtonImage() const;
    juce::Image getThreeWayToggleImage() const;

    /** The entry name of a theme picture: base name, "DarkMode" or "LightMode", extension. */
    juce::String themedEntryName(const juce::String& baseName, const juce::String& extension) const;

    // Typeface resolution. Default sans-serif fonts resolve to Inter Regular whatever their
    // style, as the toolkit's own rule does once the default typeface is set. Fonts that name the
    // family Inter (a font given another style drops its typeface and is found again by family
    // and style) resolve to the embedded face of that style: this platform does not list
    // typefaces made from memory among its fonts.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    int getDefaultScrollbarWidth() override { return 9; }
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawDrawableButton(juce::Graphics&, juce::DrawableButton&, bool highlighted, bool down) override;
    void drawImageButton(juce::Graphics&, juce::Image*, int x, int y, int w, int h, const juce::Colour& overlay, float opacity,
                         juce::ImageButton&) override;
    void fillTextEditorBackground(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    /** A FocusedCaret: its blink timer runs only while its field has the focus. */
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override;
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override { return 35; }
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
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
    void drawCallOutBoxBackground(juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedShadow) override;

protected:
    RigvaleLookAndFeel();
    friend class Ostrum::Singleton<RigvaleLookAndFeel>;

private:
    juce::Image themeImage(const char* darkEntry, const char* lightEntry) const;

    juce::String theme;
};

/** Makes the product's look-and-feel the toolkit's default while at least one holder lives (a
    processor holds one from its first editor on), and gives the toolkit its own default back
    when the last one goes: the toolkit must not keep pointing at it when it shuts down, and the
    look-and-feel itself lives until the process ends. Message thread. */
class RigvaleDefaultLookAndFeel : private Ostrum::Uncopyable
{
public:
    RigvaleDefaultLookAndFeel();
    ~RigvaleDefaultLookAndFeel();

    /** How many holders live now. */
    static int getHolderCount() noexcept;
};
