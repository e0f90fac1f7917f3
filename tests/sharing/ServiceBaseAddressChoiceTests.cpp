// Which base address the override file selects.

#include "Source/sharing/ServiceBaseAddress.h"

#include <gtest/gtest.h>

namespace Rigvale::Sharing
{
namespace
{

TEST(ServiceBaseAddressChoice, TheOverrideFileIsTrimmedAndMustNameAnAddressTheClientSendsTo)
{
    using Source = ServiceBaseAddressChoice::Source;
    const char* builtIn = "https://built.in.example";
    struct Case
    {
        std::optional<std::string> text;
        const char* address;
        Source source;
    };
    const Case cases[] = {
        { std::nullopt, builtIn, Source::builtIn },
        { "https://share.example", "https://share.example", Source::override },
        { "HTTPS://Share.Example:8443", "HTTPS://Share.Example:8443", Source::override },
        { "http://127.0.0.1:8123\n", "http://127.0.0.1:8123", Source::override },
        { "  http://localhost:9000\r\n", "http://localhost:9000", Source::override },
        { "http://[::1]:9000", "http://[::1]:9000", Source::override },
        { "http://share.example", fallbackServiceBaseAddress, Source::fallback },
        { "ftp://share.example", fallbackServiceBaseAddress, Source::fallback },
        { "file:///etc/passwd", fallbackServiceBaseAddress, Source::fallback },
        { "share example", fallbackServiceBaseAddress, Source::fallback },
        { "https://share.example/v2", fallbackServiceBaseAddress, Source::fallback },
        { "https://user@share.example", fallbackServiceBaseAddress, Source::fallback },
        { "https://share.example\nX-Injected: 1", fallbackServiceBaseAddress, Source::fallback },
        { "", fallbackServiceBaseAddress, Source::fallback },
    };
    for (const Case& c : cases)
    {
        const auto choice = chooseServiceBaseAddress(builtIn, c.text);
        EXPECT_EQ(choice.address, c.address) << c.text.value_or("(no file)");
        EXPECT_EQ(choice.source, c.source) << c.text.value_or("(no file)");
    }
    EXPECT_STRNE(fallbackServiceBaseAddress, builtIn);
}

} // namespace
} // namespace Rigvale::Sharing
