#include "framework/core/Result.h"

#include <gtest/gtest.h>

namespace Ostrum
{
namespace
{

TEST(Result, CopiesShareTheMessageAndSelfAssignmentChangesNothing)
{
    const Result failed(false, "Cannot open file");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.code, 0);
    EXPECT_EQ(failed.message.toStdString(), "Cannot open file");

    Result copy(failed);
    EXPECT_EQ(copy.message.getCharPointer(), failed.message.getCharPointer());

    Result succeeded(true, "OK");
    succeeded = failed;
    EXPECT_FALSE(succeeded.ok);
    EXPECT_EQ(succeeded.message.getCharPointer(), failed.message.getCharPointer());

    Result& self = copy;
    copy = self;
    EXPECT_FALSE(copy.ok);
    EXPECT_EQ(copy.message.toStdString(), "Cannot open file");
    EXPECT_EQ(copy.message.getCharPointer(), failed.message.getCharPointer());
}

} // namespace
} // namespace Ostrum
