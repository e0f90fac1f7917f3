#pragma once

// The fixture of the sidebar's tests, off screen and on the desktop: the sidebar bench with the
// desktop's dialogs answered by the test.

#include "tests/ui/harness/FakeDesktopServices.h"
#include "tests/ui/harness/SidebarBench.h"

#include <gtest/gtest.h>

namespace SidebarTesting
{

struct SidebarTest : testing::Test
{
    UiHarness::FakeDesktopServices::Installed desktop;
    UiHarness::SidebarBench bench;

    std::unique_ptr<SidebarComponent> make() { return bench.makeSidebar(); }
};

inline Ostrum::String text(const char* s) { return Ostrum::String::fromUTF8(s); }

} // namespace SidebarTesting
