#include "Source/sharing/PatchmartTokenState.h"

#include "Source/sharing/ServiceToken.h"

namespace Rigvale::Sharing
{

PatchmartTokenState& PatchmartTokenState::processWide()
{
    static PatchmartTokenState instance;
    return instance;
}

void PatchmartTokenState::store(std::string_view token)
{
    // The claims are read before the lock is taken; the store itself is one assignment under it.
    Snapshot stored;
    if (const auto claims = readTokenClaims(token))
        stored = Snapshot{ std::string(token), claims->userId, claims->expirySeconds * 1000 };
    const std::lock_guard<std::mutex> guard(lock);
    state = std::move(stored);
}

void PatchmartTokenState::clear()
{
    const std::lock_guard<std::mutex> guard(lock);
    state = Snapshot{};
}

PatchmartTokenState::Snapshot PatchmartTokenState::read() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return state;
}

} // namespace Rigvale::Sharing
