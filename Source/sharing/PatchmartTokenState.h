#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace Rigvale::Sharing
{

/** The service token that every request carries, with the user id and expiry read from it. One
    instance serves the whole process (processWide), so a sign-in in one plug-in instance serves
    every instance of the same host, and a 401 answer to any of them clears it for all. Every read
    and write takes the lock; nothing else is done while it is held. */
class PatchmartTokenState
{
public:
    struct Snapshot
    {
        std::string serviceToken;
        std::string userId;
        int64_t expiryMs = 0;
    };

    /** The process's token state: empty when the module loads. */
    static PatchmartTokenState& processWide();

    /** Empties the state, then stores the token with its "sub" and "exp" (times 1000) when the
        token is safe to send and its claims can be read; otherwise it stays empty, so that the
        next action signs in again. */
    void store(std::string_view token);

    /** Token and user id empty, expiry 0. */
    void clear();

    /** A copy of the three fields, read under the lock. */
    Snapshot read() const;

private:
    mutable std::mutex lock;
    Snapshot state;
};

} // namespace Rigvale::Sharing
