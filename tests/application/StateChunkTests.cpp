#include "tests/application/ApplicationTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace app_test;

std::string chunkText(const std::vector<char>& chunk) { return std::string(chunk.begin(), chunk.end()); }

class StateChunk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = freshFolder("state");
        writeFile(root + "/presets/User Presets 1/Clean.rvup", programJson("Clean", "User Presets 1", 0.1f));
        writeFile(root + "/presets/User Presets 1/Lead.rvup", programJson("Lead", "User Presets 1", 0.3f));
        app.start(root);
        app.selectProgramByName(str("Clean"), true);
    }

    Result restore(const std::string& bytes) { return app.restoreState(bytes.data(), bytes.size()); }

    std::string root;
    TestApplication app;
};

TEST_F(StateChunk, EndsWithBraceAndNulAndCarriesSessionMetadataOnlyWhenThereIsSome)
{
    const std::string plain = chunkText(app.createStateChunk());
    ASSERT_GE(plain.size(), 2u);
    EXPECT_EQ(plain.substr(plain.size() - 2), std::string("}\0", 2));
    EXPECT_EQ(plain.find('\0'), plain.size() - 1);
    EXPECT_EQ(plain.find("Session Metadata"), std::string::npos);
    EXPECT_EQ(plain.rfind("{ \"Model\" : \"TestApp\", \"Name\" : \"Clean\", \"Attributes\" : ", 0), 0u) << plain;

    app.putSessionMetadata(str("GUITheme"), Variant::fromString(str("Dark")));
    const std::string withSession = chunkText(app.createStateChunk());
    EXPECT_NE(withSession.find("\"Session Metadata\" : { \"GUITheme\" : \"Dark\" } }"), std::string::npos) << withSession;
    EXPECT_TRUE(app.sessionChanges.empty());
}

TEST_F(StateChunk, RefusedChunksChangeNothing)
{
    app.putSessionMetadata(str("GUITheme"), Variant::fromString(str("Dark")));
    app.setHostParameterValueNotifyingHost(0, 0.77f);
    const std::string before = chunkText(app.createStateChunk());
    std::string valid = programJson("Restored", "User Presets 1", 0.9f);
    valid.insert(valid.size() - 1, ", \"Session Metadata\" : { \"GUITheme\" : \"Light\" } ");

    const std::string cases[] = {
        "",
        std::string("\0", 1),
        std::string("}\0", 2),
        valid,                                        // no NUL
        valid + std::string("\0\0", 2),               // two NULs
        " " + valid + std::string("\0", 1),           // not starting with '{'
        std::string("{ \"Name\" : \"\xC3\" }\0", 16), // not UTF-8
        std::string("{ \"Name\" : \0 }\0", 15),       // a NUL inside
        std::string("{ \"Name\" : }\0", 13),          // not JSON
        std::string("{ \"Parameters\" : [] }\0", 22), // no program name
        // A valid program of a version the product refuses, with session entries that must not
        // go in either.
        std::string("{ \"Name\" : \"Old\", \"Attributes\" : { \"Version\" : -1 }, \"Parameters\" : [ ], "
                    "\"Session Metadata\" : { \"GUITheme\" : \"Light\" } }")
            + std::string("\0", 1),
    };
    for (const std::string& chunk : cases)
    {
        EXPECT_FALSE(restore(chunk).ok) << chunk;
        EXPECT_EQ(chunkText(app.createStateChunk()), before) << chunk;
    }
    // Every truncation of a valid chunk is refused.
    const std::string good = valid + std::string("\0", 1);
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(restore(good.substr(0, n)).ok) << n;
    EXPECT_TRUE(app.sessionChanges.empty());
    EXPECT_TRUE(restore(good).ok);
    EXPECT_EQ(text(app.getSessionMetadata(str("GUITheme")).getString()), "Light");
}

TEST_F(StateChunk, RestoredProgramLandsInItsBankOrTakesTheSuffix)
{
    // A program of a bank that exists, with a name the bank holds: that program takes the values.
    const std::string same = programJson("Lead", "User Presets 1", 0.9f) + std::string("\0", 1);
    ASSERT_TRUE(restore(same).ok);
    EXPECT_EQ(app.currentName(), "Lead");
    EXPECT_FALSE(app.getActiveProgram()->unsaved);
    EXPECT_FLOAT_EQ(app.getHostParameterValue(0), 0.9f);

    // A bank that does not exist: stored in the current bank, under a free name.
    const std::string foreign = programJson("Clean", "Missing Bank", 0.2f) + std::string("\0", 1);
    ASSERT_TRUE(restore(foreign).ok);
    EXPECT_EQ(app.currentBankName(), "User Presets 1");
    EXPECT_EQ(app.currentName(), "Clean 2");
    EXPECT_TRUE(app.getActiveProgram()->unsaved);
    EXPECT_FLOAT_EQ(app.getHostParameterValue(0), 0.2f);
}

TEST_F(StateChunk, UnknownParametersAreDroppedAndSessionEntriesChecked)
{
    app.setProgramMetadataUndoable(str("TempoBpm"), Variant::fromDouble(90.0));
    ASSERT_TRUE(app.getUndoHandler().canUndo());
    const std::string chunk = std::string("{ \"Name\" : \"Fresh\", \"Parameters\" : [ { \"Gain\" : 0.6 }, { \"Nope\" : 0.1 }, "
                                          "{ \"Mix\" : 7.5 } ], \"Session Metadata\" : { \"Refused\" : 1, \"InputLevel\" : 0.5 } }")
                              + std::string("\0", 1);
    ASSERT_TRUE(restore(chunk).ok);
    const Program* program = app.getActiveProgram();
    EXPECT_EQ(text(program->name), "Fresh");
    EXPECT_FLOAT_EQ(program->getParameter(0).value, 0.6f);
    EXPECT_FLOAT_EQ(program->getParameter(1).value, 0.25f); // not in the chunk: the template's value
    EXPECT_FLOAT_EQ(program->getParameter(2).value, 1.0f);  // clamped
    EXPECT_TRUE(app.getSessionMetadata(str("Refused")).isNull());
    EXPECT_DOUBLE_EQ(app.getSessionMetadata(str("InputLevel")).getDouble(), 0.5);
    EXPECT_FALSE(app.getUndoHandler().canUndo());
    EXPECT_TRUE(app.getSessionMetadata(str("Never Set")).isNull());
}

TEST_F(StateChunk, SavedStateRestoresIntoAFreshInstance)
{
    app.setHostParameterValueNotifyingHost(1, 0.42f);
    app.setProgramMetadata(str("TempoBpm"), Variant::fromDouble(133.0));
    app.putSessionMetadata(str("GUITheme"), Variant::fromString(str("Dark")));
    const std::vector<char> chunk = app.createStateChunk();

    TestApplication fresh;
    fresh.start(freshFolder("state-fresh"));
    ASSERT_TRUE(fresh.restoreState(chunk.data(), chunk.size()).ok);
    EXPECT_FLOAT_EQ(fresh.getHostParameterValue(1), 0.42f);
    EXPECT_DOUBLE_EQ(fresh.getProgramMetadata(str("TempoBpm")).getDouble(), 133.0);
    EXPECT_EQ(text(fresh.getSessionMetadata(str("GUITheme")).getString()), "Dark");
}

} // namespace
