#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The drawing rules the product look-and-feel, its button variants and the dialog look-and-feel
    share, each with the few values in which they differ. Colours named by an id are looked up
    on the component being drawn (the component first, then its look-and-feel). */
namespace LookAndFeelRules
{

/** (0.5, 0.5, max(w - 1, 0), max(h - 1, 0)): a 1 px line drawn on it stays inside the pixels. */
juce::Rectangle<float> insetRectangle(int width, int height);

/** The colour with its alpha multiplied by f (rounded, at most 255). */
juce::Colour multipliedAlpha(juce::Colour colour, float f);

/** Fills the button's inset rectangle with corner radius r in the fill and outlines it 1 px in
    its ComboBox::outlineColourId; a button connected on its left or right edge gets square
    corners there (top and bottom connections round as usual). */
void fillButtonShape(juce::Graphics&, juce::Button&, juce::Colour fill, float radius);

/** The pill of a text button: transparent while hovered, else TextButton::buttonColourId; down
    or toggled on, buttonOnColourId (alpha times the disabled factor when disabled, 20 %
    contrasting while down) laid over buttonColourId. */
void drawPillBackground(juce::Graphics&, juce::Button&, bool highlighted, bool down, float disabledAlpha);

/** The alternative background, from the colour the toolkit passes in: saturation 1.3 or 0.9
    times by focus, alpha 0.2 times when disabled, contrasting by 0.2 down or 0.05 hovered, corner
    radius 4. */
void drawAlternativeBackground(juce::Graphics&, juce::Button&, juce::Colour colour, bool highlighted, bool down);

/** TextButton::textColourOnId or textColourOffId by the toggle state, alpha times the factor
    when the button is disabled. */
juce::Colour toggleStateTextColour(juce::TextButton&, float disabledAlpha);

/** The text of a text button in the font and colour: indented by min(round(0.6 font height),
    min(w, h) / 4) left and right and min(4, round(0.3 h)) top and bottom, centred, two lines at
    most; nothing when no width is left. */
void drawButtonText(juce::Graphics&, juce::TextButton&, const juce::Font&, juce::Colour, float minimumHorizontalScale);

/** A combo box: the fill and the 1 px outline (ComboBox::outlineColourId) with radius 4, and the
    chevron (w - 17, h/2 - 2) -> (w - 12, h/2 + 3) -> (w - 7, h/2 - 2) stroked 2 px. */
void drawComboBox(juce::Graphics&, int width, int height, juce::ComboBox&, juce::Colour fill, juce::Colour arrow);

/** The combo box's label: (1, 1, w - 20, h - 2), the typeface at min(0.6 h, 16), centred. */
void positionComboBoxText(juce::ComboBox&, juce::Label&, juce::Typeface::Ptr regular);

/** A label: its background with radius 4, its text in the font (alpha times the factor when
    disabled) and its outline; while it is edited the outline shows only when it is enabled. */
void drawLabel(juce::Graphics&, juce::Label&, const juce::Font&, float disabledAlpha);

/** The text editor's background and outline (plain, with a bottom line, inside an alert window). */
void fillTextEditorBackground(juce::Graphics&, int width, int height, juce::TextEditor&);
void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&);

/** min(12, truncate(0.85 h)) for horizontal sliders, min(12, truncate(0.85 w)) otherwise. */
int sliderThumbDiameter(const juce::Slider&);

/** A single-value linear slider: the track min(6, a quarter of its breadth) thick, the filled part
    up to the thumb, and the thumb of the look-and-feel's thumb size outlined 0.1 of it thick.
    Bars and two- or three-value sliders are drawn by the toolkit's look. */
void drawLinearSlider(juce::Graphics&, juce::LookAndFeel_V4&, int x, int y, int width, int height, float position, float minPosition,
                      float maxPosition, juce::Slider::SliderStyle, juce::Slider&, juce::Colour thumbOutline);

/** An alert window: 2 px outline and fill with radius 8, the icon (80 px of width) in the icon
    colour, the message from x = 1 + icon width, y = 30. */
void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&, juce::Colour iconColour,
                  int buttonHeight);

/** A table header cell: the highlight under the mouse, the sort arrow in the arrow colour and
    the column name in the font, left-aligned on one line. */
void drawTableHeaderColumn(juce::Graphics&, juce::TableHeaderComponent&, const juce::String& name, int width, int height, bool isMouseOver,
                           bool isMouseDown, int columnFlags, juce::Colour arrowColour, const juce::Font&, float minimumHorizontalScale);

/** A tooltip in the look-and-feel's own tooltip colours, corners of the radius (0: square). */
void drawTooltip(juce::Graphics&, juce::LookAndFeel&, const juce::String& text, int width, int height, float cornerRadius);

/** The shapes of a title-bar button by the toolkit's button type; false for any other type. */
struct WindowButtonShapes
{
    juce::String name;
    juce::Path normal, toggled;
};
bool windowButtonShapes(int buttonType, WindowButtonShapes& shapes);

/** The background a title-bar button paints: the enclosing window look's widget background, or
    grey when that look is no LookAndFeel_V4. */
juce::Colour windowButtonBackground(juce::Button&);

/** Fills the shape scaled into the square of the button's height, centred and reduced by 0.3 h. */
void fillWindowButtonShape(juce::Graphics&, juce::Button&, const juce::Path& shape);

} // namespace LookAndFeelRules
