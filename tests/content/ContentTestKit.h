#pragma once

// Support of the content tests: every test runs in a fresh temporary folder (with the product's
// Documents and data roots moved inside it), texts convert both ways, and a write can be made to
// fail through a file-size limit (which holds for every user, the superuser included).

#include "tests/core/TemporaryFolder.h"

#include "framework/core/JSON.h"
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>

namespace content_test
{

using testing_support::str;
using testing_support::TemporaryFolderTest;
using testing_support::text;

/** The JSON text parsed; a failure fails the test. */
inline Ostrum::Variant parseJson(const std::string& json)
{
    Ostrum::Variant v;
    const Ostrum::Result r = Ostrum::JSON::parse(str(json), v);
    EXPECT_TRUE(r.ok) << text(r.message) << " in " << json;
    return v;
}

/** While it lives, no file of the process can grow beyond a few bytes: a write past the limit
    fails (the signal the system would send is ignored meanwhile). */
class FileSizeLimit
{
public:
    FileSizeLimit()
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = 8;
        active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

    bool isActive() const { return active; }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
    bool active = false;
};

} // namespace content_test
