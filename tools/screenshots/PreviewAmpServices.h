#pragma once

// The amplifier page's services for the screenshot tool: three cabinet names and one trace
// program, with no trace browser to show.

#include "Source/ui/rig/juce_ext/AmpPageServices.h"

namespace Screenshots
{
class PreviewServices : public AmpPageServices
{
public:
    bool isCabinetlessAmpTrace() override { return cabinetless; }
    juce::StringArray getCabinetNames() override { return { "4x12 Modern 57", "2x12 Open Back 121", "1x12 Vintage 87" }; }
    const Ostrum::Program& getTraceProgramForKey(const Ostrum::String&) override { return trace; }
    void showTraceBrowser(int, const juce::String&) override {}

    bool cabinetless = false;
    Ostrum::Program trace{ Ostrum::String::fromUTF8("Crunch Capture 1"), 0, Ostrum::String::fromUTF8("Trace") };
};
} // namespace Screenshots
