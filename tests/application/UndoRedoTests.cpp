#include "tests/application/ApplicationTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace app_test;

/** A history that records what it replays. */
class RecordingHistory : public AbstractUndoRedoHandler
{
public:
    void undoAction(const Action& action) override { replayed.push_back("undo " + text(action.subject.getString())); }
    void redoAction(const Action& action) override { replayed.push_back("redo " + text(action.subject.getString())); }
    std::vector<std::string> replayed;
};

AbstractUndoRedoHandler::Action named(const char* subject)
{
    AbstractUndoRedoHandler::Action a;
    a.type = Variant::fromString(str("Metadata"));
    a.subject = Variant::fromString(str(subject));
    return a;
}

std::vector<std::string> subjects(const AbstractUndoRedoHandler& h)
{
    std::vector<std::string> out;
    for (int k = 0; k < h.getActionCount(); ++k)
        out.push_back(text(h.getAction(k).subject.getString()));
    return out;
}

TEST(UndoHistory, PushAfterUndoDropsTheUndoneActions)
{
    RecordingHistory h;
    h.push(named("A"));
    h.push(named("B"));
    EXPECT_TRUE(h.undo());
    h.push(named("C"));
    EXPECT_EQ(subjects(h), (std::vector<std::string>{ "A", "C" }));
    EXPECT_EQ(h.getPosition(), 1);
    EXPECT_FALSE(h.canRedo());
    EXPECT_TRUE(h.canUndo());
}

TEST(UndoHistory, EmptyHistoryRefusesUndoAndRedo)
{
    RecordingHistory h;
    EXPECT_FALSE(h.undo());
    EXPECT_FALSE(h.redo());
    EXPECT_FALSE(h.canUndo());
    EXPECT_FALSE(h.canRedo());
    EXPECT_EQ(h.getPosition(), -1);
    EXPECT_TRUE(h.replayed.empty());
}

TEST(UndoHistory, UndoTwiceThenRedoReappliesTheFirstAction)
{
    RecordingHistory h;
    h.push(named("A"));
    h.push(named("B"));
    EXPECT_TRUE(h.undo());
    EXPECT_TRUE(h.undo());
    EXPECT_FALSE(h.undo());
    EXPECT_EQ(h.getPosition(), -1);
    EXPECT_TRUE(h.redo());
    EXPECT_EQ(h.getPosition(), 0);
    EXPECT_EQ(h.replayed, (std::vector<std::string>{ "undo B", "undo A", "redo A" }));
    h.clear();
    EXPECT_EQ(h.getActionCount(), 0);
    EXPECT_EQ(h.getPosition(), -1);
}

class ApplicationUndo : public ::testing::Test
{
protected:
    void SetUp() override { app.start(freshFolder("undo")); }
    TestApplication app;
};

TEST_F(ApplicationUndo, GestureBecomesOneActionAndUndoTellsTheHost)
{
    auto& undo = app.getUndoHandler();
    app.setHostParameterValueNotifyingHost(1, 0.2f);
    app.hostParameterGestureChanged(1, true);
    for (float v : { 0.3f, 0.5f, 0.7f })
        app.setHostParameterValueNotifyingHost(1, v);
    app.hostParameterGestureChanged(1, false);

    ASSERT_EQ(undo.getActionCount(), 1);
    const auto& action = undo.getAction(0);
    EXPECT_EQ(text(action.type.getString()), "Parameter");
    EXPECT_EQ(action.subject.getInt(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(action.oldValue.getDouble()), 0.2f);
    EXPECT_FLOAT_EQ(static_cast<float>(action.newValue.getDouble()), 0.7f);
    EXPECT_FLOAT_EQ(app.getActiveProgram()->getParameter(1).value, 0.7f);

    const int notifiedBefore = app.notifiedSets;
    EXPECT_TRUE(undo.undo());
    EXPECT_FLOAT_EQ(app.getHostParameterValue(1), 0.2f);
    EXPECT_EQ(app.notifiedSets, notifiedBefore + 1);
    EXPECT_FLOAT_EQ(app.getActiveProgram()->getParameter(1).value, 0.2f);
    // Replaying opens no gesture, so nothing new is recorded.
    EXPECT_EQ(undo.getActionCount(), 1);
    EXPECT_TRUE(undo.redo());
    EXPECT_FLOAT_EQ(app.getHostParameterValue(1), 0.7f);
}

TEST_F(ApplicationUndo, GestureWithoutChangeAndEndWithoutBegin)
{
    auto& undo = app.getUndoHandler();
    app.hostParameterGestureChanged(2, false);
    EXPECT_EQ(undo.getActionCount(), 0);
    app.hostParameterGestureChanged(2, true);
    app.hostParameterGestureChanged(2, false);
    ASSERT_EQ(undo.getActionCount(), 1);
    EXPECT_EQ(undo.getAction(0).oldValue.getDouble(), undo.getAction(0).newValue.getDouble());
}

TEST_F(ApplicationUndo, MetadataChangeIsUndoneThroughTheCheckingSetter)
{
    auto& undo = app.getUndoHandler();
    EXPECT_TRUE(app.setProgramMetadataUndoable(str("TempoBpm"), Variant::fromDouble(98.5)).ok);
    EXPECT_EQ(app.getProgramMetadata(str("TempoBpm")).getDouble(), 98.5);
    app.metadataChanges.clear();
    EXPECT_TRUE(undo.undo());
    EXPECT_EQ(app.getProgramMetadata(str("TempoBpm")).getDouble(), 120.0);
    ASSERT_EQ(app.metadataChanges.size(), 1u);
    EXPECT_EQ(app.metadataChanges[0].first, "TempoBpm");

    // A refused change records nothing and changes nothing.
    const Result refused = app.setProgramMetadataUndoable(str("TempoBpm"), Variant::fromDouble(1000.0));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(text(refused.message), "Tempo out of range");
    EXPECT_EQ(app.getProgramMetadata(str("TempoBpm")).getDouble(), 120.0);
    EXPECT_EQ(undo.getActionCount(), 1);
}

TEST_F(ApplicationUndo, SelectingAProgramEmptiesTheHistory)
{
    Program other = defaultProgram();
    other.setName(str("Other"));
    app.getActiveBank()->addProgram(other, false);
    app.setProgramMetadataUndoable(str("TempoBpm"), Variant::fromDouble(90.0));
    app.getUndoHandler().undo();
    ASSERT_TRUE(app.getUndoHandler().canRedo());
    app.selectProgramByName(str("Other"), false);
    EXPECT_FALSE(app.getUndoHandler().canUndo());
    EXPECT_FALSE(app.getUndoHandler().canRedo());
}

} // namespace
