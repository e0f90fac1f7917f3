#include "framework/application/juce_ext/AudioApplication.h"

#include "framework/core/juce_ext/JuceString.h"

#include <cmath>
#include <cstring>

namespace Ostrum::juce_ext
{

namespace
{
juce::AudioPlayHead::CurrentPositionInfo zeroedPosition()
{
    juce::AudioPlayHead::CurrentPositionInfo info;
    info.bpm = 0.0;
    info.timeSigNumerator = 0;
    info.timeSigDenominator = 0;
    return info;
}

juce::StringArray labelsOf(const ParametricComponent::ParameterInfo& info)
{
    juce::StringArray labels;
    for (int i = 0; i < info.labels.getCount(); ++i)
        labels.add(info.labels[i].toJuceString());
    return labels;
}

/** The float parameter's range: the record range's forward curve from 0..1, its inverse (not
    clamped) back to 0..1, no interval. */
juce::NormalisableRange<float> hostRange(const ParameterRange& range)
{
    return juce::NormalisableRange<float>(
        range.min, range.max, [range](float, float, float normalised) { return range.mapThroughResponseCurve(normalised); },
        [range](float, float, float real) { return range.toNormalised(real, false); });
}
} // namespace

AudioApplication::AudioApplication(const AudioApplicationDescriptor* applicationDescriptor)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    , AudioApplicationCore(applicationDescriptor)
    , positionInfo(zeroedPosition())
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer(jobTimerIntervalMs);
}

AudioApplication::~AudioApplication()
{
    stopTimer();
    for (auto* parameter : getParameters())
        parameter->removeListener(this);
}

const juce::String AudioApplication::getName() const
{
    return getDescriptor() != nullptr ? getDescriptor()->getDisplayName().toJuceString() : juce::String();
}

void AudioApplication::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRateChanged(static_cast<float>(sampleRate));
    blockSizeChanged(maximumExpectedSamplesPerBlock);
}

void AudioApplication::releaseResources() { releaseUnits(); }

void AudioApplication::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    const int inputs = getTotalNumInputChannels();
    const int outputs = std::min(getTotalNumOutputChannels(), buffer.getNumChannels());
    if (!buffer.hasBeenCleared())
        for (int channel = inputs; channel < outputs; ++channel)
            buffer.clear(channel, 0, buffer.getNumSamples());

    processAudio(buffer, midi);
}

void AudioApplication::getStateInformation(juce::MemoryBlock& destination)
{
    prepareToSaveState(destination);
    const std::vector<char> chunk = createStateChunk();
    destination.append(chunk.data(), chunk.size());
}

void AudioApplication::setStateInformation(const void* data, int sizeInBytes)
{
    if (sizeInBytes > 0)
        restoreState(data, static_cast<size_t>(sizeInBytes));
}

// ---- host parameters -------------------------------------------------------------------------------

void AudioApplication::createHostParameters(const ParametricComponent& component)
{
    const std::lock_guard<ApplicationStateLock> lock(getStateLock());
    const Program* current = getActiveProgram();

    for (int i = 0; i < component.getParameterCount(); ++i)
    {
        const ParametricComponent::Parameter& record = component.getParameter(i);
        const ParametricComponent::ParameterInfo& info = record.info;
        const juce::ParameterID id(record.name.toJuceString(), info.version);
        const juce::String displayName = info.displayName.toJuceString();

        const float normalised = current != nullptr && current->isValidIndex(i) ? current->getParameter(i).value : record.defaultValue;
        std::unique_ptr<juce::AudioProcessorParameter> parameter;
        if (info.hostKind < 2)
        {
            const float initial = info.range.mapThroughResponseCurve(normalised);
            // Typed text is read as the inverse of the value text; a text that names no value
            // leaves the parameter where it is.
            auto attributes = juce::AudioParameterFloatAttributes().withValueFromStringFunction([this, i, info](const juce::String& text) {
                if (const std::optional<float> real = readValueText(info, text))
                    return *real;
                return info.range.mapThroughResponseCurve(getHostParameterValue(i));
            });
            if (info.valueToText)
                attributes = attributes.withStringFromValueFunction(
                    [toText = info.valueToText](float value, int maximumLength) { return toText(value, maximumLength).toJuceString(); });
            else
                attributes = attributes.withStringFromValueFunction(
                    [info](float value, int maximumLength) { return defaultValueText(info, value, maximumLength); });

            if (info.isMeta)
                parameter =
                    std::make_unique<MetaParameter<juce::AudioParameterFloat>>(id, displayName, hostRange(info.range), initial, attributes);
            else
                parameter = std::make_unique<juce::AudioParameterFloat>(id, displayName, hostRange(info.range), initial, attributes);
        }
        else
        {
            const juce::StringArray labels = labelsOf(info);
            const int item = choiceDefaultItem(labels.size(), normalised);
            const auto attributes =
                juce::AudioParameterChoiceAttributes()
                    .withLabel(info.unitText.toJuceString())
                    .withValueFromStringFunction([this, i, labels](const juce::String& text) {
                        if (const std::optional<int> item = readChoiceText(labels, text))
                            return *item;
                        return juce::roundToInt(getHostParameterValue(i) * static_cast<float>(std::max(labels.size() - 1, 0)));
                    });
            if (info.isMeta)
                parameter = std::make_unique<MetaParameter<juce::AudioParameterChoice>>(id, displayName, labels, item, attributes);
            else
                parameter = std::make_unique<juce::AudioParameterChoice>(id, displayName, labels, item, attributes);
        }

        parameter->addListener(this);
        addParameter(parameter.release());
    }
    hostParametersCreated(getParameters().size());
}

int AudioApplication::getHostParameterCount() const { return getParameters().size(); }

juce::AudioProcessorParameter* AudioApplication::getHostParameter(int index) const
{
    const auto& parameters = getParameters();
    return index >= 0 && index < parameters.size() ? parameters.getUnchecked(index) : nullptr;
}

float AudioApplication::getHostParameterValue(int index) const
{
    const auto* parameter = getHostParameter(index);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

void AudioApplication::setHostParameterValue(int index, float value)
{
    if (auto* parameter = getHostParameter(index))
        parameter->setValue(value);
}

void AudioApplication::setHostParameterValueNotifyingHost(int index, float value)
{
    if (auto* parameter = getHostParameter(index))
        parameter->setValueNotifyingHost(value);
}

void AudioApplication::parameterValueChanged(int parameterIndex, float newValue) { hostParameterChanged(parameterIndex, newValue); }

void AudioApplication::parameterGestureChanged(int parameterIndex, bool gestureIsStarting)
{
    hostParameterGestureChanged(parameterIndex, gestureIsStarting);
}

// ---- MIDI and the play head -------------------------------------------------------------------------

void AudioApplication::handleMidiMessage(const juce::MidiMessage& message)
{
    if (message.isController())
        handleControlChange(message.getControllerNumber(), message.getControllerValue());
    else if (message.isProgramChange())
        handleProgramChange(message.getProgramChangeNumber());
}

void AudioApplication::processMidiMessages(const juce::MidiBuffer& midi)
{
    MidiLearnHandler* handler = getMidiLearnHandler();
    for (const auto metadata : midi)
    {
        // Only channel messages (three bytes at most) can be bindings' messages. A longer one, a
        // system-exclusive message, would be copied to the heap to become a juce::MidiMessage, so
        // it is passed over here, where nothing may allocate.
        if (metadata.numBytes <= 0 || metadata.numBytes > 3)
            continue;
        const juce::MidiMessage message = metadata.getMessage();
        if (handler != nullptr)
        {
            if (message.isController()
                && handler->captureLearnMessage(MidiBinding::KindCC, message.getChannel() - 1, message.getControllerNumber(),
                                                message.getControllerValue()))
                continue;
            if (message.isProgramChange()
                && handler->captureLearnMessage(MidiBinding::KindPC, message.getChannel() - 1, message.getProgramChangeNumber(), 0))
                continue;
        }
        handleMidiMessage(message);
    }
}

const juce::AudioPlayHead::CurrentPositionInfo& AudioApplication::updatePlayHead()
{
    juce::AudioPlayHead* playHead = getPlayHead();
    if (playHead == nullptr)
        return positionInfo;
    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return positionInfo;

    juce::AudioPlayHead::CurrentPositionInfo info;
    if (const auto signature = position->getTimeSignature())
    {
        info.timeSigNumerator = signature->numerator;
        info.timeSigDenominator = signature->denominator;
    }
    if (const auto loop = position->getLoopPoints())
    {
        info.ppqLoopStart = loop->ppqStart;
        info.ppqLoopEnd = loop->ppqEnd;
    }
    if (const auto frameRate = position->getFrameRate())
        info.frameRate = *frameRate;
    if (const auto seconds = position->getTimeInSeconds())
        info.timeInSeconds = *seconds;
    if (const auto barStart = position->getPpqPositionOfLastBarStart())
        info.ppqPositionOfLastBarStart = *barStart;
    if (const auto ppq = position->getPpqPosition())
        info.ppqPosition = *ppq;
    if (const auto origin = position->getEditOriginTime())
        info.editOriginTime = *origin;
    if (const auto samples = position->getTimeInSamples())
        info.timeInSamples = *samples;
    info.isPlaying = position->getIsPlaying();
    info.isRecording = position->getIsRecording();
    info.isLooping = position->getIsLooping();

    // A host that reports no usable tempo (0, negative, not a number) keeps the last one, or
    // the default 120 when none came before: the tempo-synced units divide by it.
    const auto usable = [](double tempo) { return std::isfinite(tempo) && tempo > 0.0; };
    const auto bpm = position->getBpm();
    if (bpm.hasValue() && usable(*bpm))
        info.bpm = *bpm;
    else if (bpm.hasValue() && usable(positionInfo.bpm))
        info.bpm = positionInfo.bpm;

    positionInfo = info;
    return positionInfo;
}

void AudioApplication::prepareToSaveState(juce::MemoryBlock&) {}

void AudioApplication::timerCallback() { dispatchPendingJobs(); }

} // namespace Ostrum::juce_ext
