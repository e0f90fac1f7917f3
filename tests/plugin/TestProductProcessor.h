#pragma once

// A stand-in product built on the plug-in base, so that the base runs inside real plug-in
// wrappers (VST3, LV2, Standalone) and inside rigvale-host before the rig processor exists.
//
// Its host parameters (one of each kind the base offers):
//   0 "Input Gain"     -24..24 dB (decibel text)       4 "Clip Mode"      Soft, Hard, Fold, Clean
//   1 "Drive"          1..10, one decimal              5 "Delay Division" tempo divisions
//   2 "Tone"           0..100 %, slow-start curve      6 "Output Level"   -24..24 dB (meta)
//   3 "Effect Status"  on/off
// and its program metadata "TempoBpm", "Routing" and "MIDI Bindings". Its sound is a gain, a
// clipper with drive, a one-pole tone filter and an output gain, the same on every channel;
// parameter values reach it through atomics, taken at the start of each block.

#include "framework/application/juce_ext/AudioApplication.h"

#include <atomic>

class RigvaleTestProductProcessor : public Ostrum::juce_ext::AudioApplication
{
public:
    enum ParameterIndex
    {
        InputGain = 0,
        Drive,
        Tone,
        EffectStatus,
        ClipMode,
        DelayDivision,
        OutputLevel,
        ParameterCount
    };

    RigvaleTestProductProcessor();
    ~RigvaleTestProductProcessor() override;

    /** The product's folders: below the Documents folder, "Korvane/Rigvale Test Product/" and then
        "User Presets", "Banks" (legacy bank files) and "GlobalMidiBindings.rvmb". */
    static Ostrum::String getProductFolderPath();

    // ---- the hooks the product implements ------------------------------------------------------

    Ostrum::ProgrammableComponent* getMainComponent() override;
    void applyHostParameter(int index, float value) override;
    Ostrum::Result checkProgramMetadata(const Ostrum::String& key, const Ostrum::Variant& value) override;
    void programMetadataChanged(const Ostrum::String& key, const Ostrum::Variant& value) override;
    void sessionMetadataChanged(const Ostrum::String& key, const Ostrum::Variant& value) override;
    void resetUnits() override;
    void sampleRateChanged(float sampleRate) override;
    void blockSizeChanged(int maximumBlockSize) override;
    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void performGlobalAction(const Ostrum::MidiBinding& binding) override;
    void globalActionJob(int32_t target, const Ostrum::Variant& data) override;
    Ostrum::Result migrateProgram(Ostrum::Program& program) override;
    Ostrum::Result migrateBank(Ostrum::ProgramBank& bank) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    // ---- read by tests and the editor ---------------------------------------------------------------

    double getTempo() const noexcept { return tempo.load(); }
    bool isTunerShown() const noexcept { return tunerShown.load(); }

private:
    class MainComponent;

    std::unique_ptr<MainComponent> main;
    std::atomic<double> tempo{ 120.0 };
    std::atomic<bool> tunerShown{ false };
    double sampleRate = 44100.0;
    float toneState[8] = {};
};
