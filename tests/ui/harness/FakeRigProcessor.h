#pragma once

// A stand-in for the rig processor that views are built on in tests: the framework's plug-in
// processor with the rig's 180 named host parameters and program metadata, no audio units, and a
// log of everything a view does to it.

#include "framework/application/juce_ext/AudioApplication.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace UiHarness
{

class FakeRigProcessor : public Ostrum::juce_ext::AudioApplication
{
public:
    /** What a view did, in order. */
    struct Event
    {
        enum class Kind
        {
            gestureBegin,    // a host parameter's change gesture began
            gestureEnd,      // and ended
            parameterSet,    // a host parameter was set notifying the host (value)
            programMetadata, // a program metadata value was accepted (key, text)
            sessionMetadata  // a session metadata value was accepted (key, text)
        };
        Kind kind;
        int index = -1;
        float value = 0.0f;
        juce::String key;
        juce::String text; // the metadata value as JSON-like text
    };

    /** Every host parameter at its default; the one program "Default" in a bank of its own. */
    FakeRigProcessor();
    ~FakeRigProcessor() override;

    // ---- parameters by name ---------------------------------------------------------------------

    /** The host parameter of a rig identifier ("Comp Status"); fails the caller's test when the
        rig has no such parameter (null). */
    juce::AudioProcessorParameter* parameter(const juce::String& id) const;

    /** The host index of an identifier (-1 when none). */
    static int indexOf(const juce::String& id);

    /** Sets a parameter as a host's automation does: notifying, outside any gesture, and not
        logged (the log is what views do). */
    void automate(const juce::String& id, float normalisedValue);

    // ---- the log --------------------------------------------------------------------------------

    const std::vector<Event>& events() const noexcept { return log; }
    void clearEvents() { log.clear(); }

    /** The events as lines ("begin 11", "set 11 1", "end 11", "program AmpType MimeonAmp"), for
        comparisons in tests. */
    juce::StringArray eventLines() const;

    // ---- the application base's hooks ------------------------------------------------------------

    Ostrum::ProgrammableComponent* getMainComponent() override;
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;
    void programMetadataChanged(const Ostrum::String& key, const Ostrum::Variant& value) override;
    void sessionMetadataChanged(const Ostrum::String& key, const Ostrum::Variant& value) override;
    Ostrum::Result checkProgramMetadata(const Ostrum::String& key, const Ostrum::Variant& value) override;
    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

private:
    class MainComponent;

    std::unique_ptr<MainComponent> main;
    std::vector<Event> log;
    bool logging = true;
};

} // namespace UiHarness
