#pragma once

#include <stdexcept>
#include <string>

/*
    The one place where the tensor library's failed preconditions end up.

    A violated precondition is a programming error. The message is always the library's own,
    "GGML_ASSERT: <unit path>:<line>: <checked expression>", written to standard error. What
    happens next depends on the process-wide mode:
    - abort (the default, for tests and tools): the process ends with std::abort, as the library
      has always done;
    - throw (the product): a ggml_assertion_failure carrying the same text is thrown. A plug-in
      cannot end its host's process, so the training thread sets this mode, catches the exception
      and reports a failed run. Code that runs library calls on threads of its own (the CPU
      executor's workers) must catch there and hand the failure to the calling thread, since an
      exception leaving a thread's function ends the process too.

    Conditions a caller meets in normal use (context table full, pool exhausted) are not failures
    of this kind: those calls return null.

    Every file of the library checks through GGML_ASSERT (or GGML_ASSERT_IN with the path of its
    unit), so the expression text is the source text of the check: keep the spelling of checks
    whose texts are part of the contract.
*/

/** The unit paths the messages name (the library's four units). */
#define GGML_PATH_CORE "Source/neural_mimeon/training/ggml/ggml"
#define GGML_PATH_ALLOC "Source/neural_mimeon/training/ggml/ggml-alloc"
#define GGML_PATH_BACKEND "Source/neural_mimeon/training/ggml/ggml-backend"
#define GGML_PATH_WGPU "Source/neural_mimeon/training/ggml/ggml-wgpu"

enum class ggml_assert_mode
{
    abort_process,
    throw_exception,
};

/** The exception of the throwing mode; what() is the message without its line feed. */
class ggml_assertion_failure : public std::runtime_error
{
public:
    ggml_assertion_failure(const std::string& message, const char* path, int line, const char* expression);

    const char* path() const noexcept { return unitPath; }
    int line() const noexcept { return sourceLine; }
    const char* expression() const noexcept { return checkedExpression; }

private:
    const char* unitPath;
    int sourceLine;
    const char* checkedExpression;
};

void ggml_set_assert_mode(ggml_assert_mode mode) noexcept;
ggml_assert_mode ggml_get_assert_mode() noexcept;

/** Writes the message and aborts or throws, by the mode. */
[[noreturn]] void ggml_assert_fail(const char* path, int line, const char* expression);

// The expression is stringised where the macro is used, before any macro inside it (NULL,
// GGML_MAX_DIMS) is expanded: the message shows the source text.
#define GGML_ASSERT_TEXT(path, x, text)                                                                                                    \
    do                                                                                                                                     \
    {                                                                                                                                      \
        if (!(x)) [[unlikely]]                                                                                                             \
            ggml_assert_fail(path, __LINE__, text);                                                                                        \
    } while (0)

#define GGML_ASSERT_IN(path, x) GGML_ASSERT_TEXT(path, x, #x)
#define GGML_ASSERT(x) GGML_ASSERT_TEXT(GGML_PATH_CORE, x, #x)
