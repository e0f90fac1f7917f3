#pragma once

#include "framework/application/units/Program.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace RigvaleBrowsers
{

/** How the user traces manager hands a trace to the sharing service: the one call it makes. The
    uploader signs the user in first when needed and reports everything that follows (progress,
    refusals, failures) itself. Message thread. */
class TraceUploader
{
public:
    virtual ~TraceUploader() = default;

    /** Starts the upload of a copy of the trace; requester is the component its messages show
        over, and the upload is dropped when it is gone before the upload can start. */
    virtual void uploadTrace(juce::Component& requester, const Ostrum::Program& trace) = 0;
};

} // namespace RigvaleBrowsers
