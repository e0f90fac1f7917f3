#include "Source/sharing/AnswerReading.h"
#include "Source/sharing/AnswerRules.h"
#include "Source/sharing/TraceJobRequests.h"

#include <gtest/gtest.h>

using namespace Rigvale::Sharing;
using Ostrum::Variant;

namespace
{

Variant parsed(const char* json)
{
    bool ok = false;
    Variant value = parseAnswerBody(json, ok);
    EXPECT_TRUE(ok) << json;
    return value;
}

/** The value of the member "v" of a one-member object. */
Variant member(const char* json) { return *parsed(json).getObject()->getProperty("v"); }

} // namespace

TEST(AnswerReading, MembersConvertToTextNumbersAndFlagsLeniently)
{
    struct Case
    {
        const char* json;
        std::string text;
        int32_t integer;
        bool truth;
    };
    const Case cases[] = {
        { R"({"v":"abc"})", "abc", 0, false },
        { R"({"v":"12 apples"})", "12 apples", 12, true },
        { R"({"v":" -7"})", " -7", -7, true },
        { R"({"v":"TRUE"})", "TRUE", 0, true },
        { R"({"v":" true "})", " true ", 0, true },
        { R"({"v":"false"})", "false", 0, false },
        { R"({"v":12})", "12", 12, true },
        { R"({"v":0})", "0", 0, false },
        { R"({"v":12.75})", "12.75", 12, true },
        { R"({"v":-3.9})", "-3.9", -3, true },
        { R"({"v":3000000000})", "3000000000", 2147483647, true },
        { R"({"v":-1e300})", "-1e+300", -2147483647 - 1, true },
        { R"({"v":"99999999999999"})", "99999999999999", 2147483647, true },
        { R"({"v":true})", "1", 1, true },
        { R"({"v":false})", "0", 0, false },
        { R"({"v":null})", "", 0, false },
        { R"({"v":{"a":1}})", "", 0, false },
        { R"({"v":[1]})", "", 0, false },
    };
    for (const Case& c : cases)
    {
        const Variant value = member(c.json);
        EXPECT_EQ(textOf(value), c.text) << c.json;
        EXPECT_EQ(integerOf(value), c.integer) << c.json;
        EXPECT_EQ(truthOf(value), c.truth) << c.json;
    }
}

TEST(AnswerReading, AUserIsFollowedOnlyByAJsonBoolean)
{
    EXPECT_EQ(readUser(parsed(R"({"is_following":true})")).is_following, std::optional<bool>(true));
    EXPECT_EQ(readUser(parsed(R"({"is_following":false})")).is_following, std::optional<bool>(false));
    EXPECT_EQ(readUser(parsed(R"({"is_following":"true"})")).is_following, std::nullopt);
    EXPECT_EQ(readUser(parsed(R"({"is_following":1})")).is_following, std::nullopt);
    EXPECT_EQ(readUser(parsed(R"({"name":"bob"})")).is_following, std::nullopt);

    const PatchmartUserInfo user = readUser(parsed(R"({"name":"bob","user_type":"verified","num_followers":3,"num_followees":"4",)"
                                                   R"("image":"b.png","bio":"hi","image_url":"https://x/b.png"})"));
    EXPECT_EQ(user.name, "bob");
    EXPECT_EQ(user.user_type, "verified");
    EXPECT_EQ(user.num_followers, 3);
    EXPECT_EQ(user.num_followees, 4);
    EXPECT_EQ(user.image, "b.png");
    EXPECT_EQ(user.bio, "hi");
    EXPECT_EQ(user.image_url, "https://x/b.png");
}

TEST(AnswerReading, ASearchPageKeepsWhatItReadBeforeABadItem)
{
    PatchmartSearchPage page;
    EXPECT_EQ(readSearchPage(parsed(R"({"current_page":2,"page_size":33,"total_pages":3,"items":[)"
                                    R"({"id":"a","entity_metadata":{"TraceType":"Amp","Notes":{"x":[1]}}},{"id":"b"},"c",{"id":"d"}],)"
                                    R"("user_info":{"name":"bob"}})"),
                             page),
              ErrorTexts::invalidResponse);
    EXPECT_EQ(page.current_page, 2);
    EXPECT_EQ(page.total_pages, 3);
    ASSERT_EQ(page.items.size(), 2u);
    EXPECT_EQ(page.items[0].id, "a");
    // The metadata object is kept whole; a missing one stays null.
    EXPECT_EQ(textOf(*page.items[0].entity_metadata.getObject()->getProperty("TraceType")), "Amp");
    EXPECT_TRUE(page.items[0].entity_metadata.getObject()->getProperty("Notes")->isObject());
    EXPECT_TRUE(page.items[1].entity_metadata.isNull());
    EXPECT_EQ(page.user_info, nullptr);
}

TEST(AnswerReading, ASearchPageHasItsUserOnlyWhenTheAnswerHoldsAnObject)
{
    for (const char* userInfo : { "", R"(,"user_info":"bob")", R"(,"user_info":[{"name":"bob"}])", R"(,"user_info":null)" })
    {
        PatchmartSearchPage page;
        EXPECT_EQ(readSearchPage(parsed((std::string(R"({"items":[])") + userInfo + "}").c_str()), page), "");
        EXPECT_EQ(page.user_info, nullptr) << userInfo;
    }
    PatchmartSearchPage page;
    EXPECT_EQ(readSearchPage(parsed(R"({"items":[],"user_info":{"name":"bob"}})"), page), "");
    ASSERT_NE(page.user_info, nullptr);
    EXPECT_EQ(page.user_info->name, "bob");
}

TEST(AnswerReading, AUserListKeepsTheUsersBeforeABadElement)
{
    std::vector<PatchmartUserInfo> users;
    EXPECT_EQ(readUserList(parsed("[]"), users), "");
    EXPECT_TRUE(users.empty());
    EXPECT_EQ(readUserList(parsed(R"([{"name":"a"},{"name":"b"},3,{"name":"c"}])"), users), ErrorTexts::failedParsing);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[1].name, "b");
}

TEST(AnswerReading, AJobStateWithoutProgressReadsAsZero)
{
    PatchmartTraceJobState state;
    state.progress = 40;
    EXPECT_EQ(readTraceJobState(parsed(R"({"id":"job-1","status":"succeeded","url":"https://x/r"})"), state), "");
    EXPECT_EQ(state.progress, 0);
    EXPECT_EQ(state.url, "https://x/r");
    EXPECT_EQ(readTraceJobState(parsed("[]"), state), ErrorTexts::invalidResponse);

    struct Case
    {
        const char* status;
        TraceJobPhase phase;
    };
    for (const Case& c :
         { Case{ "registered", TraceJobPhase::running }, Case{ "pending", TraceJobPhase::running },
           Case{ "inprogress", TraceJobPhase::running }, Case{ "succeeded", TraceJobPhase::succeeded },
           Case{ "failed", TraceJobPhase::ended }, Case{ "cancelled", TraceJobPhase::ended }, Case{ "deleted", TraceJobPhase::ended },
           Case{ "queued", TraceJobPhase::unknown }, Case{ "Succeeded", TraceJobPhase::unknown }, Case{ "", TraceJobPhase::unknown } })
        EXPECT_EQ(traceJobPhaseOf(c.status), c.phase) << c.status;
}
