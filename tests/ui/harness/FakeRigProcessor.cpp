/*
 * Runs the framework's application base on a program of declarations alone and records what
 * reaches its hooks. The constructor builds the main component, then the host parameters, MIDI
 * learn and the program bank from the same declarations, and applies the program. Changes then
 * arrive through the overridden callbacks, which append events while the logging flag is on. Setup
 * and automate switch that flag off around their own changes, so these leave no events.
 */
#include "tests/ui/harness/FakeRigProcessor.h"

#include "tests/ui/harness/RigVocabulary.h"

#include "framework/application/MidiLearnHandler.h"
#include "framework/application/PluginProperties.h"
#include "framework/core/juce_ext/JuceString.h"

namespace UiHarness
{
namespace
{
// Strings are taken as they are; other kinds go through the variant's own text form.
juce::String textOf(const Ostrum::Variant& value)
{
    if (value.isString())
        return Ostrum::juce_ext::toJuceString(value.getString());
    return Ostrum::juce_ext::toJuceString(value.toString());
}
} // namespace

/** The component whose "Default" program declares the host parameters and the metadata. */
class FakeRigProcessor::MainComponent : public Ostrum::ProgrammableComponent
{
public:
    explicit MainComponent(const Ostrum::Program& declarations) : ProgrammableComponent(declarations.name, rigParameterCount())
    {
        // Both programs start as the same declarations, so the current state begins equal to the
        // defaults.
        currentProgram = declarations;
        defaultProgram = declarations;
    }
};

FakeRigProcessor::FakeRigProcessor() : AudioApplication(&PluginProperties::getInstance())
{
    const Ostrum::Program declarations = makeRigDefaultProgram();
    // getMainComponent returns null until this line has run.
    main = std::make_unique<MainComponent>(declarations);
    createHostParameters(declarations);
    // MIDI learn as the rig has it, without a global bindings file (nothing is written).
    setMidiLearnHandler(std::make_unique<Ostrum::MidiLearnHandler>(declarations, Ostrum::String(), rigMidiBindingsKey()));
    // No folder: the bank set holds the default program alone, nothing is read from disk.
    loadProgramFiles(Ostrum::String(), Ostrum::String::fromUTF8(".rvup"), declarations.name, declarations);
    // Applying the program may reach the logging hooks; switched off, it leaves the log empty for
    // the test's first action.
    logging = false;
    applyCurrentProgram();
    logging = true;
}

// Jobs are stopped here, while the main component and the log still exist; members are destroyed
// only after this body.
FakeRigProcessor::~FakeRigProcessor() { stopJobs(); }

juce::AudioProcessorParameter* FakeRigProcessor::parameter(const juce::String& id) const
{
    const int index = indexOf(id);
    return index < 0 ? nullptr : getHostParameter(index);
}

int FakeRigProcessor::indexOf(const juce::String& id) { return rigParameterIndex(id); }

void FakeRigProcessor::automate(const juce::String& id, float normalisedValue)
{
    // An unknown identifier is ignored without a sign, so a misspelt one changes nothing.
    if (auto* p = parameter(id))
    {
        // The former state is put back rather than plain true, so a call made while logging is
        // already off does not turn it on.
        const bool wasLogging = logging;
        logging = false;
        p->setValueNotifyingHost(normalisedValue);
        logging = wasLogging;
    }
}

juce::StringArray FakeRigProcessor::eventLines() const
{
    juce::StringArray lines;
    for (const auto& e : log)
        switch (e.kind)
        {
            case Event::Kind::gestureBegin: lines.add("begin " + juce::String(e.index)); break;
            case Event::Kind::gestureEnd: lines.add("end " + juce::String(e.index)); break;
            // Values have four decimals: 0.5 on parameter 11 gives "set 11 0.5000", and changes
            // below that precision look the same in the lines. The events keep the full float.
            case Event::Kind::parameterSet: lines.add("set " + juce::String(e.index) + " " + juce::String(e.value, 4)); break;
            case Event::Kind::programMetadata: lines.add("program " + e.key + " " + e.text); break;
            case Event::Kind::sessionMetadata: lines.add("session " + e.key + " " + e.text); break;
        }
    return lines;
}

Ostrum::ProgrammableComponent* FakeRigProcessor::getMainComponent() { return main.get(); }

void FakeRigProcessor::parameterValueChanged(int parameterIndex, float newValue)
{
    // Logged before the base handles the change, so an event the base causes in turn comes after
    // this one.
    if (logging)
        log.push_back({ Event::Kind::parameterSet, parameterIndex, newValue, {}, {} });
    AudioApplication::parameterValueChanged(parameterIndex, newValue);
}

void FakeRigProcessor::parameterGestureChanged(int parameterIndex, bool gestureIsStarting)
{
    if (logging)
        log.push_back({ gestureIsStarting ? Event::Kind::gestureBegin : Event::Kind::gestureEnd, parameterIndex, 0.0f, {}, {} });
    AudioApplication::parameterGestureChanged(parameterIndex, gestureIsStarting);
}

// Metadata belongs to no host parameter, hence index -1 and value 0; the key and text identify the
// change.
void FakeRigProcessor::programMetadataChanged(const Ostrum::String& key, const Ostrum::Variant& value)
{
    if (logging)
        log.push_back({ Event::Kind::programMetadata, -1, 0.0f, Ostrum::juce_ext::toJuceString(key), textOf(value) });
}

void FakeRigProcessor::sessionMetadataChanged(const Ostrum::String& key, const Ostrum::Variant& value)
{
    if (logging)
        log.push_back({ Event::Kind::sessionMetadata, -1, 0.0f, Ostrum::juce_ext::toJuceString(key), textOf(value) });
}

// Every key and value is accepted, so a test may set metadata the rig does not declare.
Ostrum::Result FakeRigProcessor::checkProgramMetadata(const Ostrum::String&, const Ostrum::Variant&) { return Ostrum::Result(true, "OK"); }

// The output is silence, whatever the input; MIDI is left untouched.
void FakeRigProcessor::processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { buffer.clear(); }

} // namespace UiHarness
