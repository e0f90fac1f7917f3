#pragma once

#include "framework/core/String.h"

#include <cstdint>

namespace Ostrum
{

/** The outcome of an operation, returned (or stored) instead of raising an error.

    Success is (true, 0, "OK") by convention; a failure carries its text in the message. The
    framework's own operations leave the code at 0. Callers test the ok flag, never the message:
    some operations succeed with a message that says why nothing had to be done (for example
    "File already exists").

    Copying shares the message text (reference counted); assigning a Result to itself changes
    nothing. */
class Result
{
public:
    /** A result with code 0. */
    Result(bool succeeded, const String& text) : ok(succeeded), message(text) {}

    /** A result with code 0 whose message is text made with String::fromUTF8. */
    Result(bool succeeded, const char* text) : ok(succeeded), message(String::fromUTF8(text)) {}

    Result(const Result&) = default;
    Result(Result&&) noexcept = default;
    Result& operator=(const Result&) = default;
    Result& operator=(Result&&) noexcept = default;
    ~Result() = default;

    /** True for success. */
    bool ok = false;

    /** 0 for every framework operation. */
    int32_t code = 0;

    /** "OK" on success, else the failure text. */
    String message;
};

} // namespace Ostrum
