// The capture wizard's save page: the device rows by trace type, the folder list with its
// "Create new..." entry and new-folder field, the cleaning of names on focus loss, Escape, the
// locked name and folder of edit mode, and filling the form without writing it back.
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSaveComponent.h"
#include "tests/ui/harness/CaptureBench.h"

#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

using UiHarness::CaptureBench;
using Page = NeuralMimeonPageSaveComponent;

namespace
{
struct SavePage
{
    // The folders must exist before registerUserTraces, and the trace type must be stored before
    // the page is shown, because showing it fills the form from both. Clearing the preview log
    // last leaves only what a test itself causes.
    explicit SavePage(int mode = 0, const char* type = "Amp") : page(bench.processor, *bench.manager, mode)
    {
        for (const char* folder : { "Cleans", "Leads" })
            bench.tracesFolder.getFile().getChildFile(folder).createDirectory();
        bench.manager->registerUserTraces();
        bench.manager->currentTrace.setMetadataValue(Ostrum::String::fromUTF8("TraceType"), Ostrum::Variant::fromUTF8(type));
        page.setSize(980, 517);
        page.setVisible(true);
        bench.preview.clear();
    }

    // Declared before the page, whose constructor takes the bench's processor and manager; this
    // order also destroys the page first.
    CaptureBench bench;
    Page page;
};
} // namespace

TEST(CaptureSavePage, DeviceRowsByTraceType)
{
    struct Case
    {
        const char* type;
        std::array<juce::Point<int>, Page::rowCount> fieldCentres; // (0, 0): hidden
    };
    using P = juce::Point<int>;
    // Row 0 appears with an amplifier in the type, rows 1 and 2 with a cabinet and row 3 with a
    // stomp. The places depend on the combination: a stomp alone takes (490, 420), but together
    // with an amplifier it moves down to (490, 490), and all four rows form a grid of two by two.
    // "Combo" is not a known type and hides every row.
    const Case cases[] = {
        { "Amp", { P{ 490, 420 }, P{}, P{}, P{} } },
        { "Amp + Cab", { P{ 490, 420 }, P{ 343, 490 }, P{ 637, 490 }, P{} } },
        { "Stomp", { P{}, P{}, P{}, P{ 490, 420 } } },
        { "Stomp + Amp", { P{ 490, 420 }, P{}, P{}, P{ 490, 490 } } },
        { "Stomp + Amp + Cab", { P{ 343, 420 }, P{ 637, 420 }, P{ 343, 490 }, P{ 637, 490 } } },
        { "Combo", { P{}, P{}, P{}, P{} } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        SavePage p(0, c.type);
        for (int row = 0; row < Page::rowCount; ++row)
        {
            const bool shown = c.fieldCentres[static_cast<size_t>(row)] != P{};
            // The four fields must keep consecutive ids from amplifierField on, and their labels
            // the same order from 5 on, for this indexing to hold.
            juce::Component& field = p.page.getField(Page::amplifierField + row);
            EXPECT_EQ(field.isVisible(), shown) << row;
            EXPECT_EQ(p.page.getFieldLabel(5 + row).isVisible(), shown) << row;
            if (shown)
            {
                EXPECT_EQ(field.getBounds().getCentre(), c.fieldCentres[static_cast<size_t>(row)]);
                const P labelCentre = c.fieldCentres[static_cast<size_t>(row)] - P{ 0, 30 };
                EXPECT_EQ(p.page.getFieldLabel(5 + row).getBounds().getCentre(), labelCentre);
            }
        }
    }
}

TEST(CaptureSavePage, FolderListWithCreateNewAndTheNewFolderField)
{
    SavePage p;
    p.bench.manager->newFolderName = "My Traces";
    // Showing a visible component again is no change in JUCE, so the page is hidden first to make
    // it read the new name.
    p.page.setVisible(false);
    p.page.setVisible(true);
    juce::ComboBox& box = p.page.getBox(Page::folderBox);
    ASSERT_EQ(box.getNumItems(), 3);
    EXPECT_EQ(box.getItemText(0), "Create new...");
    EXPECT_EQ(box.getItemText(1), "Cleans");
    EXPECT_EQ(box.getItemId(1), 2);
    EXPECT_EQ(box.getItemText(2), "Leads");
    // An empty folder name opens on "Create new..." with the narrow box and the field.
    EXPECT_EQ(box.getSelectedId(), Page::createNewFolderId);
    // The narrow box spans x from 514 to 634 and the wide one below from 512 to 762, so the
    // right-hand half is left free for the field.
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(120, 25).withCentre({ 574, 90 }));
    EXPECT_TRUE(p.page.getField(Page::newFolderField).isVisible());
    EXPECT_EQ(p.page.getField(Page::newFolderField).getText(), "My Traces");

    // Choosing a folder hides the field and takes the folder; "Create new..." takes the typed name.
    box.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(p.bench.manager->saveFolderName, "Leads");
    EXPECT_FALSE(p.page.getField(Page::newFolderField).isVisible());
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(250, 25).withCentre({ 637, 90 }));
    box.setSelectedId(Page::createNewFolderId, juce::sendNotificationSync);
    // The typed name is kept apart from the save folder: choosing "Leads" replaced saveFolderName
    // but not newFolderName, so the name can come back here.
    EXPECT_EQ(p.bench.manager->saveFolderName, "My Traces");

    // A stored folder is selected on the next visit.
    p.bench.manager->saveFolderName = "Cleans";
    p.page.setVisible(false);
    p.page.setVisible(true);
    EXPECT_EQ(box.getText(), "Cleans");
}

TEST(CaptureSavePage, NamesAreCleanedOnFocusLossAndFieldsTrimmed)
{
    struct Case
    {
        int field;
        const char* typed;
        const char* stored;
    };
    // In names, characters such as the slash, colon and question mark are dropped, not replaced,
    // so "Folder/Sub" closes up to "FolderSub". Blanks and dots at the ends go too: "../../escape"
    // loses its slashes and its leading dots. The notes and the stomp only lose the white space
    // around them.
    const Case cases[] = {
        { Page::nameField, " Plexi? Lead: 2 ", "Plexi Lead 2" },
        { Page::nameField, "../../escape", "escape" },
        { Page::nameField, "trailing...", "trailing" },
        { Page::newFolderField, "Folder/Sub", "FolderSub" },
        { Page::notesField, "\t warm and loud \n", "warm and loud" },
        { Page::stompField, "  Klon Centaur  ", "Klon Centaur" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        SavePage p(0, "Stomp + Amp + Cab");
        IconTextEditor& field = p.page.getField(c.field);
        field.setText(c.typed, true);
        p.page.commitField(c.field);
        EXPECT_EQ(field.getText(), c.stored);
        if (c.field == Page::nameField)
            EXPECT_EQ(Ostrum::juce_ext::toJuceString(p.bench.manager->currentTrace.name), c.stored);
        else if (c.field == Page::newFolderField)
        {
            // The cleaned name is both the folder to save in and the text the field shows on the
            // next visit, so both members must hold it.
            EXPECT_EQ(p.bench.manager->saveFolderName, c.stored);
            EXPECT_EQ(p.bench.manager->newFolderName, c.stored);
        }
        else
            EXPECT_EQ(p.bench.metadata(c.field == Page::notesField ? "Notes" : "Stomp"), c.stored);
    }
}

TEST(CaptureSavePage, EscapeEmptiesTheFieldAndStoresTheEmptyText)
{
    SavePage p;
    IconTextEditor& amplifier = p.page.getField(Page::amplifierField);
    amplifier.setText("Marshall JCM800", true);
    p.page.commitField(Page::amplifierField);
    EXPECT_EQ(p.bench.metadata("Amplifier"), "Marshall JCM800");
    ASSERT_TRUE(amplifier.onEscapeKey);
    amplifier.onEscapeKey();
    EXPECT_TRUE(amplifier.getText().isEmpty());
    // This commit has to write an empty text over the earlier one; taking empty for "nothing to
    // store" would leave the old name in the trace.
    p.page.commitField(Page::amplifierField); // the focus loss that follows
    EXPECT_TRUE(p.bench.metadata("Amplifier").isEmpty());
}

TEST(CaptureSavePage, FillingTheFormWritesNothingBackAndBoxesKeepUnknownTexts)
{
    SavePage p;
    auto& trace = p.bench.manager->currentTrace;
    trace.setName(Ostrum::String::fromUTF8("Saved One"));
    trace.setMetadataValue(Ostrum::String::fromUTF8("InstrumentType"), Ostrum::Variant::fromUTF8("Ukulele"));
    trace.setMetadataValue(Ostrum::String::fromUTF8("GainType"), Ostrum::Variant::fromUTF8("High Gain"));
    trace.setMetadataValue(Ostrum::String::fromUTF8("Amplifier"), Ostrum::Variant::fromUTF8("Vox AC30"));
    p.page.setVisible(false);
    p.page.setVisible(true);
    EXPECT_TRUE(p.bench.preview.empty());
    EXPECT_EQ(p.page.getField(Page::nameField).getText(), "Saved One");
    EXPECT_EQ(p.page.getField(Page::amplifierField).getText(), "Vox AC30");
    EXPECT_EQ(p.page.getBox(Page::instrumentBox).getText(), "Ukulele");
    // A text outside the list has no item of its own, so the box shows it with id 0, and a value
    // the page does not offer stays visible.
    EXPECT_EQ(p.page.getBox(Page::instrumentBox).getSelectedId(), 0);
    EXPECT_EQ(p.page.getBox(Page::gainTypeBox).getSelectedId(), 4);

    p.page.getBox(Page::instrumentBox).setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(p.bench.metadata("InstrumentType"), "Bass");
    // One choice gives exactly one entry, in contrast to the filling above, which gave none.
    EXPECT_EQ(p.bench.preview, std::vector<std::string>{ "InstrumentType=Bass" });

    // resetPage empties the controls only.
    p.page.resetPage();
    EXPECT_TRUE(p.page.getField(Page::amplifierField).getText().isEmpty());
    EXPECT_TRUE(p.page.getBox(Page::gainTypeBox).getText().isEmpty());
    EXPECT_EQ(p.bench.metadata("Amplifier"), "Vox AC30");
}

TEST(CaptureSavePage, EditModeLocksTheNameAndFolder)
{
    for (const int mode : { 0, 1 })
    {
        SavePage p(mode);
        EXPECT_EQ(p.page.getTitleLabel().getText(), mode == 0 ? "Save" : "Info");
        IconTextEditor& name = p.page.getField(Page::nameField);
        EXPECT_EQ(name.isEnabled(), mode == 0);
        // The locked name stays readable: white with alpha 0x33, which is 51 of 255 or a fifth,
        // instead of full white.
        EXPECT_EQ(name.findColour(juce::TextEditor::textColourId).getARGB(), mode == 0 ? 0xffffffffu : 0x33ffffffu);
        EXPECT_EQ(p.page.getBox(Page::folderBox).isEnabled(), mode == 0);
        EXPECT_EQ(p.page.getFieldLabel(1).isEnabled(), mode == 0);
        EXPECT_TRUE(p.page.getField(Page::notesField).isEnabled());
        EXPECT_TRUE(p.page.canProceed());
    }
}
