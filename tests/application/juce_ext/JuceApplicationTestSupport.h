#pragma once

// A JUCE processor over the plug-in base for the toolkit-side tests: host parameters of every
// kind, and a block function that records what it saw.

#include "framework/application/juce_ext/AudioApplication.h"

#include "tests/application/ApplicationTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <xmmintrin.h>

namespace juce_app_test
{
using namespace app_test;
using namespace Ostrum::juce_ext;

/** Host parameters:
    0 "Level"    -24..24, 1 decimal, "dB"               (float, default text)
    1 "Count"    0..10, 0 decimals, "dB"                (float, default text)
    2 "Mode"     labels A, B, C, D                      (choice)
    3 "Status"   on/off                                 (float with function)
    4 "Position" pre/post                               (float with function)
    5 "Volume"   -92..0 dB                              (float with function)
    6 "Division" 0..20 tempo divisions                  (float with function)
    7 "Macro"    meta, host kind 0, version hint 3
    8 "Long"     a display name of 80 characters */
inline Program juceDefaultProgram()
{
    Program p(str("Default"), 9, str("TestApp"));
    auto add = [&p](int index, const char* name, float value, ParameterInfo info, const std::string& display = "", bool meta = false,
                    int version = 1) { p.insertParameter(index, str(name), value, info, str(display), meta, version); };
    add(0, "Level", 0.5f, ParameterInfo(-24.0f, 24.0f, linearCurve, str("dB"), 1));
    add(1, "Count", 0.29f, ParameterInfo(0.0f, 10.0f, linearCurve, str("dB"), 0));
    ParameterInfo mode;
    mode.hostKind = 2;
    for (const char* label : { "A", "B", "C", "D" })
        mode.labels.add(str(label));
    add(2, "Mode", 0.5f, mode);
    add(3, "Status", 0.0f, ParameterInfo(0.0f, 1.0f, adaptValueToText(ValueTexts::onOff)));
    add(4, "Position", 1.0f, ParameterInfo(0.0f, 1.0f, adaptValueToText(ValueTexts::prePost)));
    add(5, "Volume", 1.0f, ParameterInfo(-92.0f, 0.0f, adaptValueToText(ValueTexts::decibels)));
    add(6, "Division", 0.5f, ParameterInfo(0.0f, 20.0f, adaptValueToText(ValueTexts::tempoDivision)));
    ParameterInfo macro(0.0f, 1.0f, linearCurve, String(), 2);
    macro.hostKind = 0;
    add(7, "Macro", 0.25f, macro, "", true, 3);
    add(8, "Long", 0.5f, ParameterInfo(), std::string(80, 'x'));
    p.addMetadata(str("TempoBpm"), Variant::fromDouble(120.0));
    p.addMetadata(str("MIDI Bindings"), Variant());
    return p;
}

class JuceTestApplication : public AudioApplication
{
public:
    JuceTestApplication() : AudioApplication(testDescriptor())
    {
        const Program defaults = juceDefaultProgram();
        createHostParameters(defaults);
        loadProgramFiles(String(), str("rvup"), str("User Presets 1"), defaults);
    }

    ProgrammableComponent* getMainComponent() override { return nullptr; }

    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const unsigned int csr = _mm_getcsr();
        flushToZeroInside = (csr & 0x8000u) != 0;
        denormalsAreZeroInside = (csr & 0x0040u) != 0;
        surplusPeak = buffer.getNumChannels() > 1 ? buffer.getMagnitude(1, 0, buffer.getNumSamples()) : -1.0f;
        processMidiMessages(midi);
        ++blocks;
    }

    void applyHostParameter(int index, float value) override
    {
        if (recordCalls)
            applied.emplace_back(index, value);
    }

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    bool flushToZeroInside = false;
    bool denormalsAreZeroInside = false;
    float surplusPeak = -1.0f;
    int blocks = 0;
    /** Off where the blocks must not allocate (recording a call does). */
    bool recordCalls = true;
    std::vector<std::pair<int, float>> applied;
};

} // namespace juce_app_test
