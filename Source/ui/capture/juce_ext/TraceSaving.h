#pragma once

// The last step of a new capture: the current trace, with the trained model, the checksums of
// the test tone and of the recording and the recording's path stamped into it, is written as a
// trace file of the folder chosen on the save page, through the open editor's traces manager.

#include "Source/ui/capture/juce_ext/CaptureWizardHost.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace CaptureTraceSaving
{

/** The MD5 digest of the file's bytes as 32 lower-case hexadecimal digits, read in a stream (a
    long recording is never held whole); nothing when the file cannot be read. */
std::optional<juce::String> fileChecksum(const juce::File& file);

/** Base64 (standard alphabet, "=" fill, no line breaks) of the model's compact JSON text. */
juce::String encodeModel(const nlohmann::json& model);

/** Checks the description, stamps the trace and hands it to the traces manager. True when the
    trace file was written; otherwise the user has been told why (in an "Error" box over the
    component's top-level component, or by the traces manager), except when no editor is open.
    A test tone or recording that cannot be read fails the save and leaves the trace as it was:
    a checksum is never made up. */
bool saveTrace(CaptureWizardHost& host, juce::Component& over);

} // namespace CaptureTraceSaving
