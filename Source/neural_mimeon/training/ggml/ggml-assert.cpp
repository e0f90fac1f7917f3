/*
 * Turns a failed check into one line on standard error, then ends the process or throws. The
 * choice sits in one atomic shared by all threads, so a thread can switch it while others are
 * running checks.
 */
#include "Source/neural_mimeon/training/ggml/ggml-assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{

std::atomic<ggml_assert_mode> assertMode{ ggml_assert_mode::abort_process };

} // namespace

// Keeps the path and expression pointers without copying them, so both must outlive the exception;
// GGML_ASSERT passes string literals.
ggml_assertion_failure::ggml_assertion_failure(const std::string& message, const char* path, int line, const char* expression)
    : std::runtime_error(message), unitPath(path), sourceLine(line), checkedExpression(expression)
{
}

void ggml_set_assert_mode(ggml_assert_mode mode) noexcept { assertMode.store(mode); }

ggml_assert_mode ggml_get_assert_mode() noexcept { return assertMode.load(); }

void ggml_assert_fail(const char* path, int line, const char* expression)
{
    std::fprintf(stderr, "GGML_ASSERT: %s:%d: %s\n", path, line, expression);
    std::fflush(stderr);
    if (assertMode.load() == ggml_assert_mode::throw_exception)
        throw ggml_assertion_failure("GGML_ASSERT: " + std::string(path) + ":" + std::to_string(line) + ": " + expression, path, line,
                                     expression);
    std::abort();
}
