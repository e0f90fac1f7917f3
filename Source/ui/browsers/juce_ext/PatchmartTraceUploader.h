#pragma once

#include "Source/ui/browsers/juce_ext/TraceUploader.h"

namespace Rigvale::Sharing
{
class PatchmartManager;
}

namespace RigvaleBrowsers
{

/** The upload through the sharing manager: its session wrapper (which signs in first, and may
    offer the user-name form), then its trace upload of the sharing interface's adapter around a
    copy of the trace. */
class PatchmartTraceUploader : public TraceUploader
{
public:
    /** The sharing manager is not owned and must outlive the uploader. */
    explicit PatchmartTraceUploader(Rigvale::Sharing::PatchmartManager& sharing) : manager(sharing) {}

    void uploadTrace(juce::Component& requester, const Ostrum::Program& trace) override;

private:
    Rigvale::Sharing::PatchmartManager& manager;
};

} // namespace RigvaleBrowsers
