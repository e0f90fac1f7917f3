#include "tests/plugin/TestProductProcessor.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"
#include "framework/application/juce_ext/HostParameters.h"
#include "framework/core/File.h"
#include "framework/core/juce_ext/JuceString.h"

#include "host/ProcessorFactory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Ostrum;
using namespace Ostrum::juce_ext;

namespace
{
String str(const char* s) { return String::fromUTF8(s); }

const AudioApplicationDescriptor* productDescriptor()
{
    static const std::unique_ptr<AudioApplicationDescriptor> descriptor = [] {
        auto d = std::make_unique<AudioApplicationDescriptor>(true);
        d->setName(str("Rigvale Test Product"));
        d->setDisplayName(str("Rigvale Test Product"));
        d->setManufacturer(str("Korvane"));
        d->setVersionNumber(20001);
        d->setVersionString(str("2.0.1"));
        d->setParameterCount(RigvaleTestProductProcessor::ParameterCount);
        return d;
    }();
    return descriptor.get();
}

float decibelsToGain(float dB) { return std::pow(10.0f, dB / 20.0f); }

constexpr int clipItems = 4;
} // namespace

/** The product's main component: its "Default" program declares the host parameters. */
class RigvaleTestProductProcessor::MainComponent : public ProgrammableComponent
{
public:
    MainComponent() : ProgrammableComponent(str("RigvaleTestProduct"), ParameterCount)
    {
        declare(InputGain, "Input Gain", 0.5f, ParameterInfo(-24.0f, 24.0f, adaptValueToText(ValueTexts::decibels)));
        declare(Drive, "Drive", 0.0f, ParameterInfo(1.0f, 10.0f, linearCurve, String(), 1));
        declare(Tone, "Tone", 0.5f, ParameterInfo(0.0f, 100.0f, slowStartCurve, str("%"), 0));
        declare(EffectStatus, "Effect Status", 1.0f, ParameterInfo(0.0f, 1.0f, adaptValueToText(ValueTexts::onOff)));
        ParameterInfo clip;
        clip.hostKind = 2;
        for (const char* label : { "Soft", "Hard", "Fold", "Clean" })
            clip.labels.add(str(label));
        declare(ClipMode, "Clip Mode", choiceItemValue(0, clipItems), clip);
        declare(DelayDivision, "Delay Division", 0.5f, ParameterInfo(0.0f, 20.0f, adaptValueToText(ValueTexts::tempoDivision)));
        ParameterInfo output(-24.0f, 24.0f, adaptValueToText(ValueTexts::decibels));
        declare(OutputLevel, "Output Level", 0.5f, output, true);

        addMetadata(str("TempoBpm"), Variant::fromDouble(120.0));
        addMetadata(str("Routing"), Variant::fromString(str("Stereo")));
        addMetadata(AudioApplicationCore::midiBindingsKey(), Variant());
    }

private:
    void declare(int index, const char* name, float value, const ParameterInfo& info, bool meta = false)
    {
        currentProgram.insertParameter(index, str(name), value, info, String(), meta, 1);
        defaultProgram.insertParameter(index, str(name), value, info, String(), meta, 1);
    }
};

// ---- the editor ------------------------------------------------------------------------------------

namespace
{
/** Knobs for the gains and the drive, a switch for the effect; they follow the host parameters on
    the editor's 33 ms tick. */
class TestProductEditor : public AudioApplicationEditor
{
public:
    explicit TestProductEditor(RigvaleTestProductProcessor& processor) : AudioApplicationEditor(processor, "Rigvale Test Product")
    {
        const int indices[] = { RigvaleTestProductProcessor::InputGain, RigvaleTestProductProcessor::Drive,
                                RigvaleTestProductProcessor::OutputLevel };
        for (int i = 0; i < 3; ++i)
        {
            knobs[i].setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
            knobs[i].setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
            knobs[i].setRange(0.0, 1.0);
            knobs[i].setSize(120, 120);
            attachKnobToParameter(&knobs[i], indices[i], -1);
            knobIndices[i] = indices[i];
        }
        effect.setClickingTogglesState(true);
        effect.setSize(120, 30);
        attachButtonToParameter(&effect, RigvaleTestProductProcessor::EffectStatus, -1);
        setDesignSize(600, 240);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff202428)); }

    void refreshView() override
    {
        for (int i = 0; i < 3; ++i)
            knobs[i].setValue(application.getHostParameterValue(knobIndices[i]), juce::dontSendNotification);
        effect.setToggleState(application.getHostParameterValue(RigvaleTestProductProcessor::EffectStatus) >= 0.5f,
                              juce::dontSendNotification);
    }

    void layoutComponents() override
    {
        if (resizeHelper == nullptr)
            return;
        for (int i = 0; i < 3; ++i)
            resizeHelper->setDesignPosition(&knobs[i], 30 + 150 * i, 30);
        resizeHelper->setDesignPosition(&effect, 480, 75);
    }

private:
    juce::Slider knobs[3];
    int knobIndices[3] = {};
    juce::ToggleButton effect{ "Effect" };
};
} // namespace

// ---- the processor ----------------------------------------------------------------------------------

String RigvaleTestProductProcessor::getProductFolderPath()
{
    const File documents = File::getSpecialLocation(File::documentsFolder);
    if (documents.isNull() || documents.getFullPath().isEmpty())
        return String();
    return documents.getFullPath() + str("/Korvane/Rigvale Test Product");
}

RigvaleTestProductProcessor::RigvaleTestProductProcessor() : AudioApplication(productDescriptor()), main(std::make_unique<MainComponent>())
{
    const Program& defaults = main->getDefaultProgram();
    createHostParameters(defaults);

    const String folder = getProductFolderPath();
    const String presets = folder.isEmpty() ? String() : folder + str("/User Presets");
    const String legacy = folder.isEmpty() ? String() : folder + str("/Banks");

    // Legacy banks are converted once: their folder is moved aside only when every file was
    // written, so a failed conversion is tried again at the next start.
    const Result converted = convertBankFilesToProgramFiles(legacy, str(".bank"), presets, str("rvup"), defaults);
    const juce::File legacyFolder(legacy.isEmpty() ? juce::String() : legacy.toJuceString());
    if (converted.ok && !legacy.isEmpty() && legacyFolder.isDirectory())
    {
        juce::File aside = legacyFolder.getSiblingFile("Banks (Legacy)");
        for (int n = 2; aside.exists(); ++n)
            aside = legacyFolder.getSiblingFile("Banks (Legacy) " + juce::String(n));
        if (!legacyFolder.moveFileTo(aside))
            std::fprintf(stderr, "Could not move the converted legacy banks to '%s'\n", aside.getFullPathName().toRawUTF8());
    }
    else if (!converted.ok)
        std::fprintf(stderr, "%s\n", converted.message.toUTF8());

    loadProgramFiles(presets, str("rvup"), str("User Presets 1"), defaults);
    setMidiLearnHandler(std::make_unique<MidiLearnHandler>(defaults, folder.isEmpty() ? String() : folder + str("/GlobalMidiBindings.rvmb"),
                                                           midiBindingsKey()));
    putSessionMetadata(str("GUIScalingFactor"), Variant::fromDouble(static_cast<double>(0.93f)));
    putSessionMetadata(str("GUITheme"), Variant::fromString(str("Dark")));

    // The units start from the current program.
    applyCurrentProgram();
}

RigvaleTestProductProcessor::~RigvaleTestProductProcessor() = default;

ProgrammableComponent* RigvaleTestProductProcessor::getMainComponent() { return main.get(); }

void RigvaleTestProductProcessor::applyHostParameter(int, float)
{
    // The block reads the host parameters' own atomic values at its start: nothing to route.
}

Result RigvaleTestProductProcessor::checkProgramMetadata(const String& key, const Variant& value)
{
    if (key == str("TempoBpm"))
    {
        const double bpm = value.isDouble() ? value.getDouble() : static_cast<double>(value.getInt());
        if ((!value.isDouble() && !value.isInt()) || !(bpm >= 2.0 && bpm <= 960.0))
            return Result(false, "Tempo must be a number from 2 to 960 BPM");
    }
    return Result(true, "OK");
}

void RigvaleTestProductProcessor::programMetadataChanged(const String& key, const Variant& value)
{
    if (key == str("TempoBpm"))
        tempo.store(value.isDouble() ? value.getDouble() : static_cast<double>(value.getInt()));
}

void RigvaleTestProductProcessor::sessionMetadataChanged(const String&, const Variant&) {}

void RigvaleTestProductProcessor::resetUnits() { std::fill(std::begin(toneState), std::end(toneState), 0.0f); }

void RigvaleTestProductProcessor::sampleRateChanged(float rate)
{
    sampleRate = rate > 0.0f ? rate : 44100.0;
    resetUnits();
}

void RigvaleTestProductProcessor::blockSizeChanged(int) {}

bool RigvaleTestProductProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const bool inOk = in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
    const bool outOk = out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
    return inOk && outOk && in.size() <= out.size();
}

void RigvaleTestProductProcessor::processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processMidiMessages(midi);

    const Program& declared = main->getDefaultProgram();
    auto real = [&](int index) { return declared.getParameter(index).info.range.mapThroughResponseCurve(getHostParameterValue(index)); };
    const float inputGain = decibelsToGain(real(InputGain));
    const float drive = real(Drive);
    const float toneCoefficient = 0.05f + 0.95f * real(Tone) / 100.0f;
    const bool effectOn = getHostParameterValue(EffectStatus) >= 0.5f;
    const int clip = choiceDefaultItem(clipItems, getHostParameterValue(ClipMode));
    const float outputGain = decibelsToGain(real(OutputLevel));

    const int samples = buffer.getNumSamples();
    const int inputs = getTotalNumInputChannels();
    const int outputs = std::min(buffer.getNumChannels(), getTotalNumOutputChannels());
    // A mono input feeds every output channel.
    if (inputs == 1)
        for (int channel = 1; channel < outputs; ++channel)
            buffer.copyFrom(channel, 0, buffer, 0, 0, samples);

    for (int channel = 0; channel < outputs && channel < 8; ++channel)
    {
        float* data = buffer.getWritePointer(channel);
        float state = toneState[channel];
        for (int i = 0; i < samples; ++i)
        {
            float x = data[i] * inputGain;
            if (effectOn)
            {
                const float d = drive * x;
                switch (clip)
                {
                    case 0: x = std::tanh(d); break;
                    case 1: x = std::clamp(d, -1.0f, 1.0f); break;
                    case 2: x = std::sin(d); break;
                    default: x = d; break;
                }
                state += toneCoefficient * (x - state);
                x = state;
            }
            const float y = x * outputGain;
            data[i] = std::isfinite(y) ? y : 0.0f;
        }
        toneState[channel] = std::isfinite(state) ? state : 0.0f;
    }
}

void RigvaleTestProductProcessor::performGlobalAction(const MidiBinding& binding)
{
    AudioApplication::performGlobalAction(binding);
    if (binding.target == TapTempo)
        postTapTempoJob(currentTimeMillis());
}

void RigvaleTestProductProcessor::globalActionJob(int32_t target, const Variant& data)
{
    AudioApplication::globalActionJob(target, data);
    if (target == TunerShowHide)
        tunerShown.store(!tunerShown.load());
}

Result RigvaleTestProductProcessor::migrateProgram(Program&) { return Result(true, "OK"); }

Result RigvaleTestProductProcessor::migrateBank(ProgramBank&) { return Result(true, "OK"); }

juce::AudioProcessorEditor* RigvaleTestProductProcessor::createEditor()
{
    auto* editor = new TestProductEditor(*this);
    editor->startTimer(33);
    return editor;
}

std::unique_ptr<juce::AudioProcessor> createRigvaleProcessor() { return std::make_unique<RigvaleTestProductProcessor>(); }

std::string loadRigvalePackPreset(juce::AudioProcessor&, const std::string&, const std::string&) { return "the test product has no packs"; }

std::string rigvaleProgramProblem(juce::AudioProcessor&) { return {}; }

std::string loadRigvaleUserTrace(juce::AudioProcessor&, const std::string&, const std::string&) { return "the test product has no traces"; }
