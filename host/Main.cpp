// rigvale-host: an offline host for the plug-in. It runs the processor as a host does (from a
// VST3 or LV2 bundle through JUCE's hosting classes, or linked into this program), renders a WAV
// file through it at the file's own rate in blocks of a given size, and can set parameters by
// name, restore a saved state before the render and save the state after it.
//
//   rigvale-host --input IN.wav --output OUT.wav [options]
//
// Exit status: 0 on success, 1 when something fails (with a message on the standard error
// stream), 2 for a wrong command line.

#include "host/HostFiles.h"
#include "host/PluginLoading.h"
#include "host/ProcessorFactory.h"

#include "Source/processor/HostSampleRates.h"

#include "framework/application/AudioApplicationCore.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using rigvale_host::Failure;
using rigvale_host::fileOf;

const char* const usageText = "usage: rigvale-host --input IN.wav --output OUT.wav [options]\n"
                              "\n"
                              "Renders IN.wav through the plug-in at the file's sample rate and writes OUT.wav (32-bit float).\n"
                              "\n"
                              "options:\n"
                              "  --plugin PATH           load the plug-in from a VST3 bundle (.vst3) or an LV2 bundle (.lv2);\n"
                              "                          without it the processor built into rigvale-host is used\n"
                              "  --uri URI               the plug-in to take from the bundle (LV2: its URI; VST3: its name or\n"
                              "                          identifier); needed when the bundle holds more than one\n"
                              "  --block-size N          samples per processing block (default 512)\n"
                              "  --set NAME=TEXT         set a parameter (its name or identifier) from a value text, as the\n"
                              "                          plug-in reads it (for example \"Drive=6.5\" or \"Effect Status=Off\")\n"
                              "  --set-normalised NAME=X set a parameter to a normalised value from 0 to 1\n"
                              "  --load-state FILE       restore a saved plug-in state before rendering\n"
                              "  --preset PACK/PRESET    load a preset of an installed pack by its names (for example\n"
                              "                          \"Rigvale Sola Core/Rhythm Crunch\"); the built-in processor only\n"
                              "  --trace FOLDER/TRACE    load a saved user trace by its folder and name into the neural\n"
                              "                          amplifier, after any --preset; the built-in processor only\n"
                              "  --save-state FILE       save the plug-in state after rendering\n"
                              "  --help                  show this text\n";

struct UsageError
{
    std::string message;
};

struct ParameterSetting
{
    std::string name;
    std::string value;
    bool normalised = false;
};

struct Options
{
    std::string input;
    std::string output;
    std::string plugin;
    std::string uri;
    int blockSize = 512;
    std::vector<ParameterSetting> settings;
    std::string loadState;
    std::string saveState;
    std::string preset;
    std::string trace;
};

/** Two names joined by the first '/' (a pack and its preset, a folder and its trace), neither
    empty. */
std::string namePair(const std::string& text, const std::string& form)
{
    const size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size())
        throw UsageError{ form + ", not '" + text + "'" };
    return text;
}

Options parseCommandLine(int argc, char** argv)
{
    Options options;
    auto valueOf = [&](int& i) -> std::string {
        if (i + 1 >= argc)
            throw UsageError{ std::string(argv[i]) + " needs a value" };
        return argv[++i];
    };
    auto setting = [](const std::string& text, bool normalised) {
        const size_t equals = text.find('=');
        if (equals == std::string::npos || equals == 0)
            throw UsageError{ "a parameter setting must have the form NAME=VALUE, not '" + text + "'" };
        return ParameterSetting{ text.substr(0, equals), text.substr(equals + 1), normalised };
    };

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            std::fputs(usageText, stdout);
            std::exit(0);
        }
        else if (arg == "--input")
            options.input = valueOf(i);
        else if (arg == "--output")
            options.output = valueOf(i);
        else if (arg == "--plugin")
            options.plugin = valueOf(i);
        else if (arg == "--uri")
            options.uri = valueOf(i);
        else if (arg == "--block-size")
        {
            const std::string text = valueOf(i);
            const juce::String value(text);
            if (!value.containsOnly("0123456789") || value.isEmpty() || value.getLargeIntValue() < 1 || value.getLargeIntValue() > 65536)
                throw UsageError{ "the block size must be a whole number from 1 to 65536, not '" + text + "'" };
            options.blockSize = value.getIntValue();
        }
        else if (arg == "--set")
            options.settings.push_back(setting(valueOf(i), false));
        else if (arg == "--set-normalised")
            options.settings.push_back(setting(valueOf(i), true));
        else if (arg == "--load-state")
            options.loadState = valueOf(i);
        else if (arg == "--save-state")
            options.saveState = valueOf(i);
        else if (arg == "--preset")
            options.preset = namePair(valueOf(i), "a preset must have the form PACK/PRESET");
        else if (arg == "--trace")
            options.trace = namePair(valueOf(i), "a trace must have the form FOLDER/TRACE");
        else
            throw UsageError{ "unknown option '" + arg + "'" };
    }
    if (options.input.empty())
        throw UsageError{ "--input is missing" };
    if (options.output.empty())
        throw UsageError{ "--output is missing" };
    return options;
}

// ---- loading the processor ------------------------------------------------------------------------

using rigvale_host::LoadedProcessor;
using rigvale_host::loadLv2;
using rigvale_host::loadVst3;
using rigvale_host::ProcessorKind;

LoadedProcessor loadProcessor(const Options& options, double sampleRate, int blockSize)
{
    if (options.plugin.empty())
    {
        if (!options.uri.empty())
            throw UsageError{ "--uri needs --plugin" };
        return { createRigvaleProcessor(), ProcessorKind::InProcess, {} };
    }

    const juce::File bundle = fileOf(options.plugin);
    if (!bundle.exists())
        throw Failure{ "the plug-in '" + options.plugin + "' does not exist" };
    if (bundle.hasFileExtension(".vst3"))
        return loadVst3(bundle, options.uri, sampleRate, blockSize);
    if (bundle.hasFileExtension(".lv2"))
        return loadLv2(bundle, options.uri, sampleRate, blockSize);
    throw Failure{ "'" + options.plugin + "' is neither a VST3 bundle (.vst3) nor an LV2 bundle (.lv2)" };
}

/** What the built-in processor loads by a pair of names (namePair): a pack preset, a user trace.
    Nothing for an empty pair. */
void loadByNames(LoadedProcessor& loaded, const std::string& option, const std::string& what, const std::string& names,
                 std::string (*load)(juce::AudioProcessor&, const std::string&, const std::string&))
{
    if (names.empty())
        return;
    if (loaded.kind != ProcessorKind::InProcess)
        throw UsageError{ option + " needs the processor built into rigvale-host (no --plugin)" };
    const size_t slash = names.find('/');
    const std::string error = load(*loaded.processor, names.substr(0, slash), names.substr(slash + 1));
    if (!error.empty())
        throw Failure{ "the " + what + " '" + names + "' cannot be loaded: " + error };
}

// ---- parameters and state -------------------------------------------------------------------------

juce::String identifierOf(juce::AudioProcessorParameter* parameter)
{
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
        return withId->getParameterID();
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
        return hosted->getParameterID();
    return {};
}

juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const std::string& name)
{
    const juce::String wanted(name);
    for (auto* parameter : processor.getParameters())
        if (parameter->getName(1024) == wanted || identifierOf(parameter) == wanted)
            return parameter;

    std::string known;
    for (auto* parameter : processor.getParameters())
        known += "\n  " + parameter->getName(1024).toStdString();
    throw Failure{ "the plug-in has no parameter named '" + name + "'; its parameters are:" + known };
}

/** The items of a choice parameter in order, or none for a continuous one.

    An LV2 bundle written by the toolkit declares a choice's range in items (0 to n - 1) but its
    scale points at normalised values (k / (n - 1)), and the toolkit's LV2 host names a value by
    the scale point nearest to its real value; so item k is the name it gives the normalised value
    k / (n - 1)^2, and the value that selects item k is k / (n - 1). */
juce::StringArray itemsOf(juce::AudioProcessorParameter& parameter, ProcessorKind kind)
{
    if (!parameter.isDiscrete())
        return {};
    const juce::StringArray items = parameter.getAllValueStrings();
    if (kind != ProcessorKind::Lv2 || items.size() < 2)
        return items;
    juce::StringArray named;
    const float last = static_cast<float>(items.size() - 1);
    for (int k = 0; k < items.size(); ++k)
        named.add(parameter.getText(static_cast<float>(k) / (last * last), 1024));
    return named;
}

/** The plug-in's value texts, for the message that refuses a text. */
std::string acceptedForms(juce::AudioProcessorParameter& parameter, ProcessorKind kind)
{
    const juce::StringArray items = itemsOf(parameter, kind);
    if (!items.isEmpty())
        return "one of " + items.joinIntoString(", ").toStdString() + " (letter case ignored)";
    const std::string low = parameter.getText(0.0f, 1024).toStdString();
    const std::string high = parameter.getText(1.0f, 1024).toStdString();
    if (kind == ProcessorKind::Lv2)
        return "a number from " + low + " to " + high + " (an LV2 plug-in carries no value texts)";
    return "a value text such as '" + low + "' or '" + high + "'";
}

/** The number a text begins with, and the decimals it is written with. */
bool leadingNumber(const juce::String& text, double& number, int& decimals)
{
    const juce::String digits = text.trim().initialSectionContainingOnly("+-0123456789.");
    if (!digits.containsAnyOf("0123456789"))
        return false;
    number = digits.getDoubleValue();
    decimals = digits.containsChar('.') ? digits.length() - digits.indexOfChar('.') - 1 : 0;
    return true;
}

/** True when the typed text shows the same value as the plug-in's text for it: equal when blanks
    and letter case are ignored, or the same number as far as the plug-in's text shows it. */
bool showsValue(const juce::String& typed, const juce::String& shown)
{
    auto squeezed = [](const juce::String& s) { return s.removeCharacters(" \t").toLowerCase(); };
    if (squeezed(typed) == squeezed(shown))
        return true;
    double a = 0.0, b = 0.0;
    int da = 0, db = 0;
    return leadingNumber(typed, a, da) && leadingNumber(shown, b, db) && std::abs(a - b) <= 0.5 * std::pow(10.0, -db) + 1e-9;
}

/** The normalised value the plug-in reads a text as, or nothing when it names no value.

    The plug-in reads typed text itself (getValueForText) and answers a text that names no value
    with the parameter's current value. So an answer other than the current value is a value; an
    answer equal to it is taken only when the text shows that value. An LV2 plug-in carries no
    value texts: its host reads a leading number, which is taken only when the text shows that
    number, and its choices are matched here by name. */
std::optional<float> readSetting(juce::AudioProcessorParameter& parameter, const juce::String& text, ProcessorKind kind)
{
    const juce::StringArray items = itemsOf(parameter, kind);
    if (kind == ProcessorKind::Lv2 && !items.isEmpty())
    {
        const int item = items.indexOf(text.trim(), true);
        if (item < 0)
            return std::nullopt;
        return static_cast<float>(item) / static_cast<float>(items.size() - 1);
    }

    const float value = parameter.getValueForText(text);
    if (!std::isfinite(value))
        return std::nullopt;
    if (kind != ProcessorKind::Lv2 && std::abs(value - parameter.getValue()) > 1e-5f)
        return juce::jlimit(0.0f, 1.0f, value);
    if (showsValue(text, parameter.getText(value, 1024)))
        return juce::jlimit(0.0f, 1.0f, value);
    return std::nullopt;
}

void applySetting(juce::AudioProcessor& processor, const ParameterSetting& setting, ProcessorKind kind)
{
    juce::AudioProcessorParameter* parameter = findParameter(processor, setting.name);
    float value = 0.0f;
    if (setting.normalised)
    {
        const juce::String text = juce::String(setting.value).trim();
        const bool number = text.isNotEmpty() && text.containsOnly("0123456789.+-eE");
        value = text.getFloatValue();
        if (!number || !std::isfinite(value) || value < 0.0f || value > 1.0f)
            throw Failure{ "the normalised value of '" + setting.name + "' must be a number from 0 to 1, not '" + setting.value + "'" };
    }
    else
    {
        const std::optional<float> read = readSetting(*parameter, juce::String(setting.value), kind);
        if (!read)
            throw Failure{ "'" + setting.value + "' is not a value of '" + setting.name + "': it takes "
                           + acceptedForms(*parameter, kind) };
        value = *read;
    }
    parameter->setValueNotifyingHost(value);
}

/** The plug-in's own state chunk inside what a JUCE host hands out: it ends at its first NUL byte
    (the VST3 wrapper appends data of its own after it). */
juce::MemoryBlock chunkUpToNul(const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*>(data.getData());
    for (size_t i = 0; i < data.getSize(); ++i)
        if (bytes[i] == 0)
            return juce::MemoryBlock(bytes, i + 1);
    return {};
}

/** A state file holds the plug-in's own chunk whatever loads it; a hosted plug-in's state is
    wrapped the way JUCE's hosting classes hand it over (VST3: the component state in an XML
    document; LV2: the state string of JUCE's LV2 wrapper in a Turtle document). */
juce::MemoryBlock toHostState(const LoadedProcessor& loaded, const juce::MemoryBlock& chunk)
{
    switch (loaded.kind)
    {
        case ProcessorKind::InProcess: return chunk;
        case ProcessorKind::Vst3:
        {
            juce::XmlElement state("VST3PluginState");
            state.createNewChildElement("IComponent")->addTextElement(chunk.toBase64Encoding());
            juce::MemoryBlock wrapped;
            juce::AudioProcessor::copyXmlToBinary(state, wrapped);
            return wrapped;
        }
        case ProcessorKind::Lv2:
        {
            const juce::String turtle = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
                                        "<"
                                        + loaded.lv2Uri
                                        + "/savedState>\n"
                                          "\ta pset:Preset ;\n"
                                          "\tlv2:appliesTo <"
                                        + loaded.lv2Uri
                                        + "> ;\n"
                                          "\tstate:state [\n"
                                          "\t\t<"
                                        + loaded.lv2Uri + ":StateString> \"" + chunk.toBase64Encoding()
                                        + "\"\n"
                                          "\t] .\n";
            return juce::MemoryBlock(turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
        }
    }
    return chunk;
}

juce::MemoryBlock fromHostState(const LoadedProcessor& loaded, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock decoded;
    switch (loaded.kind)
    {
        case ProcessorKind::InProcess: return hostState;
        case ProcessorKind::Vst3:
            if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize())))
                if (auto* component = xml->getChildByName("IComponent"))
                    decoded.fromBase64Encoding(component->getAllSubText());
            break;
        case ProcessorKind::Lv2:
        {
            const juce::String turtle = hostState.toString();
            const int key = turtle.indexOf(":StateString>");
            const int open = key < 0 ? -1 : turtle.indexOfChar(key, '"');
            const int close = open < 0 ? -1 : turtle.indexOfChar(open + 1, '"');
            if (close > open)
                decoded.fromBase64Encoding(turtle.substring(open + 1, close));
            break;
        }
    }
    return chunkUpToNul(decoded);
}

// ---- rendering ---------------------------------------------------------------------------------------

/** Mono input to a stereo processor when it takes it; otherwise its own layout. */
void chooseLayout(juce::AudioProcessor& processor, int fileChannels)
{
    if (fileChannels != 1 || processor.getTotalNumInputChannels() == 1)
        return;
    juce::AudioProcessor::BusesLayout layout = processor.getBusesLayout();
    if (layout.inputBuses.isEmpty())
        return;
    layout.inputBuses.getReference(0) = juce::AudioChannelSet::mono();
    if (processor.checkBusesLayoutSupported(layout))
        processor.setBusesLayout(layout);
}

int run(const Options& options)
{
    // Every file is checked before any work starts: the inputs exist, and no output names an
    // input, a folder or anything else that is not a regular file or a new name.
    const juce::File inputFile = rigvale_host::checkedInput(options.input, "the input file");
    std::vector<juce::File> inputs{ inputFile };
    juce::File stateInput;
    if (!options.loadState.empty())
    {
        stateInput = rigvale_host::checkedInput(options.loadState, "the state file");
        inputs.push_back(stateInput);
    }
    const juce::File outputFile = rigvale_host::checkedOutput(options.output, "the output file", inputs);
    juce::File stateOutput;
    if (!options.saveState.empty())
    {
        stateOutput = rigvale_host::checkedOutput(options.saveState, "the state file", { inputFile });
        rigvale_host::checkDistinctOutputs(outputFile, stateOutput);
    }

    rigvale_host::InputAudio input = rigvale_host::readInputHeader(inputFile, options.input);
    if (input.sampleRate <= 0.0 || input.channels < 1)
        throw Failure{ "the input file '" + options.input + "' has no usable audio" };
    if (!RigvaleHostSampleRates::isSupported(input.sampleRate))
        throw Failure{ "the input file '" + options.input + "' is at " + std::to_string(static_cast<long long>(input.sampleRate))
                       + " Hz; the plug-in runs at " + std::to_string(static_cast<int>(RigvaleHostSampleRates::lowest)) + " to "
                       + std::to_string(static_cast<int>(RigvaleHostSampleRates::highest)) + " Hz" };
    const double sampleRate = input.sampleRate;
    const int blockSize = options.blockSize;
    const int fileChannels = input.channels;

    LoadedProcessor loaded = loadProcessor(options, sampleRate, blockSize);
    juce::AudioProcessor* processor = loaded.processor.get();
    chooseLayout(*processor, fileChannels);
    const int processorInputs = processor->getTotalNumInputChannels();
    const int outputs = processor->getTotalNumOutputChannels();
    if (outputs < 1)
        throw Failure{ "the plug-in has no output channel" };
    if (fileChannels > std::max(processorInputs, 1))
        throw Failure{ "the input file '" + options.input + "' has " + std::to_string(fileChannels)
                       + " channels; the plug-in takes at most " + std::to_string(std::max(processorInputs, 1)) };
    rigvale_host::readInputSamples(input, inputFile, options.input);

    if (!options.loadState.empty())
    {
        juce::MemoryBlock current;
        processor->getStateInformation(current);
        const juce::MemoryBlock chunk = rigvale_host::readStateFile(stateInput, options.loadState, fromHostState(loaded, current));
        if (auto* application = dynamic_cast<Ostrum::AudioApplicationCore*>(processor))
        {
            // In this process the plug-in base says itself whether it takes the state.
            const Ostrum::Result restored = application->restoreState(chunk.getData(), chunk.getSize());
            if (!restored.ok)
                throw Failure{ "the plug-in refused the state file '" + options.loadState + "': " + restored.message.toStdString() };
        }
        else
        {
            const juce::MemoryBlock state = toHostState(loaded, chunk);
            processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        }
    }
    loadByNames(loaded, "--preset", "preset", options.preset, loadRigvalePackPreset);
    loadByNames(loaded, "--trace", "trace", options.trace, loadRigvaleUserTrace);
    for (const ParameterSetting& setting : options.settings)
        applySetting(*processor, setting, loaded.kind);

    processor->setNonRealtime(true);
    processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor->prepareToPlay(sampleRate, blockSize);
    // The toolkit's LV2 host prepares a plug-in by making a new instance for the rate and giving it
    // the old one's state; the other formats are given their state back after preparing too, so
    // that every format starts its render from the same point (without it the renders differ).
    // A plug-in given its own state back keeps its program, its name and its session as they
    // are.
    if (loaded.kind != ProcessorKind::Lv2)
    {
        juce::MemoryBlock state;
        processor->getStateInformation(state);
        processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    }
    // A render of a program whose pack preset is missing is not the sound the program names: it
    // stops the host instead of passing for the named program.
    if (loaded.kind == ProcessorKind::InProcess)
        if (const std::string problem = rigvaleProgramProblem(*processor); !problem.empty())
            throw Failure{ "the program cannot be played as it is named (" + problem
                           + "); packs are read from the traces folder below the data root (RIGVALE_DATA_DIR)" };

    // The output goes to a temporary file next to the target, renamed over it when complete.
    juce::TemporaryFile temporary(outputFile);
    {
        auto stream = std::make_unique<juce::FileOutputStream>(temporary.getFile());
        if (!stream->openedOk())
            throw Failure{ "cannot write the output file '" + options.output + "'" };
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(outputs), 32, {}, 0));
        if (writer == nullptr)
            throw Failure{ "cannot write a WAV file at " + std::to_string(sampleRate) + " Hz with " + std::to_string(outputs)
                           + " channels" };
        stream.release(); // the writer owns it now

        const int channels = std::max(processorInputs, outputs);
        juce::AudioBuffer<float> block(channels, blockSize);
        juce::MidiBuffer midi;
        for (int64_t position = 0; position < input.frames; position += blockSize)
        {
            const int n = static_cast<int>(std::min<int64_t>(blockSize, input.frames - position));
            block.setSize(channels, n, false, false, true);
            block.clear();
            // A mono file feeds every input channel.
            for (int channel = 0; channel < processorInputs; ++channel)
                block.copyFrom(channel, 0, input.samples + std::min(channel, fileChannels - 1) * input.frames + position, n);

            midi.clear();
            processor->processBlock(block, midi);
            if (!writer->writeFromAudioSampleBuffer(block, 0, n))
                throw Failure{ "cannot write the output file '" + options.output + "'" };
        }
        if (!writer->flush())
            throw Failure{ "cannot write the output file '" + options.output + "'" };
    }
    processor->releaseResources();
    if (!temporary.overwriteTargetFileWithTemporary())
        throw Failure{ "cannot write the output file '" + options.output + "'" };

    if (!options.saveState.empty())
    {
        juce::MemoryBlock hostState;
        processor->getStateInformation(hostState);
        const juce::MemoryBlock state = fromHostState(loaded, hostState);
        if (state.getSize() < 2)
            throw Failure{ "the plug-in gave no state to save" };
        rigvale_host::writeReplacing(stateOutput, state.getData(), state.getSize(), "the state file");
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    try
    {
        options = parseCommandLine(argc, argv);
    }
    catch (const UsageError& e)
    {
        std::fprintf(stderr, "rigvale-host: %s\n\n%s", e.message.c_str(), usageText);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        return run(options);
    }
    catch (const UsageError& e)
    {
        std::fprintf(stderr, "rigvale-host: %s\n", e.message.c_str());
        return 2;
    }
    catch (const Failure& e)
    {
        std::fprintf(stderr, "rigvale-host: error: %s\n", e.message.c_str());
        return 1;
    }
}
