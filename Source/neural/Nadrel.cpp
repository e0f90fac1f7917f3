#include "Source/neural/Nadrel.h"

#include "framework/core/File.h"
#include "framework/dsp/AudioFile.h"
#include "framework/dsp/Resampling.h"
#include "framework/dsp/Windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrum
{

namespace
{

using Self = Nadrel<float, 1, 1>;

String text(const char* utf8) { return String::fromUTF8(utf8); }

const String& pathKeyBase()
{
    static const String base = text("IRPath");
    return base;
}

/** The parameter name of instance 0: the base name followed by the instance number. */
String instanceName(const char* base) { return text(base) + String::fromInt(0); }

/** The path a value names, expanded and made absolute; empty for a null or empty value. */
String pathOf(const Variant& value)
{
    if (value.isNull())
        return String();
    const String given = value.isString() ? value.getString() : value.toString();
    return given.isEmpty() ? String() : File(given).getFullPath();
}

bool usableRate(uint32_t rate) noexcept { return rate >= Self::minimumFileRate && rate <= Self::maximumFileRate; }

} // namespace

Self::Nadrel(const String& name, float rate) : Unit(name, parameterCount, 2, 2, rate)
{
    for (AlignedBuffer<float>& copy : inputCopies)
        copy.allocate(512);
    declareParameter(0, instanceName("Status"), 1.0f, ParameterRange());
    declareParameter(1, instanceName("Input Level"), 0.5f, ParameterRange(-18.0f, 18.0f));
    declareParameter(2, instanceName("Resonance"), 0.0f, ParameterRange(0.0f, 100.0f));
    declareParameter(3, instanceName("HPF Frequency"), 0.0f, ParameterRange(10.0f, 400.0f));
    declareParameter(4, instanceName("LPF Frequency"), 1.0f, ParameterRange(6000.0f, 22000.0f));
    declareParameter(5, instanceName("Delay"), 0.0f, ParameterRange(0.0f, 20.0f, slowStartCurve));
    declareParameter(6, instanceName("Panning"), 0.0f, ParameterRange(-100.0f, 100.0f));
    declareParameter(7, instanceName("Output Level"), 0.5f, ParameterRange());
    declareParameter(8, instanceName("Phase"), 0.0f, ParameterRange());
    declareParameter(9, instanceName("Solo"), 0.0f, ParameterRange());
    addMetadata(pathKeyBase() + String::fromInt(0), Variant::fromUTF8(""));
    declareParameter(consolidateIndex, text("Consolidate"), 0.0f, ParameterRange());
    pair.setSampleRate(rate);
    consolidation.getChain().setSampleRate(rate);
}

Self::~Nadrel() = default;

// ---- parameter side --------------------------------------------------------------------------

void Self::parameterChanged(int index, float value)
{
    if (index == consolidateIndex)
    {
        const bool on = value >= 0.5f;
        std::lock_guard<std::mutex> lock(settingLock);
        if (on && !consolidateOn)
        {
            // The rendering chain takes the newest settings, then the whole chain is measured;
            // its convolvers reach the audio thread before the record switches the mode.
            const NadrelSettings s = getWrittenSettings();
            configure(consolidation.getChain(), s, s, true);
            consolidation.consolidate();
        }
        consolidateOn = on;
        write(&NadrelSettings::consolidated, on);
        return;
    }
    const float real = getParameterInfo(index).mapThroughResponseCurve(value);
    switch (index % 10)
    {
        case 0: write(&NadrelSettings::status, value >= 0.5f); break;
        case 1: write(&NadrelSettings::inputGain, std::pow(10.0f, 0.05f * real)); break;
        case 2: write(&NadrelSettings::resonance, value); break;
        case 3:
            writeTogether([&](auto& w) {
                w.set(&NadrelSettings::highPassHz, real);
                w.set(&NadrelSettings::highPassOn, value != 0.0f);
            });
            break;
        case 4:
            writeTogether([&](auto& w) {
                w.set(&NadrelSettings::lowPassHz, real);
                w.set(&NadrelSettings::lowPassOn, value != 1.0f);
            });
            break;
        case 5: write(&NadrelSettings::delayMs, real); break;
        case 6: write(&NadrelSettings::pan, value); break;
        case 7: write(&NadrelSettings::outputLevel, value); break;
        case 8: write(&NadrelSettings::phaseInverted, value >= 0.5f); break;
        // The only instance: soloing it clears no other.
        case 9: write(&NadrelSettings::solo, value >= 0.5f); break;
        default: break;
    }
}

int Self::instanceFromMetadataKey(const String& key)
{
    if (!key.startsWith(pathKeyBase()))
        return -1;
    const std::string rest = key.substringFrom(pathKeyBase().getLength()).toStdString();
    if (rest.empty() || rest.size() > 9 || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(rest);
}

Result Self::checkMetadata(const String& key, const Variant& value) const
{
    if (!(key.substring(0, 6) == pathKeyBase()))
        return Result(false, text("Unknown Metadata key: ") + key);
    if (value.isNull() || (value.isString() && value.getString().isEmpty()))
        return Result(true, text("OK"));
    const String path = pathOf(value);
    const File file(path);
    if (path.isEmpty() || !file.exists())
        return Result(false, text("File: ") + path + text(" does not exist"));
    // Only the header is read here; the samples are read when the path is taken.
    AudioFile reader;
    if (reader.loadFromFile(path, maximumFrames, true) != AudioFile::loaded || !usableRate(reader.getSampleRate()))
        return Result(false, text("File: ") + path + text(" is not a valid audio format"));
    if (reader.getChannels() == 0 || reader.getFrameCount() == 0)
        return Result(false, text("File: ") + path + text(" is empty"));
    return Result(true, text("OK"));
}

Result Self::validateMetadata(const String& key, const Variant& value) { return checkMetadata(key, value); }

void Self::metadataChanged(const String& key, const Variant& value)
{
    if (instanceFromMetadataKey(key) != 0)
        return;
    std::lock_guard<std::mutex> lock(settingLock);
    const String path = pathOf(value);
    loadedResponse = path.isEmpty() ? std::vector<float>() : deriveResponse(path);
    install(loadedResponse);
}

std::vector<float> Self::getLoadedResponse() const
{
    std::lock_guard<std::mutex> lock(settingLock);
    return loadedResponse;
}

std::vector<float> Self::deriveResponse(const String& path) const
{
    AudioFile file;
    if (file.loadFromFile(path, maximumFrames) != AudioFile::loaded || !usableRate(file.getSampleRate()))
        return {};
    const float* samples = file.getSamples();
    const auto frames = static_cast<int>(file.getFrameCount());
    if (samples == nullptr || frames == 0)
        return {};
    // The first channel only (the block is planar).
    if (!std::all_of(samples, samples + frames, [](float x) { return std::isfinite(x); }))
        return {};

    const float unitRate = getSampleRate();
    const auto fileRate = static_cast<float>(file.getSampleRate());
    std::vector<float> response;
    if (file.getSampleRate() == static_cast<uint32_t>(std::trunc(unitRate)))
    {
        response.assign(samples, samples + frames);
    }
    else
    {
        const auto count = static_cast<std::size_t>(static_cast<double>(frames) * unitRate / fileRate) + 1;
        response.resize(count);
        if (!resampleBuffer(samples, frames, response.data(), static_cast<int64_t>(count), fileRate, unitRate).ok)
            return {};
        const float gain = fileRate / unitRate;
        for (float& x : response)
            x *= gain;
    }

    // The main peak positive: a response whose most negative sample comes first is turned over.
    // A silent response stays silent (normaliseBuffer leaves it so).
    const auto largest = std::max_element(response.begin(), response.end());
    const auto smallest = std::min_element(response.begin(), response.end());
    normaliseBuffer(response.data(), static_cast<int>(response.size()), smallest < largest ? -4.0f : 4.0f);
    return response;
}

void Self::install(const std::vector<float>& response)
{
    for (IRCabinetDualChannelProcessor<float, 1>* target : { &pair, &consolidation.getChain() })
    {
        if (response.empty())
            target->clearImpulseResponse();
        else
            target->setImpulseResponse(response.data(), static_cast<int>(response.size()));
    }
}

// ---- audio side ------------------------------------------------------------------------------

void Self::configure(IRCabinetDualChannelProcessor<float, 1>& target, const NadrelSettings& s, const NadrelSettings& from,
                     bool everything) noexcept
{
    // Audible when soloed, or (with no instance soloed) when switched on.
    const bool audible = s.solo || s.status;
    if (everything || audible != (from.solo || from.status))
        target.setStatus(audible ? UnitStatus::On : UnitStatus::Silent);
    for (int c = 0; c < 2; ++c)
    {
        IRCabinetProcessor<float, 1>& channel = target.getChannel(c);
        channel.setPhaseInverted(s.phaseInverted);
        channel.setInputGain(s.phaseInverted ? -s.inputGain : s.inputGain);
        channel.setResonanceAmount(s.resonance);
        channel.setOutputGain(s.outputLevel);
        if (everything || s.delayMs != from.delayMs)
            channel.setDelayTime(s.delayMs);
        if (!s.highPassOn)
            channel.setHighPassMix(0.0f);
        if (!s.lowPassOn)
            channel.setLowPassMix(0.0f);
    }
    if (s.highPassOn && (everything || s.highPassHz != from.highPassHz || !from.highPassOn))
        target.setHighPassFrequency(s.highPassHz);
    if (s.lowPassOn && (everything || s.lowPassHz != from.lowPassHz || !from.lowPassOn))
        target.setLowPassFrequency(s.lowPassHz);
    target.setPan(s.pan);
}

void Self::applySettings(const NadrelSettings& s) noexcept
{
    configure(pair, s, applied, !appliedOnce);
    consolidatedMode = s.consolidated;
    applied = s;
    appliedOnce = true;
}

void Self::monoKernel(const float* in, float* out, int n) noexcept
{
    if (consolidatedMode)
    {
        consolidation.processMono(in, out, n, 1.0f);
        return;
    }
    // The pair reads its input after writing its output: it gets a copy.
    std::memcpy(inputCopies[0].data(), in, static_cast<std::size_t>(n) * sizeof(float));
    pair.processMono(inputCopies[0].data(), out, n);
}

void Self::monoToStereoKernel(const float* in, float* outL, float* outR, int n) noexcept
{
    if (consolidatedMode)
    {
        consolidation.processMonoToStereo(in, outL, outR, n, 1.0f);
        return;
    }
    std::memcpy(inputCopies[0].data(), in, static_cast<std::size_t>(n) * sizeof(float));
    pair.processMonoToStereo(inputCopies[0].data(), outL, outR, n);
}

void Self::stereoKernel(const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    // One instance: its pair plays both channels in the panned stereo form.
    if (consolidatedMode)
    {
        consolidation.processStereoPanned(inL, inR, outL, outR, n, 1.0f, 1.0f);
        return;
    }
    std::memcpy(inputCopies[0].data(), inL, static_cast<std::size_t>(n) * sizeof(float));
    std::memcpy(inputCopies[1].data(), inR, static_cast<std::size_t>(n) * sizeof(float));
    pair.processStereo(inputCopies[0].data(), inputCopies[1].data(), outL, outR, n);
}

void Self::rateChanged(float, float newRate)
{
    {
        std::lock_guard<std::mutex> lock(settingLock);
        consolidation.getChain().setSampleRate(newRate);
    }
    // The file is read again for the new rate (the kit gives the playing pair the rate after
    // this; a pair keeps its response across a rate change); a path that no longer passes keeps
    // the response.
    const String key = pathKeyBase() + String::fromInt(0);
    const Variant path = getMetadata(key);
    setMetadata(key, path);
}

void Self::blockSizeChanged(int newSize)
{
    for (AlignedBuffer<float>& copy : inputCopies)
        copy.ensure(static_cast<std::size_t>(newSize));
    std::lock_guard<std::mutex> lock(settingLock);
    consolidation.setBlockSize(newSize);
}

} // namespace Ostrum
