#pragma once

// What the editor window, its footer and the input level listener read and change of the rig
// processor besides its parameters and metadata: the state the views keep from one opening of the
// window to the next, the levels the audio thread publishes, the tuner unit's two switches, the
// capture preview and the trace slots. The processor implements it; the GUI tests put a stand-in
// in its place. Every operation runs on the message thread and none of them waits for the audio
// thread: the levels and flags are atomics the audio thread writes.

#include "framework/application/juce_ext/AudioApplication.h"
#include "framework/core/String.h"

#include <array>

class RigvaleProfilerAudioProcessorEditor;

/** The 17 values through which the editor and its views come back the way they were left:
    each view reads its slots when it is built and writes them when it goes. */
struct EditorStateValues
{
    static constexpr int slotCount = 17;

    // The slots the main editor itself reads or writes.
    static constexpr int currentView = 0;
    static constexpr int packListSelection = 2;
    static constexpr int presetBrowserOpen = 4;
    static constexpr int midiSettingsTab = 9;
    static constexpr int captureWizardOpen = 10;
    static constexpr int traceBrowserOpen = 12;
    static constexpr int traceBrowserTab = 13;

    /** Every slot at its value for a new plug-in instance (view 1, everything closed). */
    EditorStateValues();

    std::array<juce::var, slotCount> slots;
};

/** Assigns the value to the slot at index; an index outside 0..16 changes nothing. */
void setEditorStateValue(EditorStateValues& values, int index, const juce::var& value);

class RigEditorHost
{
public:
    virtual ~RigEditorHost() = default;

    virtual Ostrum::juce_ext::AudioApplication& getApplication() = 0;
    virtual EditorStateValues& getEditorStateValues() = 0;

    /** The editor open on the processor (registered by the editor itself), or null. */
    RigvaleProfilerAudioProcessorEditor* getOpenEditor() const noexcept { return openEditor; }
    void setOpenEditor(RigvaleProfilerAudioProcessorEditor* editor) noexcept { openEditor = editor; }

    // ---- levels the audio thread publishes ----------------------------------------------------------

    /** The meters after the last block: input after the input gain, output; channel 0 or 1. */
    virtual float getInputLevel(int channel) const = 0;
    virtual float getOutputLevel(int channel) const = 0;

    /** The largest input sample since the last clear, before the input gain. */
    virtual float getInputPeakHold() const = 0;
    virtual void clearInputPeakHold() = 0;

    // ---- the tuner unit: 0 "Status", 1 "Mute" (normalised) --------------------------------------------

    static constexpr int tunerStatus = 0;
    static constexpr int tunerMute = 1;
    virtual float getTunerParameter(int index) const = 0;
    virtual void setTunerParameter(int index, float value) = 0;

    // ---- capture preview and traces ---------------------------------------------------------------------

    /** While set the blocks play the captured trace's preview instead of the rig. */
    virtual bool isCapturePreviewOn() const = 0;
    virtual void clearCapturePreview() = 0;

    /** Loads the named user trace into the amplifier slot (4) or a capture stomp slot (1-3). */
    virtual void loadTraceIntoSlot(const Ostrum::String& bank, const Ostrum::String& trace, int slot) = 0;

    /** The "TraceUuid" of the trace in the amplifier slot (empty when it has none). */
    virtual Ostrum::String getAmpTraceUuid() const = 0;

    /** True when the pack is not among the installed packs, or its bank can never be loaded
        (unavailable, damaged, made for a newer product): the preset browser then opens to say so. */
    virtual bool isPackUnusable(const Ostrum::String& packName) const = 0;

    /** The user's "Don't ask again" for the prompt before an amplifier trace replaces a pack
        preset: read, and set (stored in the settings file). */
    virtual bool isAmpTraceAlertBypassed() const = 0;
    virtual void bypassAmpTraceAlert() = 0;

    // ---- the view the tuner toggle returns to ---------------------------------------------------------

    /** With an editor open: remembers its current view unless it is the tuner, and answers true;
        without one it changes nothing and answers false. */
    virtual bool syncEditorPageIndex() = 0;
    virtual int getEditorPageIndex() const = 0;

    /** The mode of the trace slots' loading: 4 the amplifier, 1 to 3 the capture stomps. */
    static constexpr int ampTraceSlot = 4;

private:
    RigvaleProfilerAudioProcessorEditor* openEditor = nullptr;
};
