// The sidebar's two managers with their context menus, and a browser's filter panel with its
// header menu, built on the stand-in processor in the theme. A menu is a window of its own on
// the desktop; here it is drawn by the product's look at the size and place the window would have.

#include "tools/screenshots/Previews.h"

#include "Source/neural_mimeon/training/CaptureTraining.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/ui/browsers/juce_ext/BrowserFilterComponent.h"
#include "Source/ui/browsers/juce_ext/TracesManagerComponent.h"
#include "Source/ui/browsers/juce_ext/UserPresetsManagerComponent.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"

namespace Screenshots
{
namespace
{
Ostrum::String text(const char* s) { return Ostrum::String::fromUTF8(s); }

juce::Colour canvas(bool dark) { return juce::Colour(dark ? 0xff2f2f2f : 0xffdddcdc); }

/** The product's look in the theme, as the editor's default look (the processor makes it so). */
RigvaleLookAndFeel& productLook(bool dark)
{
    // The look is a single shared object and the default is not put back, so theme and default
    // stay in force for components made later.
    RigvaleLookAndFeel& look = RigvaleLookAndFeel::getInstance();
    look.setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    return look;
}

/** A menu as its window draws it: background, entries and separators, one entry highlighted. */
class MenuPicture : public juce::Component
{
public:
    // Adds up the rows as paint will lay them out. Entries of 22, 10 and 22 pixels give a height
    // of 54 + 8 = 62, which leaves 4 above the first row and 4 below the last. The width is the
    // widest entry plus 24.
    MenuPicture(const juce::PopupMenu& shown, juce::LookAndFeel& look, const juce::String& highlighted)
        : menu(shown), highlight(highlighted)
    {
        setLookAndFeel(&look);
        int width = 0, height = 0;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            int w = 0, h = 0;
            look.getIdealPopupMenuItemSize(it.getItem().text, it.getItem().isSeparator, 22, w, h);
            width = std::max(width, w + 24);
            height += h;
        }
        setSize(width, height + 8);
    }
    // Lets go of the look, which the menu picture does not own.
    ~MenuPicture() override { setLookAndFeel(nullptr); }

    void paint(juce::Graphics& g) override
    {
        juce::LookAndFeel& look = getLookAndFeel();
        look.drawPopupMenuBackground(g, getWidth(), getHeight());
        // Starts at the upper 4 of the 8 spare pixels. The rows are measured again with the same
        // 22 as in the constructor; a different value there or here would make the rows miss the
        // component's height.
        int y = 4;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const juce::PopupMenu::Item& item = it.getItem();
            int w = 0, h = 0;
            look.getIdealPopupMenuItemSize(item.text, item.isSeparator, 22, w, h);
            // The highlight goes by text: an entry lights up only if its text equals the given
            // words exactly, and no match leaves the menu without one. The two nulls mean no icon
            // and no text colour of its own.
            look.drawPopupMenuItem(g, { 0, y, getWidth(), h }, item.isSeparator, item.isEnabled, item.text == highlight, item.isTicked,
                                   item.subMenu != nullptr, item.text, item.shortcutKeyDescription, nullptr, nullptr);
            y += h;
        }
    }

private:
    // A copy, so the temporary menu a caller passes in may go away before painting.
    juce::PopupMenu menu;
    juce::String highlight;
};

/** A caption above a view on the board. */
class Caption : public juce::Component
{
public:
    Caption(const juce::String& words, bool dark) : text(words), darkTheme(dark) { setSize(260, 20); }
    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colour(darkTheme ? 0xffc78bd5 : 0xff8216b1));
        g.setFont(juce::Font(14.0f, juce::Font::bold));
        g.drawText(text, getLocalBounds(), juce::Justification::centredLeft);
    }

private:
    juce::String text;
    bool darkTheme;
};

// Everything is built in the constructor, in the order data, view, menu: each view is made over
// banks that are already filled, and each menu is asked for by indexes looked up in those banks.
class ManagersBoard : public juce::Component
{
public:
    explicit ManagersBoard(bool dark) : darkTheme(dark)
    {
        RigvaleLookAndFeel& look = productLook(dark);
        setSize(1240, 560);

        // The presets: two folders, the current preset modified, one without a file.
        Ostrum::ProgramBankAggregator& banks = presetsProcessor.getBankAggregator();
        // The template from which the presets below are copied under new names.
        const Ostrum::Program& rig = *banks.banks[0].getProgram(0);
        for (const auto& [folder, names] :
             { std::pair<const char*, std::vector<const char*>>{ "Clean", { "Glass 2", "Glass 10", "Chime" } },
               { "Rock", { "Lead", "Crunch Rhythm", "Solo Boost" } } })
        {
            // Each folder is filled as a local bank and handed to the aggregator when complete.
            Ostrum::ProgramBank bank(text(folder), rig, banks.descriptor);
            for (const char* name : names)
                bank.addProgram(Ostrum::Program::copyAs(rig, text(name)), false);
            banks.setBank(bank, false);
        }
        // "Lead" belongs to "Rock", so the folder is selected before the preset.
        presetsProcessor.selectBankByName(text("Rock"), false);
        presetsProcessor.selectProgramByName(text("Lead"), true);
        // Looked up by name after both folders are set, so nothing here depends on where the
        // aggregator put them.
        Ostrum::ProgramBank& rock = banks.banks[banks.indexOfBank(text("Rock"))];
        // Changed after the selection, so that the preset is loaded first and differs from its
        // loaded state afterwards.
        rock.getProgram(rock.currentIndex)->setValue(3, 0.8f);
        rock.getProgram(rock.indexOfProgram(text("Solo Boost")))->unsaved = true;
        presets = std::make_unique<RigvaleBrowsers::UserPresetsManagerComponent>(presetsProcessor, tempFolder(), juce::String());
        place(*presets, { 20, 40 }, "User presets");
        // With -1 in place of a program index, the folder's own row is found and opened.
        presets->getTree().findItem(banks.indexOfBank(text("Clean")), -1)->setOpen(true);
        presets->refreshView();
        // The menu stands 194 pixels right of its manager (20 to 214), the same offset as the
        // trace menu further down (500 to 694). The highlighted words must equal the entry's text.
        place(*track(std::make_unique<MenuPicture>(presets->buildPopupMenu(banks.defaultBankIndex, rock.currentIndex, true), look,
                                                   "Copy Settings")),
              { 214, 40 }, "Current preset's menu");

        // The traces: a folder with two traces, its row menu; and a manager with no folder yet.
        traceManager = std::make_unique<NeuralTraceManager>(tempFolder(), "kvntrc", "/installed/MimeonTone.wav", nullptr, nullptr,
                                                            std::make_unique<Ostrum::UnavailableCaptureTraining>(),
                                                            NeuralTraceManager::SignedInRunner());
        Ostrum::ProgramBankAggregator& traceBanks = traceManager->getTraceBanks();
        Ostrum::ProgramBank amps(text("Amps"), traceManager->getDefaultTraceProgram(), traceBanks.descriptor);
        for (const char* name : { "Plexi Crunch", "Boutique Clean" })
            amps.addProgram(Ostrum::Program::copyAs(traceManager->getDefaultTraceProgram(), text(name)), false);
        traceBanks.setBank(amps, false);
        traces = std::make_unique<RigvaleBrowsers::TracesManagerComponent>(presetsProcessor, *traceManager, tempFolder(), juce::String());
        place(*traces, { 500, 40 }, "User traces");
        // Found only after the bank is set; the row to open and the menu both use this index.
        const int a = traceBanks.indexOfBank(text("Amps"));
        traces->getTree().findItem(a, -1)->setOpen(true);
        place(*track(std::make_unique<MenuPicture>(
                  traces->buildPopupMenu(a, traceBanks.banks[a].indexOfProgram(text("Plexi Crunch")), false), look, "Edit Trace")),
              { 694, 40 }, "A trace's menu");

        // Built like the first trace manager, but no bank is added to it, which gives the view
        // without folders.
        emptyTraceManager = std::make_unique<NeuralTraceManager>(tempFolder(), "kvntrc", "/installed/MimeonTone.wav", nullptr, nullptr,
                                                                 std::make_unique<Ostrum::UnavailableCaptureTraining>(),
                                                                 NeuralTraceManager::SignedInRunner());
        emptyTraces =
            std::make_unique<RigvaleBrowsers::TracesManagerComponent>(presetsProcessor, *emptyTraceManager, tempFolder(), juce::String());
        place(*emptyTraces, { 1000, 40 }, "No trace folder yet");

        // Runs once all three managers exist, and before the messages are dispatched, so the
        // pending updates are handled with the theme in place.
        for (auto* manager :
             std::initializer_list<RigvaleBrowsers::ProgramManagerComponent*>{ presets.get(), traces.get(), emptyTraces.get() })
            manager->updateTheme(dark);
        // The trees lay their rows out on their asynchronous update; a picture is taken at once.
        UiHarness::dispatchPendingMessages();
    }

    void paint(juce::Graphics& g) override { g.fillAll(canvas(darkTheme)); }

private:
    // Only puts the path together; the folder is not created here. All managers on the board get
    // the same path.
    static juce::String tempFolder()
    {
        return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("rigvale-preview").getFullPathName();
    }

    // The board owns what is passed in, and the returned pointer stays good when the vector grows,
    // because only the owning pointers move and not the components.
    juce::Component* track(std::unique_ptr<juce::Component> owned)
    {
        extras.push_back(std::move(owned));
        return extras.back().get();
    }

    // A view without a width gets the managers' design size, while a menu picture has sized itself
    // and keeps its size. The caption goes 24 above the view: for a view at y 40 it covers 16 to
    // 36, leaving a gap of 4.
    void place(juce::Component& view, juce::Point<int> at, const juce::String& caption)
    {
        if (view.getWidth() == 0)
            view.setSize(RigvaleBrowsers::ProgramManagerComponent::designWidth, RigvaleBrowsers::ProgramManagerComponent::designHeight);
        view.setTopLeftPosition(at);
        view.setVisible(true);
        addAndMakeVisible(view);
        // The cast holds because track returns the very object just made as a Caption.
        Caption* label = static_cast<Caption*>(track(std::make_unique<Caption>(caption, darkTheme)));
        label->setTopLeftPosition(at.x, at.y - 24);
        addAndMakeVisible(*label);
    }

    bool darkTheme;
    // The processor and the trace managers are declared before the views that are built on them.
    // Members are destroyed in reverse order, so the views go first; moving these lines down would
    // break that.
    UiHarness::FakeRigProcessor presetsProcessor;
    std::unique_ptr<NeuralTraceManager> traceManager, emptyTraceManager;
    std::unique_ptr<RigvaleBrowsers::UserPresetsManagerComponent> presets;
    std::unique_ptr<RigvaleBrowsers::TracesManagerComponent> traces, emptyTraces;
    std::vector<std::unique_ptr<juce::Component>> extras;
};

// Fills the panel through its own calls, brings it into a state with a hidden list and selected
// rows, and only then builds the layout menu from it.
class FilterPanelBoard : public juce::Component
{
public:
    explicit FilterPanelBoard(bool dark)
        : darkTheme(dark)
        , panel({ { 1, "Type" }, { 2, "Brand" }, { 3, "Model" }, { 4, "Gain" }, { 5, "Style" } }, nullptr, nullptr, &memory)
    {
        RigvaleLookAndFeel& look = productLook(dark);
        // One line per entry, with its columns in the order of the five lists named in the
        // constructor's initialiser.
        const char* rows[][5] = {
            { "Amp", "Fender", "Twin Reverb", "Clean", "Country, Jazz" },
            { "Amp + Cab", "Marshall", "JCM 800", "High", "Rock" },
            { "Stomp", "Ibanez", "Tube Screamer 9", "Medium", "Blues, Rock" },
            { "Amp", "Mesa", "Mark IIC+", "High", "Metal" },
            { "Stomp + Amp", "Vox", "AC30", "Low", "N/A" },
            { "Amp", "Marshall", "Plexi 1959", "Medium", "Rock, Classic Rock" },
            { "Stomp", "Electro-Harmonix", "Big Muff", "High", "Fuzz" },
            { "Amp", "Fender", "Tube Screamer 10", "Clean", "Unknown" },
        };
        panel.beginListRebuild({});
        for (const auto& row : rows)
            for (int column = 0; column < 5; ++column)
                panel.addListValues(column + 1, row[column], false);
        panel.endListRebuild({});
        panel.getList(2)->getListWidth();
        panel.getList(3)->setListWidth(190);
        // The result is the list's own id, passed in as if the menu had been used.
        panel.handleLayoutMenuResult(4); // the Gain list hidden
        panel.getList(2)->getListBox().selectRow(4);
        // The last argument asks to keep the row selected before, so rows 3 and 4 are both chosen
        // where the list allows several.
        panel.getList(2)->getListBox().selectRow(3, false, false);
        panel.updateTheme(dark);
        // False leaves ownership with the board: the panel is a member and must not be deleted by
        // the viewport.
        viewport.setViewedComponent(&panel, false);
        // The scroll bar's thickness is added to the 146, so a horizontal bar does not take room
        // from the lists. The right edge is at 580, 20 short of the menu.
        viewport.setBounds(20, 20, 560, 146 + viewport.getScrollBarThickness());
        addAndMakeVisible(viewport);
        menu = std::make_unique<MenuPicture>(panel.buildLayoutMenu(), look, "Style");
        menu->setTopLeftPosition(600, 20);
        addAndMakeVisible(*menu);
        // Fitted to the content with a margin of 20: a menu 150 wide gives 770, and the height
        // follows whichever of viewport and menu reaches lower.
        setSize(600 + menu->getWidth() + 20, std::max(viewport.getBottom(), menu->getBottom()) + 20);
    }

    void paint(juce::Graphics& g) override { g.fillAll(canvas(darkTheme)); }

private:
    bool darkTheme;
    // Has to stay above the panel, which is given its address on construction and so needs it to
    // be made first and destroyed last.
    RigvaleBrowsers::BrowserFilterComponent::Layout memory{ 16, 0.75f };
    RigvaleBrowsers::BrowserFilterComponent panel;
    RigvaleBrowsers::BrowserFilterViewport viewport;
    std::unique_ptr<MenuPicture> menu;
};
} // namespace

std::unique_ptr<juce::Component> managersBoard(bool dark) { return std::make_unique<ManagersBoard>(dark); }

std::unique_ptr<juce::Component> filterPanelBoard(bool dark) { return std::make_unique<FilterPanelBoard>(dark); }

} // namespace Screenshots
