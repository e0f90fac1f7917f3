#include "Source/sharing/ServiceAddress.h"

#include <gtest/gtest.h>

using namespace Rigvale::Sharing;

TEST(ServiceAddress, PathSegmentsAndQueryComponentsAreEscapedByTheirOwnRules)
{
    struct Case
    {
        std::string text, segment, query;
    };
    const std::vector<Case> cases = {
        { "dee dee", "dee%20dee", "dee%20dee" },
        { "Crunch & Plexi", "Crunch%20%26%20Plexi", "Crunch%20%26%20Plexi" },
        { "a,$_-.*!'()~", "a,$_-.*!'()%7E", "a%2C%24_-.%2A%21%27()~" },
        { "../../v1/user_info", "..%2F..%2Fv1%2Fuser_info", "..%2F..%2Fv1%2Fuser_info" },
        { "x?y=1#z+w", "x%3Fy%3D1%23z%2Bw", "x%3Fy%3D1%23z%2Bw" },
        { "line\r\nbreak", "line%0D%0Abreak", "line%0D%0Abreak" },
        { "M\xC3\xBCller \xE2\x82\xAC", "M%C3%BCller%20%E2%82%AC", "M%C3%BCller%20%E2%82%AC" },
        { std::string("nul\0byte", 8), "nul%00byte", "nul%00byte" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(escapePathSegment(c.text), c.segment) << c.text;
        EXPECT_EQ(escapeQueryComponent(c.text), c.query) << c.text;
    }
}

TEST(ServiceAddress, ChildSegmentsAreJoinedWithOneSlash)
{
    EXPECT_EQ(childAddress("https://h/v1/presets", "p1"), "https://h/v1/presets/p1");
    EXPECT_EQ(childAddress("https://h/v1/presets/", "p1"), "https://h/v1/presets/p1");
    EXPECT_EQ(childAddress("https://h/v1/presets", "/p1"), "https://h/v1/presets/p1");
}

TEST(ServiceAddress, TheOriginIsSchemeHostAndOnlyANamedPort)
{
    EXPECT_EQ(originOf("https://api.example.com:8443/v1/presets?page=1"), "https://api.example.com:8443");
    EXPECT_EQ(originOf("https://api.example.com/v1/presets"), "https://api.example.com");
    EXPECT_EQ(originOf("http://127.0.0.1:5000"), "http://127.0.0.1:5000");
    EXPECT_EQ(originOf("HTTPS://API.Example.com/v1"), "https://api.example.com");
    EXPECT_EQ(originOf("http://[::1]:8080/v1"), "http://[::1]:8080");
    EXPECT_EQ(originOf("not an address"), "");
}

TEST(ServiceAddress, BaseAddressesAreHttpsOrHttpOnThisComputer)
{
    struct Case
    {
        const char* address;
        bool accepted;
    };
    const Case cases[] = {
        { "https://api.swapdeck.korvane.example", true },
        { "https://api.swapdeck.korvane.example:8443", true },
        { "https://api.swapdeck.korvane.example/", true },
        { "http://127.0.0.1:5000", true },
        { "http://127.9.8.7:5000", true },
        { "http://localhost:5000", true },
        { "http://[::1]:5000", true },
        { "http://api.swapdeck.korvane.example", false }, // tokens would travel in clear
        { "http://128.0.0.1", false },
        { "http://127.0.0.1.evil.example", false },
        { "ftp://api.swapdeck.korvane.example", false },
        { "file:///home/user/service", false },
        { "https://user:secret@api.swapdeck.korvane.example", false },
        { "https://api.swapdeck.korvane.example\n", false },
        { "https://api.swapdeck.korvane.example ", false },
        { "https://api.swapdeck.korvane.example?x=1", false },
        { "https://api.swapdeck.korvane.example:0", false },
        { "https://api.swapdeck.korvane.example:65536", false },
        { "https://", false },
        { "api.swapdeck.korvane.example", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkServiceBaseAddress(c.address).empty(), c.accepted) << c.address;
}

TEST(ServiceAddress, AddressesFromAnswersAreHttpsOrTheLocalTestServiceItself)
{
    struct Case
    {
        const char* address;
        bool fromLocalService, fromRealService;
    };
    const Case cases[] = {
        { "https://storage.example.net/job-1?signature=a%2Fb", true, true },
        { "http://127.0.0.1:5000/storage/job-1", true, false },
        { "http://127.0.0.1:5001/storage/job-1", false, false }, // another port of this computer
        { "http://127.0.0.2:5000/storage/job-1", false, false },
        { "http://localhost:5000/storage/job-1", false, false },
        { "http://storage.example.net/job-1", false, false },
        { "file:///etc/passwd", false, false },
        { "ftp://127.0.0.1:5000/storage/job-1", false, false },
        { "javascript:alert(1)", false, false },
        { "https://storage.example.net/job\r\n-1", false, false },
        { "https://127.0.0.1:5000@storage.example.net/", false, false },
        { "", false, false },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(isAnswerAddressAllowed(c.address, "http://127.0.0.1:5000"), c.fromLocalService) << c.address;
        EXPECT_EQ(isAnswerAddressAllowed(c.address, "https://api.swapdeck.korvane.example"), c.fromRealService) << c.address;
    }
}
