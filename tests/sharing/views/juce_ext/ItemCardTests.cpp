// The item card against the test service: likes, the download dialog and the download's
// outcomes (a name clash, a failed body, a hostile name, a card closed meanwhile), and delete.

#include "Source/sharing/juce_ext/views/PatchmartItem.h"
#include "tests/sharing/views/juce_ext/ViewsKit.h"

namespace Rigvale::Sharing::test
{
namespace
{

using namespace std::chrono_literals;

juce::Component* childNamed(juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

// A missing label gives "(none)" instead of a crash, so the failed comparison shows what was
// wrong.
juce::String labelText(juce::Component& card, const juce::String& name)
{
    auto* label = dynamic_cast<juce::Label*>(childNamed(card, name));
    return label != nullptr ? label->getText() : "(none)";
}

class ItemCardTest : public SharingViewsTest
{
protected:
    void SetUp() override
    {
        SharingViewsTest::SetUp();
        signIn(); // alice
    }

    /** A card of the seed item with that id, on the browser stand-in. */
    std::unique_ptr<PatchmartItem> card(const std::string& id)
    {
        // The 70 seed items come 33 to a page, so three pages (33, 33 and 4) cover them.
        for (int page = 1; page <= 3; ++page)
            for (const auto& item : fetchPage(page).items)
                if (item.id == id)
                {
                    auto made = std::make_unique<PatchmartItem>(item, *manager, browser);
                    // The browser component does not take ownership; the card leaves its parent by
                    // itself when the returned pointer is destroyed.
                    browser.component.addAndMakeVisible(*made);
                    // The size at scale 1. The list tests see the same card at 1.25 as 341 by 246.
                    made->setBounds(0, 0, 273, 197);
                    return made;
                }
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and null returned.
        ADD_FAILURE() << "no seed item " << id;
        return nullptr;
    }

    /** Opens the download dialog, types the folder and presses "Save". */
    void saveInto(PatchmartItem& item, const juce::String& folder)
    {
        item.showDownloadDialog();
        ASSERT_NE(item.getDownloadDialog(), nullptr);
        // Choosing "Create new" empties the name field, so a folder typed before that notification
        // would be wiped out.
        pumpFor(20ms); // the choice's first change notification
        item.getDownloadDialog()->getTextEditor("BankName")->setText(folder);
        // The result code stands for the button, 1 for "Save" and 0 for "Cancel". The dialog's
        // callback runs only when messages are pumped next.
        item.getDownloadDialog()->exitModalState(1);
    }

    juce::File traceFile(const juce::String& folder, const juce::String& name)
    {
        return tracesFolder.getChildFile(folder).getChildFile(name + ".kvntrc");
    }
};

TEST_F(ItemCardTest, LikeAndUnlikeFollowTheServiceOnly)
{
    auto item = card("p1001");
    ASSERT_NE(item, nullptr);
    // The labels "1" and "0" expected below depend on this starting count.
    ASSERT_EQ(item->getInfo().like_count, 0);
    item->toggleLike();
    ASSERT_TRUE(pumpUntil([&] { return item->getInfo().liked; }));
    EXPECT_EQ(labelText(*item, "Likes"), "1");
    item->toggleLike();
    ASSERT_TRUE(pumpUntil([&] { return !item->getInfo().liked; }));
    EXPECT_EQ(labelText(*item, "Likes"), "0");
    EXPECT_EQ(service.requestsTo("POST", "/v1/actions/like/p1001").size(), 1u);
    EXPECT_EQ(service.requestsTo("DELETE", "/v1/actions/like/p1001").size(), 1u);

    // A refused like changes nothing and says why.
    service.script({ { "method", "POST" }, { "path_prefix", "/v1/actions/like" }, { "status", 500 }, { "body", "{}" } });
    // The card is not liked at this point, so the toggle sends the POST that the script refuses.
    item->toggleLike();
    ASSERT_TRUE(pumpUntil([&] { return !shown->messages.empty(); }));
    EXPECT_EQ(shown->messages[0].title, "Item Like Failed");
    EXPECT_FALSE(item->getInfo().liked);
    EXPECT_EQ(labelText(*item, "Likes"), "0");

    // An answer for a card that is gone finds nobody.
    service.script(
        { { "method", "POST" }, { "path_prefix", "/v1/actions/like" }, { "delay_ms", 300 }, { "status", 200 }, { "body", "{}" } });
    item->toggleLike();
    // The card is destroyed with its request still under way.
    item.reset();
    // Twice the scripted delay of 300 ms, so the answer does arrive while the test is pumping.
    pumpFor(600ms);
    // The one message is still that of the refused like above; the late answer added none.
    EXPECT_EQ(shown->messages.size(), 1u);
}

TEST_F(ItemCardTest, TheFolderChoiceAndTheFolderNameCases)
{
    // Created before the dialog opens, so that the choice has an existing folder to offer.
    ASSERT_TRUE(views->createFolder("Factory Picks"));
    auto item = card("p1001");
    const int32_t downloads = item->getInfo().download_count;
    item->showDownloadDialog();
    juce::AlertWindow* dialog = item->getDownloadDialog();
    ASSERT_NE(dialog, nullptr);
    juce::ComboBox* choice = dialog->getComboBoxComponent("BankNameChoice");
    juce::TextEditor* field = dialog->getTextEditor("BankName");
    ASSERT_TRUE(choice != nullptr && field != nullptr);
    EXPECT_EQ(choice->getNumItems(), 2);
    EXPECT_EQ(choice->getItemText(0), "Create new");
    EXPECT_EQ(choice->getItemText(1), "Factory Picks");
    pumpFor(20ms);
    EXPECT_TRUE(field->isEnabled());
    // Ids count from 1 while the item indexes above count from 0, so id 2 is "Factory Picks". The
    // synchronous notification updates the field before the next line reads it.
    choice->setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(field->getText(), "Factory Picks");
    EXPECT_FALSE(field->isEnabled());
    choice->setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(field->getText(), "");
    EXPECT_TRUE(field->isEnabled());

    // Names that clean to nothing keep the dialog: it comes back after the message.
    for (const char* empty : { "...", "   ", " . . " })
    {
        // Without this the wait below would be satisfied at once by the message of the previous
        // name.
        shown->messages.clear();
        field->setText(empty);
        dialog->exitModalState(1);
        ASSERT_TRUE(pumpUntil([&] { return !shown->messages.empty(); })) << empty;
        EXPECT_EQ(shown->messages[0].text, "Please enter folder name");
        EXPECT_FALSE(dialog->isVisible());
        ASSERT_TRUE(shown->messages[0].dismissed);
        shown->messages[0].dismissed();
        // The very same dialog object comes back, so the pointers dialog and field stay usable in
        // the next round and after the loop.
        EXPECT_EQ(item->getDownloadDialog(), dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->isCurrentlyModal());
    }
    // Blanks and leading dots are cleaned off a real name; the trace lands in that folder.
    shown->messages.clear();
    field->setText("  ..Crunch Box  ");
    dialog->exitModalState(1);
    ASSERT_TRUE(pumpUntil([&] { return item->getInfo().downloaded; }));
    EXPECT_EQ(item->getDownloadDialog(), nullptr);
    EXPECT_TRUE(traceFile("Crunch Box", "Trace 01 Crunch").existsAsFile());
    EXPECT_EQ(labelText(*item, "Downloads"), juce::String(downloads + 1));
    EXPECT_TRUE(shown->messages.empty());
    EXPECT_EQ(shown->progressTitles.back(), "Downloading");

    // "Cancel" sends nothing.
    const size_t downloadsBefore = service.requestsTo("POST", "/v1/actions/download").size();
    item->showDownloadDialog();
    item->getDownloadDialog()->exitModalState(0);
    pumpFor(30ms);
    EXPECT_EQ(item->getDownloadDialog(), nullptr);
    EXPECT_EQ(service.requestsTo("POST", "/v1/actions/download").size(), downloadsBefore);
}

TEST_F(ItemCardTest, DownloadOutcomes)
{
    // A successful download counts once.
    auto first = card("p1001");
    const int32_t before = first->getInfo().download_count;
    saveInto(*first, "Mine");
    ASSERT_TRUE(pumpUntil([&] { return first->getInfo().downloaded; }));
    EXPECT_EQ(first->getInfo().download_count, before + 1);
    EXPECT_EQ(labelText(*first, "Downloads"), juce::String(before + 1));

    // The same trace into the same folder: the clash is said and the dialog comes back as it was.
    saveInto(*first, "Mine");
    // The downloaded flag is already set by the first save, so this round can only be waited for
    // by its message.
    ASSERT_TRUE(pumpUntil([&] { return !shown->messages.empty(); }));
    EXPECT_EQ(shown->messages[0].title, "Error");
    EXPECT_FALSE(shown->messages[0].text.isEmpty());
    ASSERT_TRUE(shown->messages[0].dismissed);
    shown->messages[0].dismissed();
    ASSERT_NE(first->getDownloadDialog(), nullptr);
    EXPECT_TRUE(first->getDownloadDialog()->isVisible());
    EXPECT_EQ(first->getDownloadDialog()->getTextEditor("BankName")->getText(), "Mine");
    // Closes the dialog that came back, as "Cancel" would; the count must still be one above the
    // start.
    first->getDownloadDialog()->exitModalState(0);
    EXPECT_EQ(first->getInfo().download_count, before + 1);
    shown->messages.clear();

    // The file's body does not come: the card stays as it was and nothing is stored.
    auto second = card("p1003");
    const int32_t secondBefore = second->getInfo().download_count;
    // Only the file request fails. The service may have accepted the download itself, yet neither
    // the flag nor the count may change without the body.
    service.script({ { "method", "GET" }, { "path_prefix", "/files/" }, { "status", 404 }, { "body", "{}" } });
    saveInto(*second, "Other");
    ASSERT_TRUE(pumpUntil([&] { return !shown->messages.empty(); }));
    EXPECT_EQ(shown->messages[0].text, "Error while downloading Trace.");
    EXPECT_FALSE(second->getInfo().downloaded);
    EXPECT_EQ(labelText(*second, "Downloads"), juce::String(secondBefore));
    EXPECT_FALSE(tracesFolder.getChildFile("Other").getChildFile("Trace 03 Lead.kvntrc").exists());
    shown->messages.clear();

    // A name made to climb out of the folder lands inside it.
    auto hostile = card("p2000"); // "../../escaped trace"
    saveInto(*hostile, "Safe");
    // Waiting for either outcome lets an unexpected error end the wait at once instead of running
    // into the timeout.
    ASSERT_TRUE(pumpUntil([&] { return hostile->getInfo().downloaded || !shown->messages.empty(); }));
    // The streamed text is evaluated only when the check fails, so the first message is read only
    // if there is one.
    EXPECT_TRUE(shown->messages.empty()) << shown->messages[0].text;
    juce::Array<juce::File> stored = tracesFolder.getChildFile("Safe").findChildFiles(juce::File::findFiles, false, "*.kvntrc");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].getFileName().contains("escaped trace"));
    // Taken literally, the name would climb from Safe past the traces folder into its parent. The
    // recursive search starts in that parent, so a total of one means that the file found in Safe
    // is the only one.
    EXPECT_EQ(tracesFolder.getParentDirectory().findChildFiles(juce::File::findFiles, true, "*escaped*").size(), 1);
}

TEST_F(ItemCardTest, ACardClosedDuringItsDownloadIsNotTouched)
{
    auto item = card("p1001");
    service.script(
        { { "method", "GET" }, { "path_prefix", "/files/" }, { "delay_ms", 400 }, { "status", 200 }, { "body", "{\"Name\":\"x\"}" } });
    saveInto(*item, "Late");
    // The open progress window shows that the download is under way before the card is destroyed.
    ASSERT_TRUE(pumpUntil([&] { return shown->progressOpen == 1; }));
    // The editor goes: the card with it.
    item.reset();
    // The progress window has to close even though the card that started the download no longer
    // exists.
    ASSERT_TRUE(pumpUntil([&] { return shown->progressOpen == 0; }, 5000ms));
    pumpFor(50ms);
    EXPECT_TRUE(shown->messages.empty());
    // A body that arrives after the card is gone is not stored either.
    EXPECT_FALSE(traceFile("Late", "Trace 01 Crunch").exists());
}

TEST_F(ItemCardTest, DeleteAsksSendsAndTheListReloads)
{
    // Another user's item has no "Delete".
    auto others = card("p1002");
    const juce::Component* absent = childNamed(*others, "Delete");
    // Both ways of not offering the button are accepted: no such child, or a hidden one.
    EXPECT_TRUE(absent == nullptr || !absent->isVisible());

    struct Listener : juce::ActionListener
    {
        void actionListenerCallback(const juce::String& message) override { received.add(message); }
        juce::StringArray received;
    } listener;
    manager->addActionListener(&listener);
    auto own = card("p1001");
    ASSERT_TRUE(childNamed(*own, "Delete")->isVisible());

    // The canned answer to the next question: first "No", which must send nothing, and later
    // "Yes".
    shown->answerYes = false;
    own->confirmDelete();
    pumpFor(50ms);
    ASSERT_EQ(shown->questions.size(), 1u);
    // The question is recorded as title, text and the two button texts, joined by bars.
    EXPECT_EQ(shown->questions[0], "Warning|Are you sure you want to delete item from Swapdeck?|Yes|No");
    EXPECT_TRUE(service.requestsTo("DELETE", "/v1/presets").empty());

    // A refusal is said and changes nothing (the service refuses other users' items itself).
    shown->answerYes = true;
    // Called directly, since this card shows no button; that way the request reaches the service
    // and its refusal can be checked.
    others->confirmDelete();
    ASSERT_TRUE(pumpUntil([&] { return !shown->messages.empty(); }));
    EXPECT_EQ(shown->messages[0].title, "Item Delete Failed");
    EXPECT_EQ(shown->messages[0].text, "Not your item");
    EXPECT_TRUE(listener.received.isEmpty());

    shown->messages.clear();
    own->confirmDelete();
    ASSERT_TRUE(pumpUntil([&] { return !listener.received.isEmpty() || !shown->messages.empty(); }));
    ASSERT_TRUE(shown->messages.empty()) << shown->messages[0].text;
    // Compares the whole array, so a second broadcast would fail as well as a wrong one.
    EXPECT_EQ(listener.received, juce::StringArray(PatchmartManager::listNeedsUpdate));
    // The reload a broadcast starts lists the item no more.
    ItemListViewerWithNav list(&browser, manager.get());
    browser.component.addAndMakeVisible(list);
    list.setSize(980, 493);
    list.sortOrder = 4;
    list.newSearch();
    // There are no pages until the first answer, so the empty check must come before the first
    // page is read.
    ASSERT_TRUE(pumpUntil([&] { return !list.getPages().empty() && list.getPages()[0]->loadState == SinglePageItemViewer::filled; }));
    EXPECT_EQ(list.getPages()[0]->getItems()[0]->getInfo().id, "p1002");
    // The listener is a local of this test while the manager belongs to the fixture and outlives
    // it.
    manager->removeActionListener(&listener);
}

TEST_F(ItemCardTest, ABadgeFollowsAVerifiedAuthorsName)
{
    auto regular = card("p1001");  // alice
    auto verified = card("p1002"); // bob
    // Looks at direct children only. The regular card has none of this kind, so one found on the
    // verified card is the badge.
    const auto drawables = [](juce::Component& c) {
        int n = 0;
        for (auto* child : c.getChildren())
            n += dynamic_cast<juce::Drawable*>(child) != nullptr ? 1 : 0;
        return n;
    };
    EXPECT_EQ(drawables(*regular), 0);
    ASSERT_EQ(drawables(*verified), 1);
    // The badge must start more than 20 pixels to the right of the author label's left edge, so it
    // follows the name and does not cover its beginning.
    for (auto* child : verified->getChildren())
        if (auto* badge = dynamic_cast<juce::Drawable*>(child))
            EXPECT_GT(badge->getBoundsInParent().getX(), childNamed(*verified, "Author")->getX() + 20);
}

} // namespace
} // namespace Rigvale::Sharing::test
