#pragma once

#include "Source/sharing/SharingTransport.h"

namespace Rigvale::Sharing
{

/** Sends the client's requests through JUCE's web streams (libcurl on Linux). Redirects are never
    followed. The connection time-out is also the stall limit (under 100 bytes per second for as
    many seconds ends the transfer), and a watchdog cancels any request still running at its time
    limit, so a peer that trickles bytes forever cannot hold the calling thread. Answer bodies are
    read to the request's size limit. Safe to call from several threads at once. */
class JuceSharingTransport : public SharingTransport
{
public:
    SharingResponse send(const SharingRequest& request) override;
};

} // namespace Rigvale::Sharing
