/*
 * Fills a fixed-size component with live widgets and paints the backdrop they stand on. The
 * constructor runs the build functions once; they put widgets into the owned list and geometry
 * into the lists of sections, dialog surfaces and captions. The paint method reads only those
 * three lists, and JUCE then draws the child widgets over the result. Looks are borrowed pointers
 * that must outlive the board, and the destructor detaches them before it deletes the widgets.
 * Tooltips and the menu have no widget here, so small samples call the look's drawing functions at
 * paint time.
 */
#include "tests/ui/harness/LookAndFeelBoard.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/shell/juce_ext/ActivationComponentsLookAndFeel.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include <functional>

namespace UiHarness
{

// The theme is set on the shared instance, so a second call with the other value also changes what
// an existing board draws at its next repaint. The pointers must follow the field order of
// BoardLooks: they share one type, so the compiler would accept two that are swapped.
BoardLooks BoardLooks::ofProduct(bool dark)
{
    auto& look = RigvaleLookAndFeel::getInstance();
    look.setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
    return { &look,
             &ActivationComponentsLookAndFeel::getInstance(),
             &RigvaleBoldTextButtonLookAndFeel::getInstance(),
             &RigvaleAltTextButtonLookAndFeel::getInstance(),
             &RigvaleBoldAltTextButtonLookAndFeel::getInstance(),
             &RigvaleAltLargeTextButtonLookAndFeel::getInstance(),
             &RigvaleAltToggleButtonLookAndFeel::getInstance() };
}

// One pointer for each field of BoardLooks. A field added there without another entry here would
// be null, and the samples call through some of these pointers directly.
BoardLooks BoardLooks::allOf(juce::LookAndFeel& look) { return { &look, &look, &look, &look, &look, &look, &look }; }

/** A part drawn by calling the look-and-feel directly (tooltips, menus). */
class LookAndFeelBoard::Sample : public juce::Component
{
public:
    // The function receives the sample as well as the graphics context, so it can read the size at
    // the time of painting.
    explicit Sample(std::function<void(juce::Graphics&, Sample&)> paintWith) : painter(std::move(paintWith)) {}
    void paint(juce::Graphics& g) override { painter(g, *this); }

private:
    // The functions given here capture the board itself, which is sound because the board owns its
    // samples and deletes them in its destructor.
    std::function<void(juce::Graphics&, Sample&)> painter;
};

namespace
{
// Horizontal space in pixels between the two alert windows.
constexpr int sectionGap = 14;

juce::Font titleFont(float height) { return juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(height); }

/** A toolkit alert window shown inside the board rather than on the desktop, laid out at the
    board's width in the look. */
std::unique_ptr<juce::AlertWindow> alertIn(juce::Component& parent, juce::LookAndFeel* look, juce::MessageBoxIconType icon,
                                           const juce::String& title, const juce::String& message, const juce::StringArray& buttons)
{
    // The parent only lists the alert as a child; ownership goes back to the caller, which must
    // keep the alert alive and later detach its look.
    auto alert = std::make_unique<juce::AlertWindow>(title, message, icon);
    parent.addChildComponent(*alert); // off the desktop
    alert->setOpaque(false);          // the corners outside its rounded outline show the board
    // Set before the buttons are added, so that the layout they cause already uses this look.
    alert->setLookAndFeel(look);
    // The index doubles as the button's return value: with "Replace" and "Cancel" these are 0 and
    // 1.
    for (int i = 0; i < buttons.size(); ++i)
        alert->addButton(buttons[i], i);
    alert->setVisible(true);
    return alert;
}
} // namespace

template <class Widget, class... Args>
Widget& LookAndFeelBoard::add(juce::LookAndFeel* look, juce::Rectangle<int> bounds, Args&&... args)
{
    // The arguments go to the widget's constructor unchanged. The reference returned stays valid
    // when the owned list grows, because only the pointers move and not the widgets.
    auto widget = std::make_unique<Widget>(std::forward<Args>(args)...);
    Widget& w = *widget;
    // The look comes before the bounds, so the first layout at the real size already runs with it.
    w.setLookAndFeel(look);
    w.setBounds(bounds);
    addAndMakeVisible(w);
    owned.push_back(std::move(widget));
    return w;
}

// The default look is created only when the product look is the shared Rigvale instance; a board
// made with allOf from some other look leaves that pointer null.
LookAndFeelBoard::LookAndFeelBoard(bool isDark, const BoardLooks& chosen)
    : dark(isDark)
    , looks(chosen)
    , defaultLook(chosen.product == &RigvaleLookAndFeel::getInstance() ? std::make_unique<RigvaleDefaultLookAndFeel>() : nullptr)
    , text(isDark ? juce::Colours::white : juce::Colours::black)
{
    // The panels reach x = 592 + 592 = 1184 and y = 638 + 189 = 827, which leaves the same 16
    // pixel margin at the right and bottom as at the left and top.
    setSize(1200, 843);
    buildButtons();
    buildToggles();
    buildCombosAndLabels();
    buildEditorsAndSliders();
    buildTableAndAlerts();
    buildWindowAndMenus();
    buildProgressAndScrolling();
}

// The list is emptied here rather than by the member destructors, so the widgets go while the
// default look and the two progress values they may refer to still exist.
LookAndFeelBoard::~LookAndFeelBoard()
{
    // The last made first: the call-out box before the content it shows.
    while (!owned.empty())
    {
        // A widget lets go of its borrowed look before it is destroyed; its own destructor then
        // removes it from the board.
        owned.back()->setLookAndFeel(nullptr);
        owned.pop_back();
    }
}

// Only stores the words; they appear when the board is next painted, because nothing here asks for
// a repaint.
void LookAndFeelBoard::caption(const juce::String& words, juce::Rectangle<int> area) { captions.push_back({ words, area }); }

// A colour set on the widget itself takes precedence over the look's colour for that id. The text
// colour is white on the dark board and black on the light one.
void LookAndFeelBoard::inThemeText(juce::Component& widget, std::initializer_list<int> colourIds) const
{
    for (const int id : colourIds)
        widget.setColour(id, text);
}

void LookAndFeelBoard::paint(juce::Graphics& g)
{
    const float h = static_cast<float>(getHeight());
    // Both gradient points have x = 0, so the colour changes only from top to bottom.
    g.setGradientFill(dark ? juce::ColourGradient(juce::Colour(0xff1a1a1c), 0.0f, 0.0f, juce::Colour(0xff070708), 0.0f, h, false)
                           : juce::ColourGradient(juce::Colour(0xfff4f3f3), 0.0f, 0.0f, juce::Colour(0xffdcdbdb), 0.0f, h, false));
    // Without an argument this fills with the current brush, here the gradient just set.
    g.fillAll();
    const juce::Colour panel = dark ? juce::Colour(0xff111112) : juce::Colour(0xffe9e8e8);
    const juce::Colour edge = dark ? juce::Colour(0xff2e2e31) : juce::Colour(0xffc9c8c8);
    const juce::Colour ink = dark ? juce::Colour(0xffb6b6b6) : juce::Colour(0xff6b6b6b);
    for (const auto& section : sections)
    {
        g.setColour(panel);
        g.fillRoundedRectangle(section.area.toFloat(), 8.0f);
        g.setColour(edge);
        // The half pixel inset centres the stroke inside the edge: for a panel starting at x = 16
        // the line is centred on 16.5 and covers exactly the pixel column from 16 to 17.
        g.drawRoundedRectangle(section.area.toFloat().reduced(0.5f), 8.0f, 1.0f);
        g.setColour(ink);
        g.setFont(titleFont(11.0f));
        // The title takes a 14 pixel strip at the top of the panel: { 16, 16, 560, 190 } gives {
        // 30, 24, 532, 14 }.
        g.drawText(section.title, section.area.reduced(14, 8).withHeight(14), juce::Justification::centredLeft, false);
    }
    // Drawn after the panels, which would otherwise cover these patches.
    g.setColour(juce::Colour(ActivationComponentsLookAndFeelImpl::baseArgb));
    for (const auto& surface : dialogSurfaces)
        g.fillRoundedRectangle(surface.toFloat(), 6.0f);
    // The patches changed the current colour, so the ink has to be chosen again.
    g.setColour(ink);
    g.setFont(titleFont(9.5f));
    for (const auto& [words, area] : captions)
        g.drawText(words, area, juce::Justification::centred, false);
}

void LookAndFeelBoard::buildButtons()
{
    // Product pills: plain, hovered, toggled, pressed, disabled; a connected group; the variants.
    sections.push_back({ "TEXT BUTTONS", { 16, 16, 560, 190 } });
    // On the light canvas a view turns the white pills black with white text.
    const auto inTheme = [this](juce::TextButton& b) {
        if (dark)
            return;
        b.setColour(juce::TextButton::buttonColourId, juce::Colours::black);
        b.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff4b4b4b));
        b.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        b.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    };
    const char* names[] = { "Save", "Hovered", "Selected", "Pressed", "Disabled" };
    for (int i = 0; i < 5; ++i)
    {
        // Buttons 96 wide at steps of 106 leave gaps of 10; the fifth ends at 456 + 96 = 552,
        // inside the panel's edge at 576.
        auto& b = add<juce::TextButton>(looks.product, { 32 + 106 * i, 48, 96, 32 }, names[i]);
        inTheme(b);
        // The hover is forced without a mouse. It has to follow the add call, since becoming
        // visible makes a button work out its state afresh.
        if (i == 1)
            b.setState(juce::Button::buttonOver);
        if (i == 2)
            b.setToggleState(true, juce::dontSendNotification);
        if (i == 3)
            b.setState(juce::Button::buttonDown);
        // Enabling a button that is already enabled changes nothing, so the states forced above
        // survive and only the fifth button is altered.
        b.setEnabled(i != 4);
    }
    const char* group[] = { "Mono", "M->S", "Stereo" };
    for (int i = 0; i < 3; ++i)
    {
        auto& b = add<juce::TextButton>(looks.product, { 32 + 80 * i, 100, 80, 28 }, group[i]);
        inTheme(b);
        // The step equals the width, so the buttons touch. The first joins on its right, the
        // middle one on both sides and the last on its left.
        b.setConnectedEdges((i > 0 ? juce::Button::ConnectedOnLeft : 0) | (i < 2 ? juce::Button::ConnectedOnRight : 0));
        b.setToggleState(i == 1, juce::dontSendNotification);
    }
    caption("CONNECTED", { 32, 130, 240, 14 });
    add<juce::TextButton>(looks.bold, { 300, 98, 120, 32 }, "BOLD");
    auto& boldOff = add<juce::TextButton>(looks.bold, { 430, 98, 120, 32 }, "BOLD OFF");
    boldOff.setEnabled(false);
    caption("BOLD", { 300, 130, 250, 14 });
    add<juce::TextButton>(looks.alt, { 32, 154, 110, 30 }, "Cancel");
    add<juce::TextButton>(looks.boldAlt, { 152, 154, 110, 30 }, "Apply");
    auto& altHover = add<juce::TextButton>(looks.alt, { 272, 154, 110, 30 }, "Hovered");
    altHover.setState(juce::Button::buttonOver);
    add<juce::TextButton>(looks.altLarge, { 392, 148, 160, 40 }, "Large");
}

void LookAndFeelBoard::buildToggles()
{
    sections.push_back({ "TOGGLES AND IMAGE BUTTONS", { 592, 16, 592, 190 } });
    const char* names[] = { "Bypass tuner", "Mute while tuning", "Locked" };
    for (int i = 0; i < 3; ++i)
    {
        auto& t = add<juce::ToggleButton>(looks.altToggle, { 608, 48 + 34 * i, 200, 22 }, names[i]);
        // The first and third are on and the third is also disabled, so the row shows on, off and
        // disabled while on.
        t.setToggleState(i != 1, juce::dontSendNotification);
        t.setEnabled(i != 2);
        // Replaces the width of 200 with what the text needs in this look; the height stays 22.
        t.changeWidthToFitText();
        inThemeText(t, { juce::ToggleButton::textColourId, juce::ToggleButton::tickColourId });
        t.setColour(juce::ToggleButton::tickDisabledColourId, juce::Colour(0xff959595));
    }
    // Image buttons, enabled and disabled; drawable buttons, off and on.
    const juce::Image pack = RigvaleResourceLoader::getImage("DefaultPack.jpg");
    for (int i = 0; i < 2; ++i)
    {
        auto& image = add<juce::ImageButton>(looks.product, { 850 + 76 * i, 48, 64, 56 }, "pack");
        // The three flags keep the button at 64 x 56, scale the picture to fit and preserve its
        // proportions. The same picture serves the three states, and only the pressed one is drawn
        // at 0.8 opacity.
        image.setImages(false, true, true, pack, 1.0f, {}, pack, 1.0f, {}, pack, 0.8f, {});
        image.setEnabled(i == 0);
    }
    caption("IMAGE", { 850, 108, 140, 14 });
    const char* icons[] = { "IconGear.svg", "IconFolderStack.svg" };
    const char* labels[] = { "Settings", "Presets" };
    for (int i = 0; i < 2; ++i)
    {
        auto& d =
            add<juce::DrawableButton>(looks.product, { 1010 + 80 * i, 40, 72, 72 }, labels[i], juce::DrawableButton::ImageAboveTextLabel);
        auto icon = RigvaleResourceLoader::getDrawable(icons[i]);
        // Recoloured before it is handed over, because the button keeps its own copy of the
        // drawable. On the light board black is replaced by black, which changes nothing.
        if (icon != nullptr)
            icon->replaceColour(juce::Colours::black, dark ? juce::Colours::white : juce::Colours::black);
        d.setImages(icon.get());
        d.setClickingTogglesState(true);
        d.setToggleState(i == 1, juce::dontSendNotification);
        d.setColour(juce::DrawableButton::backgroundOnColourId, juce::Colour(dark ? 0xff2f2f2f : 0xffdddcdc));
        d.setColour(juce::DrawableButton::textColourId, dark ? juce::Colours::white : juce::Colours::black);
        d.setColour(juce::DrawableButton::textColourOnId, dark ? juce::Colours::white : juce::Colours::black);
    }
    caption("DRAWABLE", { 1010, 116, 150, 14 });
    // The scroll bar of the product (9 px).
    auto& bar = add<juce::ScrollBar>(looks.product, { 608, 150, 300, 9 }, false);
    // The limits come first because a scroll bar holds its current range within them. The thumb
    // then covers 30 to 55 out of 100, a quarter of the track.
    bar.setRangeLimits(0.0, 100.0);
    bar.setCurrentRange(30.0, 25.0);
    caption("SCROLL BAR", { 608, 166, 300, 14 });
}

void LookAndFeelBoard::buildCombosAndLabels()
{
    sections.push_back({ "COMBO BOXES AND LABELS", { 16, 220, 560, 150 } });
    const char* items[] = { "Plate Reverb", "Hall Reverb", "Space" };
    juce::LookAndFeel* owners[] = { looks.product, looks.product, looks.dialog };
    for (int i = 0; i < 3; ++i)
    {
        auto& combo = add<juce::ComboBox>(owners[i], { 32 + 180 * i, 254, 168, 28 }, "reverb");
        // Item ids start at 1 because a combo box uses 0 for no selection. The box at index i then
        // selects id i + 1, so the second shows "Hall Reverb".
        for (int k = 0; k < 3; ++k)
            combo.addItem(items[k], k + 1);
        combo.setSelectedId(i + 1, juce::dontSendNotification);
        combo.setEnabled(i != 1);
        // The product boxes take the theme's text colour; the dialog box keeps its look's colours
        // and gets a backing patch instead, here { 388, 250, 176, 36 }.
        if (i < 2)
            inThemeText(combo, { juce::ComboBox::textColourId, juce::ComboBox::arrowColourId });
        else
            dialogSurfaces.push_back(combo.getBounds().expanded(4));
    }
    caption("PRODUCT", { 32, 286, 168, 14 });
    caption("DISABLED", { 212, 286, 168, 14 });
    caption("DIALOG", { 392, 286, 168, 14 });
    auto& name = add<juce::Label>(looks.product, { 32, 316, 168, 26 }, "name", "Rhythm Crunch");
    // The outline colour is set on the label itself so that its bounds can be seen on the panel.
    name.setColour(juce::Label::outlineColourId, juce::Colour(0xff959595));
    name.setJustificationType(juce::Justification::centred);
    inThemeText(name, { juce::Label::textColourId });
    auto& off = add<juce::Label>(looks.product, { 212, 316, 168, 26 }, "off", "Disabled label");
    off.setColour(juce::Label::outlineColourId, juce::Colour(0xff959595));
    off.setJustificationType(juce::Justification::centred);
    off.setEnabled(false);
    inThemeText(off, { juce::Label::textColourId });
    auto& bold = add<juce::Label>(looks.dialog, { 392, 316, 168, 26 }, "bold", "Dialog bold");
    bold.setFont(juce::Font(15.0f, juce::Font::bold));
    bold.setJustificationType(juce::Justification::centred);
    dialogSurfaces.push_back(bold.getBounds().expanded(4));
    caption("LABELS", { 32, 346, 528, 14 });
}

void LookAndFeelBoard::buildEditorsAndSliders()
{
    sections.push_back({ "TEXT EDITORS AND SLIDERS", { 592, 220, 592, 150 } });
    auto& editor = add<juce::TextEditor>(looks.product, { 608, 254, 170, 28 }, "search");
    inThemeText(editor, { juce::TextEditor::textColourId }); // before the text, which takes it
    editor.setText("Search presets", false);
    auto& dialogEditor = add<juce::TextEditor>(looks.dialog, { 608, 300, 170, 28 }, "user");
    dialogEditor.setText("user@example.org", false);
    dialogSurfaces.push_back(dialogEditor.getBounds().expanded(4));
    caption("PRODUCT / DIALOG", { 608, 334, 170, 14 });
    const int heights[] = { 10, 20, 40 };
    const double values[] = { 0.3, 0.55, 0.8 };
    // The product's tracks are white; on the light canvas a view gives them greys.
    const auto slider = [this](juce::LookAndFeel* look, juce::Rectangle<int> bounds, juce::Slider::SliderStyle style,
                               double value) -> juce::Slider& {
        // Returns a reference to the slider held by the board, so a caller can still read its
        // bounds.
        auto& s = add<juce::Slider>(look, bounds, "level");
        s.setSliderStyle(style);
        s.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        s.setRange(0.0, 1.0);
        // The range is set first, since a slider holds its value within its range.
        s.setValue(value, juce::dontSendNotification);
        // The test compares pointers: when one look serves for both product and dialog, the dialog
        // slider gets these greys on the light board too.
        if (!dark && look == looks.product)
        {
            s.setColour(juce::Slider::backgroundColourId, juce::Colour(0xffb6b6b6));
            s.setColour(juce::Slider::trackColourId, juce::Colour(0xff2f2f2f));
        }
        return s;
    };
    // Subtracting half the height centres the sliders on evenly spaced lines: heights 10, 20 and
    // 40 start at y = 253, 278 and 298, with centres at 258, 288 and 318.
    for (int i = 0; i < 3; ++i)
        slider(looks.product, { 800, 250 + 30 * i - heights[i] / 2 + 8, 230, heights[i] }, juce::Slider::LinearHorizontal, values[i]);
    slider(looks.product, { 1050, 244, 24, 100 }, juce::Slider::LinearVertical, 0.65);
    auto& dialogSlider = slider(looks.dialog, { 1094, 244, 24, 100 }, juce::Slider::LinearVertical, 0.3);
    dialogSurfaces.push_back(dialogSlider.getBounds().expanded(8, 4));
    caption("SLIDERS 10 / 20 / 40 PX, VERTICAL, DIALOG", { 800, 346, 330, 14 });
}

void LookAndFeelBoard::buildTableAndAlerts()
{
    sections.push_back({ "ALERTS, TABLE HEADERS AND TOOLTIPS", { 16, 384, 1168, 240 } });
    // Sort arrows up for forwards, down for backwards.
    const int right = 836;
    // The column begins at 836 and is 332 wide, so it ends at 1168, 16 short of the panel's edge.
    // The column widths of both headers add up to 332 and fill them exactly.
    auto& header = add<juce::TableHeaderComponent>(looks.product, { right, 414, 332, 26 });
    header.addColumn("Name", 1, 160);
    header.addColumn("Pack", 2, 100);
    header.addColumn("Rating", 3, 72);
    // The sort column is looked up by its id, so the columns must have been added already.
    header.setSortColumnId(1, true);
    auto& backwards = add<juce::TableHeaderComponent>(looks.product, { right, 452, 332, 26 });
    backwards.addColumn("Artist", 1, 180);
    backwards.addColumn("Likes", 2, 152);
    backwards.setSortColumnId(2, false);
    caption("SORTED FORWARDS / BACKWARDS", { right, 482, 332, 14 });
    // The function calls the board's look directly and reads the pointer at each paint; the look
    // given to the sample itself plays no part in the drawing.
    add<Sample>(looks.product, { right, 520, 156, 26 },
                [this](juce::Graphics& g, Sample& s) { looks.product->drawTooltip(g, "Input level", s.getWidth(), s.getHeight()); });
    add<Sample>(looks.dialog, { right + 176, 520, 156, 26 },
                [this](juce::Graphics& g, Sample& s) { looks.dialog->drawTooltip(g, "Sign in to share", s.getWidth(), s.getHeight()); });
    caption("TOOLTIPS (PRODUCT / DIALOG)", { right, 552, 332, 14 });

    // An alert window lays itself out on the screen: without a display there is none to show.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        caption("ALERT WINDOWS NEED A DISPLAY", { 32, 500, 780, 14 });
        // Leaves the whole function, so anything that must appear without a display has to be
        // built above this point.
        return;
    }
    auto product = alertIn(*this, looks.product, juce::MessageBoxIconType::InfoIcon, "Trace saved", "It is in your user traces.", { "OK" });
    product->setTopLeftPosition(32, 414);
    auto dialog = alertIn(*this, looks.dialog, juce::MessageBoxIconType::WarningIcon, "Replace preset?", "A preset of that name exists.",
                          { "Replace", "Cancel" });
    // Only the product's dialog look enlarges its alerts; with a reference look the cast gives
    // null and the toolkit's size stays.
    if (dynamic_cast<ActivationComponentsLookAndFeelImpl*>(looks.dialog) != nullptr)
        ActivationComponentsLookAndFeelImpl::enlargeAlertWindow(*dialog);
    // Alerts choose their own width, so the second is placed from the first one's right edge: were
    // the first 300 wide, this one would start at 32 + 300 + 14 = 346.
    dialog->setTopLeftPosition(product->getRight() + sectionGap, 400);
    // The alerts bypass the add function, so they are handed to the owned list here for the
    // destructor to detach and delete.
    owned.push_back(std::move(product));
    owned.push_back(std::move(dialog));
}

void LookAndFeelBoard::buildWindowAndMenus()
{
    sections.push_back({ "WINDOW, CALL-OUT AND MENU", { 16, 638, 740, 189 } });
    // A window's title bar with its three buttons (the maximise one hovered) in each look.
    juce::LookAndFeel* owners[] = { looks.product, looks.dialog };
    for (int i = 0; i < 2; ++i)
    {
        // The last argument keeps the window off the desktop, so it can be a child of the board.
        auto& window = add<juce::DocumentWindow>(owners[i], { 32 + 230 * i, 668, 214, 96 }, i == 0 ? "Rigvale" : "Sharing",
                                                 juce::Colour(i == 0 ? 0xff161616 : 0xff272727), juce::DocumentWindow::allButtons, false);
        // With a native title bar the system would draw it and the look would have nothing to
        // show.
        window.setUsingNativeTitleBar(false);
        window.setTitleBarHeight(26);
        window.setResizable(false, false);
        // A look creates these buttons and may supply none, hence the check. The hover is set
        // after the look, because changing the look builds new buttons.
        if (auto* maximise = window.getMaximiseButton())
            maximise->setState(juce::Button::buttonOver);
    }
    caption("TITLE-BAR BUTTONS (PRODUCT / DIALOG)", { 32, 770, 444, 14 });

    // A dialog menu: its background, a section header and two items, one highlighted.
    add<Sample>(looks.dialog, { 500, 662, 240, 120 }, [this](juce::Graphics& g, Sample& s) {
        // The drawing functions are reached through the menu interface; if the look does not offer
        // it, the sample stays blank.
        auto* menu = dynamic_cast<juce::PopupMenu::LookAndFeelMethods*>(looks.dialog);
        if (menu == nullptr)
            return;
        menu->drawPopupMenuBackground(g, s.getWidth(), s.getHeight());
        menu->drawPopupMenuSectionHeader(g, { 0, 4, s.getWidth(), 30 }, "PACKS");
        // The flags read: no separator, active, highlighted, not ticked, no submenu. The next item
        // is ticked instead of highlighted. The rows start at y = 38 and 66, each 28 high,
        // directly below one another.
        menu->drawPopupMenuItem(g, { 0, 38, s.getWidth(), 28 }, false, true, true, false, false, "Core pack", {}, nullptr, nullptr);
        menu->drawPopupMenuItem(g, { 0, 66, s.getWidth(), 28 }, false, true, false, true, false, "User presets", {}, nullptr, nullptr);
    });
    caption("DIALOG MENU", { 500, 786, 240, 14 });
}

void LookAndFeelBoard::buildProgressAndScrolling()
{
    sections.push_back({ "PROGRESS AND CALL-OUT", { 770, 638, 414, 189 } });
    // A progress bar keeps a reference to the number and not a copy, so it has to be a member of
    // the board. The value 0.62 fills 62 percent.
    auto& linear = add<juce::ProgressBar>(looks.product, { 786, 674, 200, 14 }, progress);
    linear.setPercentageDisplay(false);
    auto& dialogLinear = add<juce::ProgressBar>(looks.dialog, { 786, 704, 200, 14 }, progress);
    dialogLinear.setPercentageDisplay(false);
    dialogSurfaces.push_back(dialogLinear.getBounds().expanded(8, 6));
    // The spinner value of -1.0 lies outside 0 to 1, which a JUCE progress bar treats as progress
    // of unknown length.
    auto& square = add<juce::ProgressBar>(looks.dialog, { 1012, 668, 52, 52 }, spinner);
    square.setTextToDisplay("Busy");
    dialogSurfaces.push_back(square.getBounds().expanded(6));
    caption("PRODUCT / DIALOG / SQUARE", { 786, 730, 290, 14 });

    // The call-out box over a small content, pointing at the progress bars.
    auto content = std::make_unique<juce::Label>("tip", "Drop a recording here");
    content->setColour(juce::Label::textColourId, juce::Colours::white);
    content->setJustificationType(juce::Justification::centred);
    // The call-out box sizes itself around its content, so the content needs its size before the
    // box is made.
    content->setSize(170, 36);
    auto& holder = add<juce::Component>(looks.product, { 786, 742, 390, 80 });
    // The holder ignores clicks itself but lets its children receive them.
    holder.setInterceptsMouseClicks(false, true);
    // The target area is in the holder's coordinates: x = 280 and y = 4 there are 1066 and 746 on
    // the board. The box refers to the content without owning it.
    auto box = std::make_unique<juce::CallOutBox>(*content, juce::Rectangle<int>(280, 4, 40, 10), &holder);
    box->setLookAndFeel(looks.product);
    box->setArrowSize(10.0f);
    // The position is worked out again because the look and arrow size changed after construction;
    // the box is fitted into the holder's 390 x 80 area.
    box->updatePosition({ 280, 4, 40, 10 }, holder.getLocalBounds());
    // The content must be pushed before the box: the destructor works from the back, and the other
    // order would delete the label while the box still refers to it.
    owned.push_back(std::move(content));
    owned.push_back(std::move(box));
}

} // namespace UiHarness
