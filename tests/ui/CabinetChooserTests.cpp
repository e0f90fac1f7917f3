// The cabinet and impulse-response choosers: the internal chooser's natural order, the external
// chooser's listing of a temporary folder (natural order, .wav files in any case only), its
// arrows stepping through the files alone, loading through the file dialog (and cancelling it),
// removing as one undo step, showing the folder, stored paths that may not be used, and the
// microphone strips of cabinet names.
#include "Source/ui/rig/juce_ext/CabinetChoosers.h"
#include "tests/ui/harness/FakeDesktopServices.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"

#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

using UiHarness::FakeDesktopServices;
using UiHarness::FakeRigProcessor;

namespace
{
const Ostrum::String irKey = Ostrum::String::fromUTF8("MimeonAmpExternalCabIR1");

/** The chooser's items as "id text", separators as "-". */
juce::StringArray itemsOf(const juce::ComboBox& box)
{
    juce::StringArray items;
    juce::PopupMenu::MenuItemIterator it(*box.getRootMenu());
    while (it.next())
        items.add(it.getItem().isSeparator ? juce::String("-") : juce::String(it.getItem().itemID) + " " + it.getItem().text);
    return items;
}

struct Folder
{
    Folder()
    {
        root.createDirectory();
        for (const char* name : { "b.wav", "A10.wav", "a2.wav", "x.txt", "X.WAV" })
            root.getChildFile(name).replaceWithText("RIFF");
        root.getChildFile("dir.wav").createDirectory(); // a folder is no file
    }
    ~Folder() { root.deleteRecursively(); }

    juce::File root = juce::File::createTempFile("irs");
};

struct Chooser
{
    void store(const juce::String& path)
    {
        processor.setProgramMetadata(irKey, Ostrum::Variant::fromString(Ostrum::String::fromUTF8(path.toRawUTF8())));
        processor.clearEvents();
        chooser.rebuild();
    }
    juce::String stored() { return Ostrum::juce_ext::toJuceString(processor.getProgramMetadata(irKey).getString()); }

    FakeDesktopServices::Installed desktop;
    FakeRigProcessor processor;
    juce::ComboBox box;
    ComboBoxCycleButtons arrows{ box };
    ExternalIRChooser chooser{ processor, irKey, box, arrows };
};
} // namespace

TEST(CabinetChoosers, ExternalChooserListsTheFoldersWaveFilesNaturally)
{
    Folder folder;
    Chooser c;
    c.store(folder.root.getChildFile("b.wav").getFullPathName());
    EXPECT_EQ(itemsOf(c.box),
              juce::StringArray({ "1 Load...", "-", "4 a2", "5 A10", "6 b", "7 X", "-", "2 Remove", "3 Show in Explorer" }));
    EXPECT_EQ(c.box.getText(), "b");
    EXPECT_EQ(c.arrows.firstIndex, 1);
    EXPECT_EQ(c.arrows.lastIndex, 4);

    // The arrows wrap within the files: from b to X, from X to a2, and back from a2 to X.
    for (const auto& [next, expected] : { std::pair{ true, "X" }, std::pair{ true, "a2" }, std::pair{ false, "X" } })
    {
        c.arrows.buttonClicked(next ? &c.arrows.getNextButton() : &c.arrows.getPreviousButton());
        UiHarness::dispatchPendingMessages();
        EXPECT_EQ(c.box.getText(), expected);
    }
    // A step writes the listed file itself, whatever the case of its extension.
    EXPECT_EQ(c.stored(), folder.root.getChildFile("X.WAV").getFullPathName());
    EXPECT_FALSE(c.processor.events().empty());
}

TEST(CabinetChoosers, StoredPathsThatMayNotBeUsedListNothing)
{
    Folder folder;
    struct Case
    {
        juce::String path;
        const char* text;
    };
    for (const Case& c : { Case{ "", ExternalIRChooser::noFileText },
                           Case{ folder.root.getChildFile("gone.wav").getFullPathName(), ExternalIRChooser::missingFileText },
                           Case{ folder.root.getChildFile("dir.wav").getFullPathName(), ExternalIRChooser::missingFileText },
                           Case{ folder.root.getChildFile("x.txt").getFullPathName(), ExternalIRChooser::missingFileText },
                           Case{ "b.wav", ExternalIRChooser::missingFileText }, // relative: not the user's file
                           Case{ "C:\\IRs\\b.wav", ExternalIRChooser::missingFileText } })
    {
        SCOPED_TRACE(c.path);
        Chooser chooser;
        chooser.store(c.path);
        EXPECT_EQ(itemsOf(chooser.box), juce::StringArray({ "1 Load..." }));
        EXPECT_EQ(chooser.box.getTextWhenNothingSelected(), c.text);
        EXPECT_EQ(chooser.box.getSelectedId(), 0);
    }
}

TEST(CabinetChoosers, RemoveIsOneUndoStepAndShowRevealsTheFolder)
{
    Folder folder;
    Chooser c;
    const juce::String a2 = folder.root.getChildFile("a2.wav").getFullPathName();
    c.store(a2);

    c.box.setSelectedId(ExternalIRChooser::showItem, juce::sendNotificationSync);
    ASSERT_EQ(c.desktop.fake.revealed.size(), 1);
    EXPECT_EQ(c.desktop.fake.revealed[0].getFullPathName(), a2);
    EXPECT_EQ(c.box.getText(), "a2"); // rebuilt: the file stays shown

    c.box.setSelectedId(ExternalIRChooser::removeItem, juce::sendNotificationSync);
    EXPECT_EQ(c.stored(), "");
    EXPECT_EQ(itemsOf(c.box), juce::StringArray({ "1 Load..." }));
    EXPECT_EQ(c.box.getTextWhenNothingSelected(), ExternalIRChooser::noFileText);
    c.processor.getUndoHandler().undo();
    EXPECT_EQ(c.stored(), a2);
    EXPECT_FALSE(c.processor.getUndoHandler().canUndo());
}

TEST(CabinetChoosers, LoadAsksForAFileAndACancelChangesNothing)
{
    Folder folder;
    Chooser c;
    const juce::String b = folder.root.getChildFile("b.wav").getFullPathName();
    c.store(b);

    c.box.setSelectedId(ExternalIRChooser::loadItem, juce::sendNotificationSync);
    ASSERT_EQ(c.desktop.fake.choosers().size(), 1u);
    EXPECT_EQ(c.desktop.fake.choosers().front().request.filePatterns, "*.wav");
    EXPECT_EQ(c.desktop.fake.choosers().front().request.title, "Select an Impulse Response .wav file to load...");
    EXPECT_EQ(c.box.getText(), "b"); // while the dialog is open the chooser shows the file it had
    ASSERT_TRUE(c.desktop.fake.answerChooser({}));
    EXPECT_EQ(c.stored(), b);
    EXPECT_TRUE(c.processor.events().empty());

    c.box.setSelectedId(ExternalIRChooser::loadItem, juce::sendNotificationSync);
    const juce::File a10 = folder.root.getChildFile("A10.wav");
    ASSERT_TRUE(c.desktop.fake.answerChooser({ a10 }));
    EXPECT_EQ(c.stored(), a10.getFullPathName());
    EXPECT_EQ(c.box.getText(), "A10");
}

TEST(CabinetChoosers, InternalCabinetsInNaturalOrderAndTheirMicrophones)
{
    juce::ComboBox box;
    fillCabinetChooser(box, { "Cab 10", "cab 2", "Cab 9", "4x12 Modern" }, "Cab 9");
    EXPECT_EQ(itemsOf(box), juce::StringArray({ "1 4x12 Modern", "2 cab 2", "3 Cab 9", "4 Cab 10" }));
    EXPECT_EQ(box.getSelectedId(), 3);
    fillCabinetChooser(box, { "Cab 10" }, "Unknown Cab");
    EXPECT_EQ(box.getSelectedId(), 0);
    EXPECT_EQ(box.getText(), "Unknown Cab");

    struct Case
    {
        const char* name;
        const char* strip;
    };
    for (const Case c : { Case{ "1x12 D112 57", "KnobMicrophonePointerSM57Tilted.png" }, Case{ "2x12 U87", "KnobMicrophonePointerU87.png" },
                          Case{ "R121 Ribbon", "KnobMicrophonePointerR121.png" }, Case{ "MD421", "KnobMicrophonePointerMD421Tilted.png" },
                          Case{ "KM184", "KnobMicrophonePointerKM184Tilted.png" }, Case{ "Kick 112", "KnobMicrophonePointerD112.png" },
                          Case{ "", "KnobMicrophonePointerSM57Tilted.png" }, Case{ "Plain", "KnobMicrophonePointerSM57Tilted.png" } })
        EXPECT_EQ(microphonePointerStrip(c.name), c.strip) << c.name;
}
