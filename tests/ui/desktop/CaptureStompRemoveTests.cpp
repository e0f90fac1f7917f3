// "Remove Trace" on a capture stomp face: asked in a message box on the virtual display, it
// empties the slot as one undoable step on OK and changes nothing on Cancel or after the face is
// gone.

#include "tests/ui/CaptureStompFixture.h"

using namespace CaptureStompFixture;

TEST_F(CaptureStompTest, RemoveTraceIsOfferedOnlyForALoadedSlotAndIsOneUndoableStep)
{
    auto face = make(0, &host);
    EXPECT_FALSE(removeEnabled(face->makeTraceMenu()));
    loadTrace(0, "Fuzz", "id-2");
    EXPECT_TRUE(removeEnabled(face->makeTraceMenu()));

    face->traceMenuChosen(PedalNeuralMimeonComponent::removeTraceItem);
    ASSERT_EQ(desktop.fake.dialogs().size(), 1u);
    EXPECT_EQ(desktop.fake.dialogs().front().title(), "Warning");
    EXPECT_EQ(desktop.fake.dialogs().front().message(), "Are you sure you want to remove the current Trace from this Mimeon Stomp?");
    EXPECT_TRUE(desktop.fake.pressButton("Cancel"));
    EXPECT_EQ(slotValue(0), "{model}");

    face->traceMenuChosen(PedalNeuralMimeonComponent::removeTraceItem);
    EXPECT_TRUE(desktop.fake.pressButton("OK"));
    EXPECT_EQ(slotValue(0), "");
    face->refreshView();
    EXPECT_EQ(face->getTraceNameButton().getButtonText(), "<Empty>");
    ASSERT_TRUE(processor.getUndoHandler().canUndo());
    processor.getUndoHandler().undo();
    EXPECT_EQ(slotValue(0), "{model}");
}

TEST_F(CaptureStompTest, AnAnswerAfterTheFaceIsGoneDoesNothing)
{
    auto face = make(0, &host);
    loadTrace(0, "Fuzz", "id-2");
    face->traceMenuChosen(PedalNeuralMimeonComponent::removeTraceItem);
    face.reset();
    EXPECT_TRUE(desktop.fake.pressButton("OK"));
    EXPECT_EQ(slotValue(0), "{model}");
}
