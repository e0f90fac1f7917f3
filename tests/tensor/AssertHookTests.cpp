/*
 * Checks both ways a failed GGML_ASSERT can end: by default it writes its message and ends the
 * process, and in throwing mode it writes the same message and throws ggml_assertion_failure with
 * the path, expression and line. The mode outlives a single call, so tests that expect exceptions
 * hold a ThrowingMode for their whole body. Those tests also capture standard error around the
 * failures, because throwing does not silence the message. The last test shows that a failed
 * ggml_init leaves every context slot usable.
 */
#include "tests/tensor/TensorTestKit.h"

#include <gtest/gtest.h>

#include <regex>

using namespace tensor_test;

namespace
{

/** Throwing mode for one test. */
class ThrowingMode
{
public:
    ThrowingMode() { ggml_set_assert_mode(ggml_assert_mode::throw_exception); }
    // This sets the default rather than the mode found at the start, so two of these must not be
    // nested: the inner one's end would switch throwing off for the outer one.
    ~ThrowingMode() { ggml_set_assert_mode(ggml_assert_mode::abort_process); }
};

} // namespace

TEST(AssertHookDeathTest, ByDefaultAFailedCheckWritesTheMessageAndEndsTheProcess)
{
    EXPECT_EQ(ggml_get_assert_mode(), ggml_assert_mode::abort_process);
    const ContextPtr ctx = makeContext();
    ggml_tensor* a = newTensor(ctx.get(), GGML_TYPE_F32, { 4, 3 });
    // The second operand has 12 elements and is no scalar, which fails the check. The pattern
    // accepts any line number, so edits to the library do not break it.
    EXPECT_DEATH(ggml_add1(ctx.get(), a, a), "^GGML_ASSERT: Source/neural_mimeon/training/ggml/ggml:[0-9]+: ggml_is_scalar\\(b\\)\n");
}

// Inside the product the training thread catches the failure and reports a failed run.
TEST(AssertHook, InThrowingModeAFailedCheckThrowsTheSameMessage)
{
    const ThrowingMode throwing;
    const ContextPtr ctx = makeContext();
    ggml_tensor* a = newTensor(ctx.get(), GGML_TYPE_F32, { 4, 3 });
    testing::internal::CaptureStderr();
    try
    {
        ggml_add1(ctx.get(), a, a);
        ADD_FAILURE() << "no exception";
    }
    catch (const ggml_assertion_failure& failure)
    {
        EXPECT_TRUE(std::regex_match(failure.what(),
                                     std::regex("GGML_ASSERT: Source/neural_mimeon/training/ggml/ggml:[0-9]+: ggml_is_scalar\\(b\\)")))
            << failure.what();
        EXPECT_STREQ(failure.path(), GGML_PATH_CORE);
        EXPECT_STREQ(failure.expression(), "ggml_is_scalar(b)");
        EXPECT_GT(failure.line(), 0);
        // Reading the captured text also ends the capture, which must happen before the next one
        // starts, since GoogleTest allows one at a time.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(failure.what()) + "\n");
    }

    // The other units name their own paths.
    testing::internal::CaptureStderr();
    try
    {
        // The tensor has 4 * 3 = 12 elements, so this condition is false.
        GGML_ASSERT_IN(GGML_PATH_ALLOC, ggml_nelements(a) == 11);
        ADD_FAILURE() << "no exception";
    }
    catch (const ggml_assertion_failure& failure)
    {
        EXPECT_STREQ(failure.path(), "Source/neural_mimeon/training/ggml/ggml-alloc");
        EXPECT_STREQ(failure.expression(), "ggml_nelements(a) == 11");
    }
    testing::internal::GetCapturedStderr();
}

TEST(AssertHook, AContextThatFailsItsChecksTakesNoSlot)
{
    const ThrowingMode throwing;
    alignas(16) static char buffer[256];
    testing::internal::CaptureStderr();
    // The buffer is aligned to 16, so buffer + 8 is not, and every attempt fails. One attempt more
    // than there are slots would use them all up if a failure kept its slot.
    for (int attempt = 0; attempt < GGML_MAX_CONTEXTS + 1; ++attempt)
        EXPECT_THROW(ggml_init({ 128, buffer + 8, false }), ggml_assertion_failure);
    testing::internal::GetCapturedStderr();
    std::vector<ContextPtr> contexts;
    // The vector keeps all contexts alive together, so the last one gets a slot only if none was
    // lost. No other context may be open at this point.
    for (int i = 0; i < GGML_MAX_CONTEXTS; ++i)
        contexts.push_back(makeContext(64));
    EXPECT_NE(contexts.back(), nullptr);
}
