#include "Source/sharing/PatchmartTokenState.h"
#include "Source/sharing/ServiceToken.h"

#include "framework/core/Base64.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Rigvale::Sharing;

namespace
{

/** The base64url text of a JSON payload, without padding unless asked for. */
std::string payloadPart(const std::string& json, bool padded = false)
{
    std::string text = Ostrum::encodeBase64String(Ostrum::String::fromUTF8(json.c_str())).toStdString();
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    if (!padded)
        text.erase(text.find_last_not_of('=') + 1);
    return text;
}

std::string token(const std::string& json, bool padded = false)
{
    std::string text = "eyJhbGciOiJub25lIn0.";
    return text.append(payloadPart(json, padded)).append(".c2ln");
}

/** The token with its base64url digits "_" written as the standard alphabet's "/". */
std::string standardDigits(std::string text)
{
    std::replace(text.begin(), text.end(), '_', '/');
    return text;
}

} // namespace

TEST(ServiceToken, ClaimsAreReadOnlyFromAStringSubAndAnIntegerExp)
{
    // "???>>>~~~" encodes to text with "_" and "-" here: a payload read with the standard
    // alphabet alone would lose these.
    const std::string urlDigits = R"({"sub":"1001","exp":1700000000,"n":"???>>>~~~"})";
    ASSERT_NE(payloadPart(urlDigits).find('-'), std::string::npos);
    ASSERT_NE(payloadPart(urlDigits).find('_'), std::string::npos);

    struct Case
    {
        const char* what;
        std::string token;
        bool hasClaims;
        std::string userId;
        int64_t expiry;
    };
    const std::vector<Case> cases = {
        { "plain", token(R"({"sub":"1001","exp":1700000000})"), true, "1001", 1700000000 },
        { "base64url digits", token(urlDigits), true, "1001", 1700000000 },
        { "padded payload", token(R"({"sub":"7","exp":5})", true), true, "7", 5 },
        { "exp beyond 32 bits", token(R"({"sub":"u","exp":4102444800})"), true, "u", 4102444800 },
        { "exp in the past", token(R"({"sub":"u","exp":-1})"), true, "u", -1 },
        { "exp with a fraction", token(R"({"sub":"u","exp":1700000000.0})"), false, "", 0 },
        { "exp with an exponent", token(R"({"sub":"u","exp":1.7e9})"), false, "", 0 },
        { "exp as text", token(R"({"sub":"u","exp":"1700000000"})"), false, "", 0 },
        { "exp too large for milliseconds", token(R"({"sub":"u","exp":18446744073709551615})"), false, "", 0 },
        { "sub as a number", token(R"({"sub":1001,"exp":1700000000})"), false, "", 0 },
        { "no sub", token(R"({"exp":1700000000})"), false, "", 0 },
        { "no exp", token(R"({"sub":"u"})"), false, "", 0 },
        { "payload an array", token(R"([1,2])"), false, "", 0 },
        { "payload no JSON", token("not json"), false, "", 0 },
        { "two parts", token(R"({"sub":"u","exp":1})").substr(0, token(R"({"sub":"u","exp":1})").rfind('.')), false, "", 0 },
        { "four parts", token(R"({"sub":"u","exp":1})") + ".x", false, "", 0 },
        { "standard digits in the payload", standardDigits(token(urlDigits)), false, "", 0 },
        { "a line break", token(R"({"sub":"u","exp":1})") + "\r\nX-Injected: 1", false, "", 0 },
        { "empty", "", false, "", 0 },
    };
    for (const Case& c : cases)
    {
        const auto claims = readTokenClaims(c.token);
        ASSERT_EQ(claims.has_value(), c.hasClaims) << c.what;
        if (claims)
        {
            EXPECT_EQ(claims->userId, c.userId) << c.what;
            EXPECT_EQ(claims->expirySeconds, c.expiry) << c.what;
        }
    }
}

TEST(ServiceToken, TheStateKeepsATokenOnlyWithItsClaims)
{
    PatchmartTokenState state;
    const std::string good = token(R"({"sub":"1001","exp":1700000000})");
    state.store(good);
    PatchmartTokenState::Snapshot stored = state.read();
    EXPECT_EQ(stored.serviceToken, good);
    EXPECT_EQ(stored.userId, "1001");
    EXPECT_EQ(stored.expiryMs, 1700000000000);

    for (const std::string& unreadable : { std::string(), token(R"({"sub":"1001","exp":1.7e9})"), good + "\n" })
    {
        state.store(good);
        state.store(unreadable);
        stored = state.read();
        EXPECT_EQ(stored.serviceToken, "");
        EXPECT_EQ(stored.userId, "");
        EXPECT_EQ(stored.expiryMs, 0);
    }

    state.store(good);
    state.clear();
    EXPECT_EQ(state.read().serviceToken, "");
}
