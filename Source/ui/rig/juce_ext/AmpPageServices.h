#pragma once

// What the amplifier page asks of the rig beyond its host parameters and metadata: the trace
// slots (the amp trace's program, whether it holds a cabinet) and the main editor's trace
// browser. The plug-in's editor supplies them; tests give their own.

#include "Source/processor/TraceSlots.h"

#include <juce_core/juce_core.h>

#include <functional>

class AmpPageServices
{
public:
    virtual ~AmpPageServices() = default;

    /** The neural amplifier plays a trace that holds no cabinet. */
    virtual bool isCabinetlessAmpTrace() = 0;

    /** The trace program of a slot key. */
    virtual const Ostrum::Program& getTraceProgramForKey(const Ostrum::String& key) = 0;

    /** The names of the cabinets of the installed cabinet packages, in the cabinet manager's
        order. */
    virtual juce::StringArray getCabinetNames() = 0;

    /** Shows the main editor's trace browser on the tab (4: the amp traces) and selects the
        trace of the uuid there (an empty uuid: no row, search and filters reset). Nothing
        without an editor. */
    virtual void showTraceBrowser(int tab, const juce::String& traceUuid) = 0;
};

/** The services over the processor's trace slots; the cabinet names and the browser call come from
    the functions given (the cabinet manager's and the main editor's), nothing without them. */
class TraceSlotsAmpPageServices : public AmpPageServices
{
public:
    TraceSlotsAmpPageServices(RigvaleTraceSlots& slots, std::function<juce::StringArray()> cabinetNames,
                              std::function<void(int, const juce::String&)> browser = {})
        : traceSlots(slots), names(std::move(cabinetNames)), showBrowser(std::move(browser))
    {
    }

    bool isCabinetlessAmpTrace() override { return traceSlots.isCabinetlessAmpTrace(); }
    const Ostrum::Program& getTraceProgramForKey(const Ostrum::String& key) override { return traceSlots.getTraceProgramForKey(key); }
    juce::StringArray getCabinetNames() override { return names ? names() : juce::StringArray(); }
    void showTraceBrowser(int tab, const juce::String& traceUuid) override
    {
        if (showBrowser)
            showBrowser(tab, traceUuid);
    }

private:
    RigvaleTraceSlots& traceSlots;
    std::function<juce::StringArray()> names;
    std::function<void(int, const juce::String&)> showBrowser;
};
