#pragma once

// A page of the capture wizard: a framework editor view of the design size 980 x 517 that reads
// and writes the trace manager's capture (it keeps no capture data of its own) and that the
// wizard drives through the view hooks and the two operations below.

#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <functional>

class NeuralMimeonPageBase : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int designWidth = 980;
    static constexpr int designHeight = 517;

    /** The page of the processor over its trace manager; mode 0 a new capture, 1 editing a saved
        trace. */
    NeuralMimeonPageBase(Ostrum::juce_ext::AudioApplication& processor, NeuralTraceManager& traceManager, int mode);
    ~NeuralMimeonPageBase() override;

    /** May the wizard's forward button be enabled (a new capture). */
    virtual bool canProceed() = 0;

    /** Back to the initial state (the wizard's restart of the capture). */
    virtual void resetPage() = 0;

    const int wizardMode;

protected:
    /** Gives the child its design size scaled to the page and centres it on the scaled design
        point. */
    void placeCentred(juce::Component& child, int width, int height, int x, int y);

    /** Moves the child's centre to the scaled design point, keeping its size. */
    void moveCentre(juce::Component& child, int x, int y);

    /** The current trace's metadata entry as text (empty when missing). */
    juce::String metadataText(Ostrum::TraceVocabulary::TraceKey key) const;

    /** Writes a text metadata entry of the current trace through the trace manager (which passes
        it on to the preview player). */
    void writeMetadata(Ostrum::TraceVocabulary::TraceKey key, const juce::String& value);

    /** An "Error" message box over the page's top-level component, not waited for. */
    void showError(const juce::String& message);

    /** A "Warning" question with "OK" and "Cancel" over the top-level component; the answer (true
        for "OK") comes later, and only while the page still exists. */
    void confirm(const juce::String& message, std::function<void(bool ok)> answer);

    /** The page's current width over its design width. */
    double scale() const;

    NeuralTraceManager& traceManager;
};
