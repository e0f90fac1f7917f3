// The shell's small helpers as the sidebar and the sharing views use them: the search field with
// its icon and clear button (and an empty one with its placeholder), the concertina of sidebar
// pages with one page open, a list of profiles with close buttons, and an embedded OK/Cancel box
// over a view, each in the theme's colours.

#include "tools/screenshots/Previews.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/fonts/EmbeddedFonts.h"
#include "Source/ui/shell/juce_ext/CloseButtonX.h"
#include "Source/ui/shell/juce_ext/CustomConcertinaPanel.h"
#include "Source/ui/shell/juce_ext/EmbeddedDialogs.h"
#include "Source/ui/shell/juce_ext/IconTextEditor.h"
#include "Source/ui/shell/juce_ext/PopupAlertsLookAndFeel.h"
#include "tools/artwork/Style.h"

#include <array>

namespace Screenshots
{
namespace
{
/** The pop-up alerts look in the theme's colours, until the product's dialog look is built. */
class ThemeLook : public PopupAlertsLookAndFeel
{
public:
    explicit ThemeLook(const Artwork::Theme& theme)
    {
        setColour(juce::ResizableWindow::backgroundColourId, theme.canvas);
        setColour(juce::Label::textColourId, theme.text);
        setColour(juce::AlertWindow::backgroundColourId, theme.panel);
        setColour(juce::AlertWindow::textColourId, theme.text);
        setColour(juce::AlertWindow::outlineColourId, theme.edgeLight);
        setColour(juce::TextButton::buttonColourId, theme.well);
        setColour(juce::TextButton::textColourOffId, theme.text);
        setColour(juce::TextEditor::textColourId, theme.text);
        setColour(juce::CaretComponent::caretColourId, theme.accent);
        // Static, so the typeface is made from the embedded font data once, by the first look
        // built, and shared by later ones.
        static const juce::Typeface::Ptr regular =
            juce::Typeface::createSystemTypefaceFor(RigvaleFonts::interRegular().data, RigvaleFonts::interRegular().size);
        setDefaultSansSerifTypeface(regular);
    }
};

/** A page's content: a few rows of names, as the sidebar's lists show them. */
class ListPage : public juce::Component
{
public:
    ListPage(const Artwork::Theme& t, juce::StringArray rowNames) : theme(t), rows(std::move(rowNames)) {}
    void paint(juce::Graphics& g) override
    {
        g.fillAll(theme.well);
        g.setFont(13.0f);
        for (int i = 0; i < rows.size(); ++i)
        {
            // Rows are 24 high below a gap of 4: row 0 covers y 4 to 28, row 1 covers 28 to 52.
            // Nothing stops at the bottom edge, so rows beyond the page's height are simply
            // clipped.
            const juce::Rectangle<int> row(0, 4 + 24 * i, getWidth(), 24);
            // The second row is drawn as the selected one, "Crunch" on the first page. The bar
            // goes down before the text so that the name stays readable; a page with fewer than
            // two rows shows no bar.
            if (i == 1)
            {
                g.setColour(theme.highlight);
                g.fillRect(row);
            }
            g.setColour(theme.text);
            g.drawText(rows[i], row.withTrimmedLeft(14), juce::Justification::centredLeft, false);
        }
    }

private:
    const Artwork::Theme& theme;
    juce::StringArray rows;
};

/** A view the embedded box is shown over: dimmed rows of a browser. */
class DialogHost : public juce::Component
{
public:
    explicit DialogHost(const Artwork::Theme& t) : theme(t) {}
    void paint(juce::Graphics& g) override
    {
        g.setColour(theme.panel);
        g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
        g.setFont(13.0f);
        // Twelve rows, "Lead 7" to "Lead 18", 30 apart. "Lead 10", which the box asks about, is
        // the row with i = 3, at y = 110. The last row ends at 20 + 330 + 24 = 374, inside the
        // host's height of 490.
        for (int i = 0; i < 12; ++i)
        {
            g.setColour(theme.textDim);
            g.drawText("Lead " + juce::String(i + 7), 20, 20 + 30 * i, 200, 24, juce::Justification::centredLeft, false);
        }
        // Must come after the rows: the translucent black dims whatever is already painted. It
        // uses the same rounded shape as the panel, so the corners stay clear.
        g.setColour(juce::Colours::black.withAlpha(theme.dark ? 0.35f : 0.12f)); // the view behind a modal box
        g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
    }

private:
    const Artwork::Theme& theme;
};

// Real helper components placed at fixed positions, with headings and profile names painted
// directly by the board. The coordinates in paint and in the build methods belong together: moving
// a component means moving its heading or name too.
class ShellHelpersBoard : public juce::Component
{
public:
    explicit ShellHelpersBoard(bool dark) : theme(Artwork::Theme::of(dark)), look(theme), host(theme)
    {
        setSize(900, 560);
        // Children with no look of their own look for one up the parent chain, so setting it on
        // the board covers the fields, pages, buttons and host alike.
        setLookAndFeel(&look);
        buildFields();
        buildPages();
        buildProfiles();
        addAndMakeVisible(host);
        // The host is in place before the box is opened over it. Its right edge is at 470 + 410 =
        // 880, which leaves a margin of 20 on the board.
        host.setBounds(470, 40, 410, 490);
        // The toolkit lays alert windows out on the screen's area: without a display there is
        // none (render this view under tests/ui/run-with-xvfb.sh).
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            dialog = showEmbeddedOkCancelBox(juce::MessageBoxIconType::NoIcon, "Delete Preset", "Delete \"Lead 10\"?", "Delete", "Cancel",
                                             &host);
    }

    ~ShellHelpersBoard() override
    {
        // The SafePointer does not own the box, so it is deleted by hand, while the host it was
        // shown over and the look are still alive. With an empty pointer, as when there is no
        // display, this does nothing. The look is then detached before its member is destroyed,
        // because JUCE asserts in debug builds on a look that is still in use.
        dialog.deleteAndZero();
        setLookAndFeel(nullptr);
    }

    void paint(juce::Graphics& g) override
    {
        // Both gradient points have x = 0, so the colour changes only from top to bottom. The
        // fillAll call without a colour paints with the current fill, so the gradient has to be
        // set first.
        g.setGradientFill(juce::ColourGradient(theme.panelRaised, 0, 0, theme.canvas, 0, static_cast<float>(getHeight()), false));
        g.fillAll();
        g.setColour(theme.textDim);
        g.setFont(11.0f);
        g.drawText("SEARCH FIELDS", 20, 14, 200, 16, juce::Justification::centredLeft, false);
        g.drawText("SIDEBAR PAGES", 20, 124, 200, 16, juce::Justification::centredLeft, false);
        g.drawText("PROFILES", 250, 124, 200, 16, juce::Justification::centredLeft, false);
        g.drawText("EMBEDDED BOX", 470, 14, 200, 16, juce::Justification::centredLeft, false);
        for (int i = 0; i < 3; ++i)
        {
            g.setColour(theme.text);
            g.setFont(13.0f);
            // Each name lines up with its close button from buildProfiles through the same step of
            // 36: for i = 1 the name is centred at y = 186 + 14 = 200 and the button at 188 + 11.5
            // = 199.5. Changing one step or offset means changing the other.
            g.drawText(profileNames[i], 260, 150 + 36 * i, 140, 28, juce::Justification::centredLeft, false);
        }
    }

private:
    void styleField(IconTextEditor& field)
    {
        field.setColour(juce::TextEditor::backgroundColourId, theme.well);
        field.setColour(juce::TextEditor::outlineColourId, theme.edgeLight);
        field.setColour(juce::TextEditor::focusedOutlineColourId, theme.accent);
        field.setColour(IconTextEditor::iconColourId, theme.textDim);
        field.setColour(IconTextEditor::focusedIconColourId, theme.accent);
        field.setColour(IconTextEditor::clearButtonColourId, theme.textDim);
        const auto search = RigvaleResourceLoader::getDrawable("IconSearch.svg");
        const auto close = RigvaleResourceLoader::getDrawable("IconClose.svg");
        field.setIcon(search.get(), juce::Colours::black);
        field.setClearButtonImage(close.get(), juce::Colours::black);
        addAndMakeVisible(field);
    }

    void buildFields()
    {
        styleField(search);
        search.setBounds(20, 36, 200, 30);
        // The text is set without telling the field's listeners, so the clear button is brought up
        // to date by an explicit call.
        search.setText("Crunch", juce::dontSendNotification);
        search.updateClearButtonVisibility();
        styleField(empty);
        empty.setBounds(20, 76, 200, 30);
        // This field is never given any text, which is what lets the placeholder show.
        empty.setIndentedPlaceholderText("Search presets", theme.textDim);
    }

    void buildPages()
    {
        addAndMakeVisible(pages);
        pages.setBounds(20, 146, 200, 390);
        const char* titles[] = { "User Presets", "Packs", "Mimeon", "Swapdeck", "Settings", "Update" };
        const char* icons[] = { "IconFolderStack.svg", "IconArtist.svg", "IconNeuralMimeon.svg",
                                "IconSwapdeck.svg",    "IconGear.svg",   "IconUpdate.svg" };
        // One list for each title, matched by index; the last four are empty, so those pages have
        // a header but no rows.
        const juce::StringArray rows[] = { { "Clean Tones", "Crunch", "Lead 10", "Ambient" }, { "Core", "Vintage" }, {}, {}, {}, {} };
        for (int i = 0; i < 6; ++i)
        {
            // The panel takes ownership of the content and of its header through the true
            // arguments, so neither is deleted here.
            auto* content = new ListPage(theme, rows[i]);
            // The content has to be added first: the header and the header size are set by looking
            // up the content among the panels already there.
            pages.addPanel(i, content, true);
            const auto icon = RigvaleResourceLoader::getDrawable(icons[i]);
            pages.setCustomPanelHeader(content, new CustomConcertinaPanel::PanelHeader(icon.get(), juce::Colours::black, titles[i]), true);
            pages.setPanelHeaderSize(content, 32);
        }
        // An empty seventh panel with a blank header one pixel high, so it adds no visible title.
        // The headers together take 6 * 32 + 1 = 193 of the 390 pixels, leaving 197 for page
        // contents; the open page's four rows need 4 + 4 * 24 = 100.
        auto* filler = new juce::Component();
        pages.addPanel(6, filler, true);
        pages.setCustomPanelHeader(filler, new juce::Component(), true);
        pages.setPanelHeaderSize(filler, 1);
        // Opens the first page, and does so last, when all the panels and their header sizes are
        // known.
        pages.togglePanel(pages.getPanel(0), false);
    }

    void buildProfiles()
    {
        for (int i = 0; i < 3; ++i)
        {
            // The array length, the number of profile names and the loops here and in paint are
            // all three; adding a profile means changing each of them.
            auto& button = closers[static_cast<std::size_t>(i)];
            button.setColour(juce::TextButton::buttonColourId, theme.well);
            button.setColour(juce::TextButton::textColourOffId, theme.text);
            button.setBounds(410, 152 + 36 * i, 23, 23);
            addAndMakeVisible(button);
        }
    }

    // Declared before the look and the host, which are both built from it. The look in turn comes
    // before the components, so on destruction they go first and it outlives them.
    const Artwork::Theme& theme;
    ThemeLook look;
    IconTextEditor search, empty;
    CustomConcertinaPanel pages;
    std::array<CloseButtonX, 3> closers{ CloseButtonX("close"), CloseButtonX("close"), CloseButtonX("close") };
    const char* profileNames[3] = { "tone_smith", "riffmaker", "cleanfreak" };
    DialogHost host;
    // Empty when no box was opened, and emptied by itself if the box is deleted elsewhere, so the
    // destructor cannot delete it twice.
    juce::Component::SafePointer<juce::AlertWindow> dialog;
};
} // namespace

std::unique_ptr<juce::Component> shellHelpersBoard(bool dark) { return std::make_unique<ShellHelpersBoard>(dark); }

} // namespace Screenshots
