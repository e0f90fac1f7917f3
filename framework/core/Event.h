#pragma once

#include "framework/core/ReferenceCountedObject.h"
#include "framework/core/Uncopyable.h"

#include <string>

namespace Ostrum
{

/** A framework event: a name and a reference-counted payload, handed to an application's event
    handler (which answers with a Result). The event holds one reference on its payload and
    releases it when it is destroyed: the last release calls the payload's lastReleased() and then
    deletes it. */
class Event : private Uncopyable
{
public:
    /** Base of event payloads. */
    class Payload : public ReferenceCountedObject<Payload>
    {
    public:
        ~Payload() override = default;
    };

    /** An event named name (copied; null gives an empty name) that takes one reference on payload
        (which may be null). */
    explicit Event(const char* name, Payload* payload = nullptr) : payload_(payload), name_(name != nullptr ? name : "")
    {
        if (payload_ != nullptr)
            payload_->incReferenceCount();
    }

    /** Releases the payload. */
    virtual ~Event() { Payload::release(payload_); }

    /** The NUL-terminated name. */
    const char* getName() const noexcept { return name_.c_str(); }

    Payload* getPayload() const noexcept { return payload_; }

private:
    Payload* payload_;
    std::string name_;
};

} // namespace Ostrum
