#pragma once

#include "framework/application/AudioApplicationCore.h"
#include "framework/application/juce_ext/HostParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Ostrum::juce_ext
{

/** The framework's plug-in processor base: what the host talks to. It is a juce::AudioProcessor
    whose host parameters are made from the product's parameter records (createHostParameters),
    whose audio entry switches denormals off and clears surplus outputs around the product's block
    function, and whose state chunk is the current program's JSON (AudioApplicationCore). The host
    sees one host program, "Default"; the framework's programs and banks are not host programs.

    The product derives from it, builds its units, and in its constructor calls
    createHostParameters with its main component's "Default" program, loads its banks and seeds
    its session metadata.

    A timer on the message thread (started when a message manager exists) finishes MIDI learn and
    runs the jobs that MIDI posts from the audio thread. */
class AudioApplication : public juce::AudioProcessor,
                         public juce::AudioProcessorParameter::Listener,
                         public AudioApplicationCore,
                         private juce::Timer
{
public:
    /** One stereo input bus "Input" and one stereo output bus "Output"; no bank, no host parameter
        yet; nothing is read from disk. */
    explicit AudioApplication(const AudioApplicationDescriptor* applicationDescriptor);
    ~AudioApplication() override;

    // ---- what the host asks ---------------------------------------------------------------------

    /** The descriptor's display name. */
    const juce::String getName() const override;

    /** sampleRateChanged, then blockSizeChanged. */
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;

    /** releaseUnits. */
    void releaseResources() override;

    /** Flush-to-zero and denormals-are-zero for the whole call, the output channels above the
        input channels cleared, then processAudio. The control word is restored on the way out,
        also when processAudio throws. */
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** prepareToSaveState, then the state chunk (the current program's JSON plus "Session
        Metadata", and one NUL byte) appended to destination. */
    void getStateInformation(juce::MemoryBlock& destination) override;

    /** restoreState; a refused chunk changes nothing. */
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    // ---- host parameters ------------------------------------------------------------------------

    /** Makes one host parameter per record of the component, in index order (host parameter i is
        declared parameter i): a float parameter for host kind 0 or 1, a choice over the labels for
        2 and above, the meta class when the record says so; the application listens to each. */
    virtual void createHostParameters(const ParametricComponent& component);

    int getHostParameterCount() const override;
    float getHostParameterValue(int index) const override;
    void setHostParameterValue(int index, float value) override;
    void setHostParameterValueNotifyingHost(int index, float value) override;

    /** The host parameter at index, or null. */
    juce::AudioProcessorParameter* getHostParameter(int index) const;

    /** The record's value written into the current program and handed to applyHostParameter on
        the calling thread (see AudioApplicationCore::hostParameterChanged). */
    void parameterValueChanged(int parameterIndex, float newValue) override;

    /** A gesture's start and end become one undoable action. */
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    // ---- MIDI and the play head ------------------------------------------------------------------

    /** One MIDI message against the bindings (control and program changes; other messages are
        ignored). MIDI learn is not looked at here. */
    virtual void handleMidiMessage(const juce::MidiMessage& message);

    /** For the product's processAudio: every channel message of the block goes to MIDI learn
        while it is armed, otherwise to handleMidiMessage. Longer messages (system exclusive) are
        passed over: no binding matches them, and copying one would allocate. */
    void processMidiMessages(const juce::MidiBuffer& midi);

    /** When the processor has a play head that reports a position, positionInfo takes it (members
        the host leaves out take JUCE's defaults: tempo 120, 4/4); a tempo of 0 or below, or not a
        number, is ignored and the last tempo kept (120 when there was none). Returns
        positionInfo. */
    virtual const juce::AudioPlayHead::CurrentPositionInfo& updatePlayHead();

    /** The last position read; every member is zero until the first updatePlayHead. */
    const juce::AudioPlayHead::CurrentPositionInfo& getPositionInfo() const noexcept { return positionInfo; }

    // ---- hooks -------------------------------------------------------------------------------------

    /** The product's block function. */
    virtual void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;

    /** Runs first in getStateInformation. */
    virtual void prepareToSaveState(juce::MemoryBlock& destination);

    /** How often the message-thread timer runs the queued jobs, in milliseconds. */
    static constexpr int jobTimerIntervalMs = 15;

    /** Stops the job timer. A product calls it first in its destructor: the base's destructor
        runs after the product's members are gone, and a tick in between (a plug-in's own message
        thread keeps ticking while the host destroys it from another thread) would run jobs on
        them. */
    void stopJobs() { stopTimer(); }

private:
    void timerCallback() override;

    juce::AudioPlayHead::CurrentPositionInfo positionInfo;
};

} // namespace Ostrum::juce_ext
