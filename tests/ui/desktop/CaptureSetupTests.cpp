// The capture wizard's setup page (on a display: its questions are alert windows): the missing test tone, the reset question before a new import,
// a cancelled chooser, and the verdict of the level check on accepted, advised and rejected
// recordings (the capture fixtures) with its icon, colour, text and icon position.
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSetupComponent.h"
#include "tests/ui/harness/CaptureBench.h"

#include <gtest/gtest.h>

using UiHarness::CaptureBench;

namespace
{
// The setup page over a capture bench, without the wizard around it. Message boxes and file
// choosers land in the bench's fake desktop, so a test calls a page method and then answers what
// that method opened.
struct SetupPage
{
    SetupPage() : page(bench.processor, *bench.manager, 0)
    {
        // 980 by 517 is the size that the icon positions in the verdict test are measured at.
        page.setSize(980, 517);
        page.setVisible(true);
    }

    UiHarness::FakeDesktopServices& desktop() { return bench.desktop.fake; }

    // Declared before the page, which is built from the bench's processor and manager. Members go
    // in reverse order, so the page is destroyed while both still exist.
    CaptureBench bench;
    NeuralMimeonPageSetupComponent page;
};

// Its content plays no part here. A trained model being present is what makes an import ask before
// it opens the chooser.
const nlohmann::json someModel = { { "version", "0.5.4" }, { "weights", { 0.5, 0.25 } } };
} // namespace

TEST(CaptureSetupPage, NothingImportedShowsNoneAndNoStatus)
{
    SetupPage p;
    EXPECT_EQ(p.page.getSelectedFileLabel().getText(), "Selected file: None");
    EXPECT_TRUE(p.page.getFileStatusLabel().getText().isEmpty());
    EXPECT_FALSE(p.page.getFileStatusIcon().isVisible());
    EXPECT_FALSE(p.page.canProceed());
    EXPECT_TRUE(p.page.getStepOneText().getText().startsWith("Locate the 'reference.wav' audio file"));
    // The reveal is only recorded by the fake desktop, so no file browser opens and the path can
    // be compared.
    p.page.locateTone();
    ASSERT_EQ(p.desktop().revealed.size(), 1);
    EXPECT_EQ(p.desktop().revealed[0], CaptureBench::fixture("reference.wav"));
}

TEST(CaptureSetupPage, MissingToneIsAnErrorAndTouchesNothing)
{
    SetupPage p;
    // An unset path, a path to an absent file and the path the fixture helper gives for an empty
    // name must all end in the same error.
    for (const juce::String& tone :
         { juce::String(), CaptureBench::fixture("absent.wav").getFullPathName(), CaptureBench::fixture("").getFullPathName() })
    {
        p.bench.manager->referenceFilePath = tone;
        p.page.importProcessedFile();
        // One page serves all three rounds. The count is one each time because the OK at the end
        // of a round closes that round's dialog.
        ASSERT_EQ(p.desktop().dialogs().size(), 1u);
        EXPECT_EQ(p.desktop().dialogs().front().title(), "Error");
        EXPECT_EQ(p.desktop().dialogs().front().message(), "MimeonTone.wav does not exist. Please reinstall Rigvale.");
        EXPECT_TRUE(p.desktop().choosers().empty());
        EXPECT_TRUE(p.desktop().pressButton("OK"));
    }
    EXPECT_TRUE(p.bench.manager->processedFilePath.isEmpty());
}

TEST(CaptureSetupPage, ResetQuestionThenCancelledChooserKeepsTheModelAndFile)
{
    SetupPage p;
    p.bench.importRecording("good.wav");
    p.bench.manager->setTrainedModel(someModel);
    // Compared after the cancelled chooser. The last step picks a different recording, so there
    // the path has to change.
    const juce::String before = p.bench.manager->processedFilePath;

    // "Cancel" to the question: nothing changes and no chooser opens.
    p.page.importProcessedFile();
    ASSERT_EQ(p.desktop().dialogs().size(), 1u);
    EXPECT_EQ(p.desktop().dialogs().front().title(), "Warning");
    EXPECT_EQ(p.desktop().dialogs().front().message(),
              "Importing a new file will reset the current Tracing progress. Do you wish to continue?");
    // The chooser belongs to the OK answer alone, so after Cancel none may be waiting.
    ASSERT_TRUE(p.desktop().pressButton("Cancel"));
    EXPECT_TRUE(p.desktop().choosers().empty());
    EXPECT_EQ(p.bench.manager->trainedModel, someModel);

    // "OK", then the chooser cancelled: still nothing changes.
    p.page.importProcessedFile();
    ASSERT_TRUE(p.desktop().pressButton("OK"));
    ASSERT_EQ(p.desktop().choosers().size(), 1u);
    EXPECT_EQ(p.desktop().choosers().front().request.title, "Open the processed Mimeon WAV audio file...");
    EXPECT_EQ(p.desktop().choosers().front().request.filePatterns, "*.wav");
    // An empty list of files stands for the user closing the chooser without a choice. The model
    // has to survive this: OK to the question is not yet enough to drop it.
    ASSERT_TRUE(p.desktop().answerChooser({}));
    EXPECT_EQ(p.bench.manager->trainedModel, someModel);
    EXPECT_EQ(p.bench.manager->processedFilePath, before);
    EXPECT_TRUE(p.bench.manager->levelsAccepted);

    // "OK" and a file: the model goes, the new file is checked.
    p.page.importProcessedFile();
    ASSERT_TRUE(p.desktop().pressButton("OK"));
    ASSERT_TRUE(p.desktop().answerChooser({ CaptureBench::fixture("clipping.wav") }));
    // Only now, with a file really chosen, is the model reset to null.
    EXPECT_TRUE(p.bench.manager->trainedModel.is_null());
    EXPECT_EQ(p.bench.manager->processedFilePath, CaptureBench::fixture("clipping.wav").getFullPathName());
}

TEST(CaptureSetupPage, WithoutAModelTheChooserOpensAtOnce)
{
    SetupPage p;
    p.page.importProcessedFile();
    // With no trained model there is no progress to lose, so the question is skipped and the
    // chooser can be answered straight away.
    EXPECT_TRUE(p.desktop().dialogs().empty());
    ASSERT_TRUE(p.desktop().answerChooser({ CaptureBench::fixture("good.wav") }));
    EXPECT_TRUE(p.page.canProceed());
    EXPECT_EQ(p.page.getSelectedFileLabel().getText(), "Selected file: " + CaptureBench::fixture("good.wav").getFullPathName());
}

TEST(CaptureSetupPage, VerdictOfAcceptedAdvisedAndRejectedRecordings)
{
    struct Case
    {
        const char* recording;
        bool accepted;
        // Status 0 stands for the green check; the other accepted values, 1 and 2, stand for the
        // yellow warning.
        int status;
        juce::uint32 textColour;
        int iconX; // design x of the icon's centre
    };
    // The status and icon position of the rejected row are placeholders. The branch for rejected
    // recordings compares neither, because its icon is hidden.
    const Case cases[] = {
        { "good.wav", true, 0, 0xffffffff, 413 },
        { "quiet.wav", true, 1, 0xffffffff, 210 },
        { "clipping.wav", true, 2, 0xffffffff, 390 },
        { "short.wav", false, -1, 0xffff0000, 0 },
    };
    // The second width is 1.25 times the design width. For good.wav the icon centre then moves
    // from 413 to 516.25, and the height becomes 646 after rounding.
    for (const float width : { 980.0f, 1225.0f })
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.recording);
            // A new page for each case, so no verdict or colour is carried over from the recording
            // before.
            SetupPage p;
            p.page.setSize(juce::roundToInt(width), juce::roundToInt(width * 517.0f / 980.0f));
            p.page.importProcessedFile();
            // Answering the chooser also runs the level check: the verdict is read below without
            // waiting for anything.
            ASSERT_TRUE(p.desktop().answerChooser({ CaptureBench::fixture(c.recording) }));
            EXPECT_EQ(p.page.canProceed(), c.accepted);
            ASSERT_EQ(p.bench.manager->levelsAccepted, c.accepted);
            EXPECT_EQ(p.page.getFileStatusLabel().findColour(juce::Label::textColourId).getARGB(), c.textColour);
            EXPECT_EQ(p.page.getFileStatusIcon().isVisible(), c.accepted);
            const juce::String& message = p.bench.manager->levelMessage;
            if (c.accepted)
            {
                EXPECT_EQ(p.bench.manager->levelStatus, c.status);
                // An accepted recording shows the manager's message as it is, while a rejected one
                // gets "Error: " in front of it.
                EXPECT_EQ(p.page.getFileStatusLabel().getText(), message);
                const double s = width / 980.0;
                // One pixel of tolerance takes up the rounding of component bounds to whole
                // pixels.
                EXPECT_NEAR(p.page.getFileStatusIcon().getBounds().getCentreX(), c.iconX * s, 1.0);
                EXPECT_NEAR(p.page.getFileStatusIcon().getBounds().getCentreY(), 473 * s, 1.0);
                // The icon's drawing is the check in green or the warning in yellow.
                const juce::Image icon = p.page.getFileStatusIcon().createComponentSnapshot(p.page.getFileStatusIcon().getLocalBounds());
                // The two colour tests cannot both take the same pixel: green needs red below 120,
                // yellow needs it above 200. The alpha limit leaves out faint edge pixels, and the
                // blue limit keeps white from counting as yellow.
                bool green = false, yellow = false;
                for (int y = 0; y < icon.getHeight(); ++y)
                    for (int x = 0; x < icon.getWidth(); ++x)
                    {
                        const juce::Colour px = icon.getPixelAt(x, y);
                        green = green || (px.getAlpha() > 200 && px.getRed() < 120 && px.getGreen() > 200);
                        yellow = yellow || (px.getAlpha() > 200 && px.getRed() > 200 && px.getGreen() > 200 && px.getBlue() < 80);
                    }
                EXPECT_EQ(green, c.status == 0);
                EXPECT_EQ(yellow, c.status != 0);
            }
            else
            {
                ASSERT_TRUE(message.isNotEmpty());
                EXPECT_EQ(p.page.getFileStatusLabel().getText(), "Error: " + message);
            }
        }
}

TEST(CaptureSetupPage, DeletedRecordingReadsNoneButKeepsTheLastVerdict)
{
    // The test deletes the recording, so it works on a temporary copy and leaves the shared
    // fixture alone.
    juce::TemporaryFile copy(".wav");
    ASSERT_TRUE(CaptureBench::fixture("good.wav").copyFileTo(copy.getFile()));
    SetupPage p;
    p.page.importProcessedFile();
    ASSERT_TRUE(p.desktop().answerChooser({ copy.getFile() }));
    const juce::String verdict = p.page.getFileStatusLabel().getText();
    ASSERT_TRUE(copy.getFile().deleteFile());
    // Hiding and showing again makes the page look at the file anew. Setting an already visible
    // component visible would change nothing.
    p.page.setVisible(false);
    p.page.setVisible(true);
    EXPECT_EQ(p.page.getSelectedFileLabel().getText(), "Selected file: None");
    // The verdict belongs to the check made at import, so it stays although the file it was made
    // on is gone.
    EXPECT_EQ(p.page.getFileStatusLabel().getText(), verdict);
}
