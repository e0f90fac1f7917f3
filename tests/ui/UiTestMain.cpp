// Every GUI test process runs the toolkit around all its tests (gtest's global environment).

#include "tests/ui/harness/GuiTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
class ToolkitEnvironment : public testing::Environment
{
public:
    void SetUp() override { toolkit = std::make_unique<UiHarness::GuiToolkit>(); }
    void TearDown() override { toolkit.reset(); }

private:
    std::unique_ptr<UiHarness::GuiToolkit> toolkit;
};

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
} // namespace
