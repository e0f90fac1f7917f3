// The desktop seam: a view's dialogs and file choosers are answered by the test at once, and
// revealing a file or opening a web page is only recorded. A dialog window needs a desktop even
// when it is never shown (its layout asks for the screen), so these run under the virtual display.
#include "tests/ui/harness/FakeDesktopServices.h"

#include <gtest/gtest.h>

#include <optional>

using UiHarness::FakeDesktopServices;

// Each case opens the box on a fresh fake, looks at what was shown, then answers by button or by
// Escape. The result follows the button's place: the last button gives 0 and the others their
// place counted from 1. With Save, Discard, Cancel, pressing Discard gives 2, while Cancel and
// Escape both give 0.
TEST(DesktopServices, AMessageBoxIsAnsweredWithTheResultOfItsButton)
{
    struct Case
    {
        juce::StringArray buttons;
        const char* pressed; // null: dismissed with Escape
        int result;
    };
    const Case cases[] = {
        { { "OK" }, "OK", 0 },
        { { "Delete", "Cancel" }, "Delete", 1 },
        { { "Delete", "Cancel" }, "Cancel", 0 },
        { { "Save", "Discard", "Cancel" }, "Discard", 2 },
        { { "Save", "Discard", "Cancel" }, nullptr, 0 },
    };
    for (const auto& c : cases)
    {
        // Installed anew in each round, so the list of dialogs starts empty and the count of one
        // below holds for every case.
        FakeDesktopServices::Installed desktop;
        auto options = juce::MessageBoxOptions().withTitle("Delete Preset").withMessage("Delete \"Lead 10\"?");
        // withButton returns a changed copy of the options, so the result has to be assigned back
        // or the button is lost.
        for (const auto& text : c.buttons)
            options = options.withButton(text);
        // An optional keeps "not answered yet" apart from the answer 0, which is a valid result
        // here.
        std::optional<int> answer;
        DesktopServices::get().showMessageBox(options, [&](int result) { answer = result; });

        ASSERT_EQ(desktop.fake.dialogs().size(), 1u);
        EXPECT_EQ(desktop.fake.dialogs().front().title(), "Delete Preset");
        EXPECT_EQ(desktop.fake.dialogs().front().message(), "Delete \"Lead 10\"?");
        EXPECT_EQ(desktop.fake.dialogs().front().buttonTexts(), c.buttons);
        EXPECT_FALSE(answer.has_value()); // nothing happens until the user answers
        ASSERT_TRUE(c.pressed == nullptr ? desktop.fake.dismissDialog() : desktop.fake.pressButton(c.pressed));
        EXPECT_EQ(answer, c.result) << (c.pressed == nullptr ? "Escape" : c.pressed);
        EXPECT_TRUE(desktop.fake.dialogs().empty());
    }
}

// The callback gets the window along with the result, so it can still read the text fields at that
// moment. The name is copied out only for result 1, the value given to the OK button.
TEST(DesktopServices, ADialogsFieldsAreReadInItsCallback)
{
    FakeDesktopServices::Installed desktop;
    juce::String created;
    auto prompt = std::make_unique<juce::AlertWindow>("New Folder", "Please enter folder name", juce::MessageBoxIconType::NoIcon);
    prompt->addTextEditor("name", "");
    prompt->addButton("OK", 1);
    prompt->addButton("Cancel", 0);
    // The move hands the prompt over to the service. From here on the test reaches it only through
    // the window reference passed to its lambdas.
    DesktopServices::get().showDialog(std::move(prompt), [&](int result, juce::AlertWindow& window) {
        if (result == 1)
            created = window.getTextEditorContents("name");
    });
    EXPECT_FALSE(desktop.fake.pressButton("Create")); // no such button: still open
    // The second argument works on the open window before the button is pressed, standing in for
    // the user's typing. The callback then finds "Clean Tones" in the field.
    ASSERT_TRUE(desktop.fake.pressButton("OK", [](juce::AlertWindow& window) { window.getTextEditor("name")->setText("Clean Tones"); }));
    EXPECT_EQ(created, "Clean Tones");
}

// Runs one chooser to a choice and a second to a cancel, then checks that revealing a file and
// opening an address leave only a record in the fake.
TEST(DesktopServices, AChooserIsAnsweredAndTheDesktopIsNeverReached)
{
    FakeDesktopServices::Installed desktop;
    // Starts with a placeholder path, so that the comparison after the first answer can hold only
    // if the callback replaced the list.
    juce::Array<juce::File> picked{ juce::File("/untouched") };
    DesktopServices::FileChooserRequest request;
    request.title = "Choose Profile Image";
    request.filePatterns = "*.png;*.jpg;*.jpeg";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    DesktopServices::get().chooseFiles(request, [&](const juce::Array<juce::File>& chosen) { picked = chosen; });

    ASSERT_EQ(desktop.fake.choosers().size(), 1u);
    EXPECT_EQ(desktop.fake.choosers().front().request.filePatterns, "*.png;*.jpg;*.jpeg");
    ASSERT_TRUE(desktop.fake.answerChooser({ juce::File("/pictures/me.png") }));
    EXPECT_EQ(picked, juce::Array<juce::File>({ juce::File("/pictures/me.png") }));

    DesktopServices::get().chooseFiles(request, [&](const juce::Array<juce::File>& chosen) { picked = chosen; });
    ASSERT_TRUE(desktop.fake.answerChooser({})); // cancelled
    // The list held me.png from the first chooser, so finding it empty shows that a cancel also
    // calls back, with no files.
    EXPECT_TRUE(picked.isEmpty());
    // The cancel used up the open chooser, so another answer finds none waiting and reports false.
    EXPECT_FALSE(desktop.fake.answerChooser({}));

    DesktopServices::get().revealToUser(juce::File("/presets/Lead 10.rvup"));
    // Makes the fake report that no browser started. The address is recorded all the same, as the
    // last check shows.
    desktop.fake.browserStarts = false;
    EXPECT_FALSE(DesktopServices::get().openInBrowser(juce::URL("https://www.korvane.example/update")));
    EXPECT_EQ(desktop.fake.revealed, juce::Array<juce::File>({ juce::File("/presets/Lead 10.rvup") }));
    EXPECT_EQ(desktop.fake.openedAddresses, juce::StringArray({ "https://www.korvane.example/update" }));
}

TEST(DesktopServices, TheOverrideEndsWithItsScope)
{
    // Taken before the fake is installed. Both checks compare addresses, so they tell which object
    // get() returns rather than whether two services behave alike.
    DesktopServices& system = DesktopServices::get();
    {
        FakeDesktopServices::Installed desktop;
        EXPECT_EQ(&DesktopServices::get(), &desktop.fake);
    }
    EXPECT_EQ(&DesktopServices::get(), &system);
}

// A folder's name reaches the file manager as its argument, never through a shell: a name that
// holds a command substitution runs nothing.
TEST(DesktopServices, RevealingAFolderRunsNothingOfItsName)
{
    const juce::TemporaryFile sandbox;
    // The temporary file object supplies only an unused path. The test makes a directory there
    // itself and removes it with its contents at the end.
    const juce::File work = sandbox.getFile();
    ASSERT_TRUE(work.createDirectory());
    const juce::File hostile = work.getChildFile("Rock $(touch pwned-by-name) `touch pwned-by-quote`");
    ASSERT_TRUE(hostile.createDirectory());
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    // The touch commands in the folder's name use relative paths, so a shell that ran them would
    // leave its marker files in the current directory. Making that the sandbox puts the markers
    // where the checks look.
    work.setAsCurrentWorkingDirectory();

    DesktopServices::get().revealToUser(hostile);
    // Also covers a path that has the folder's name in its middle. Lead.rvup is not created, so
    // this is the case of a file that does not exist.
    DesktopServices::get().revealToUser(hostile.getChildFile("Lead.rvup"));
    // A started process runs on its own, and a file that should not appear gives nothing to wait
    // for. The fixed pause leaves time for a marker to be written before the checks.
    juce::Thread::sleep(500);

    // Restored before the sandbox is deleted, so that the process does not stay in a removed
    // directory and later tests find their old one.
    previous.setAsCurrentWorkingDirectory();
    EXPECT_FALSE(work.getChildFile("pwned-by-name").exists());
    EXPECT_FALSE(work.getChildFile("pwned-by-quote").exists());
    work.deleteRecursively();
}
