#pragma once

#include <cstdint>

namespace Rigvale::Sharing
{

/** The product's settings of the sharing client: the service's base address unless another one
    is configured, and the limits every request keeps to. */
struct SharingSettings
{
    /** The base address the product talks to when nothing else is configured. */
    static constexpr const char* defaultServiceBaseAddress = "https://api.swapdeck.korvane.example";

    /** The maker's customer-account pages the sign-in screen links to. */
    static constexpr const char* accountRecoveryAddress = "https://account.korvane.example/password-reset";
    static constexpr const char* accountRegistrationAddress = "https://account.korvane.example/register";

    /** Connection time-out of every request; the same number of seconds below 100 bytes per
        second ends a stalled transfer. */
    static constexpr int32_t timeoutMs = 10000;

    /** The longest a whole request may take, answer included, however slowly the peer trickles
        its bytes: a 64 MB trace at 1.8 Mbit/s still fits. */
    static constexpr int32_t requestTimeLimitMs = 300000;

    /** The longest a poll of a cloud training job's state may take: the training timer polls
        every five seconds, so a poll that cannot be answered soon is given up and tried again
        at the next tick instead of holding the job. */
    static constexpr int32_t pollTimeLimitMs = 4000;

    /** Service answers (JSON) are read to this size; a longer one is refused. */
    static constexpr int64_t answerLimitBytes = 4 * 1024 * 1024;

    /** Downloaded files (traces, training results) are read to this size. */
    static constexpr int64_t fileLimitBytes = 64 * 1024 * 1024;
};

} // namespace Rigvale::Sharing
