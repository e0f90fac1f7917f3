#pragma once

// A transport that records the requests the client would send and answers each with the next
// scripted response, for tests of the client without a network.

#include "Source/sharing/SharingTransport.h"

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace Rigvale::Sharing::test
{

class FakeTransport : public SharingTransport
{
public:
    struct Shared
    {
        std::mutex lock;
        std::vector<SharingRequest> sent;
        std::deque<SharingResponse> answers; // when none is left: 200 with "{}"
    };

    explicit FakeTransport(std::shared_ptr<Shared> state) : shared(std::move(state)) {}

    SharingResponse send(const SharingRequest& request) override
    {
        const std::lock_guard<std::mutex> guard(shared->lock);
        shared->sent.push_back(request);
        if (shared->answers.empty())
            return answered(200, "{}");
        SharingResponse next = std::move(shared->answers.front());
        shared->answers.pop_front();
        return next;
    }

    static SharingResponse answered(int32_t status, std::string body, std::vector<HeaderLine> headers = {})
    {
        SharingResponse response;
        response.outcome = SharingResponse::Outcome::answered;
        response.statusCode = status;
        response.body = std::move(body);
        response.headers = std::move(headers);
        return response;
    }

private:
    std::shared_ptr<Shared> shared;
};

} // namespace Rigvale::Sharing::test
