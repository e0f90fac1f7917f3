// Several clients sending at once while tokens are stored and 401 answers clear them: every
// request carries a whole token or none (run under ThreadSanitizer too).

#include "FakeTransport.h"

#include "Source/sharing/PatchmartClient.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace Rigvale::Sharing;
using namespace Rigvale::Sharing::test;

// Four clients send 200 requests each through one token state while a fifth thread stores two
// tokens in turn, 400 times in all. The order of the threads is left open, so the checks after the
// joins accept any order of stores and clears, but no half-written value.
TEST(SharingConcurrency, ClientsShareOneTokenStateSafely)
{
    const std::vector<std::string> tokens = { "eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIiwiZXhwIjo1fQ.YQ",
                                              "eyJhbGciOiJub25lIn0.eyJzdWIiOiIyIiwiZXhwIjo2fQ.Yg" };
    PatchmartTokenState state;
    const auto config = makeClientConfig("rigvale", "https://api.example.com", "n", "v", "s");
    constexpr int clients = 4;
    constexpr int requestsEach = 200;
    std::vector<std::shared_ptr<FakeTransport::Shared>> shared;
    std::vector<std::unique_ptr<PatchmartClient>> senders;
    for (int i = 0; i < clients; ++i)
    {
        // A separate Shared for each client keeps its answers and its log of sent requests apart
        // from the other senders, so the token state is what the clients have in common.
        shared.push_back(std::make_shared<FakeTransport::Shared>());
        // Every fifth answer of a client is a 401, which clears the token for all.
        for (int n = 0; n < requestsEach; ++n)
            shared.back()->answers.push_back(FakeTransport::answered(n % 5 == 4 ? 401 : 200, "{}"));
        senders.push_back(std::make_unique<PatchmartClient>(config, std::make_unique<FakeTransport>(shared.back()), state));
    }

    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int n = 0; n < 400; ++n)
            state.store(tokens[static_cast<size_t>(n) % 2]);
    });
    // The index is captured by value because the loop changes it while the threads already run.
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < requestsEach; ++n)
                senders[static_cast<size_t>(i)]->likeItem("p1");
        });
    for (std::thread& thread : threads)
        thread.join();

    // With no token stored the header line is "Bearer " and nothing more. A mixture of the two
    // tokens would match none of the three texts.
    const std::set<std::string> allowed = { "Bearer ", "Bearer " + tokens[0], "Bearer " + tokens[1] };
    for (const auto& client : shared)
    {
        ASSERT_EQ(client->sent.size(), static_cast<size_t>(requestsEach));
        // Index 4 is the authorization line: product name, version, system information and content
        // type come before it. A change in the header order has to be followed here.
        for (const SharingRequest& request : client->sent)
            EXPECT_EQ(allowed.count(request.headers[4].second), 1u) << request.headers[4].second;
    }
    const PatchmartTokenState::Snapshot last = state.read();
    // Whichever thread came last, the fields must fit together: without a token there is no user
    // id and the expiry is 0, with a token there is a user id.
    EXPECT_TRUE(last.serviceToken.empty() ? last.userId.empty() && last.expiryMs == 0 : !last.userId.empty());
}
