// The toolkit side of the plug-in base: host parameters and their texts, the audio entry, the
// host's program and state answers, the play head, undo through JUCE's parameters.
#include "tests/application/juce_ext/JuceApplicationTestSupport.h"
#include "tests/application/juce_ext/ParameterTextChecks.h"
#include "tests/dsp/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
using namespace juce_app_test;

juce::AudioProcessorParameter* parameter(JuceTestApplication& app, int index) { return app.getParameters()[index]; }

/** The host parameter's text of a real value (through its own normalisation). */
juce::String textOf(JuceTestApplication& app, int index, float real, int maximumLength = 1024)
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter(app, index));
    return ranged->getText(ranged->convertTo0to1(real), maximumLength);
}

TEST(HostParameters, KindsClassesAndAnswers)
{
    JuceTestApplication app;
    ASSERT_EQ(app.getParameters().size(), 9);
    for (int i : { 0, 1, 3, 4, 5, 6, 7, 8 })
        EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(parameter(app, i)), nullptr) << i;
    EXPECT_NE(dynamic_cast<juce::AudioParameterChoice*>(parameter(app, 2)), nullptr);
    EXPECT_NE(dynamic_cast<MetaParameter<juce::AudioParameterFloat>*>(parameter(app, 7)), nullptr);

    for (int i = 0; i < 9; ++i)
    {
        auto* p = parameter(app, i);
        EXPECT_EQ(p->isMetaParameter(), i == 7) << i;
        EXPECT_TRUE(p->isAutomatable());
        EXPECT_FALSE(p->isOrientationInverted());
        EXPECT_EQ(p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ(p->getParameterIndex(), i);
    }
    auto* macro = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter(app, 7));
    EXPECT_EQ(macro->getParameterID(), juce::String("Macro"));
    EXPECT_EQ(macro->getVersionHint(), 3);
    EXPECT_EQ(parameter(app, 0)->getName(100), juce::String("Level"));
    EXPECT_EQ(parameter(app, 8)->getName(100).length(), 80);

    // Float defaults take the program value in the real range; the choice starts on its item.
    EXPECT_FLOAT_EQ(dynamic_cast<juce::AudioParameterFloat*>(parameter(app, 0))->get(), 0.0f);
    EXPECT_FLOAT_EQ(dynamic_cast<juce::AudioParameterFloat*>(parameter(app, 1))->get(), 2.9f);
    EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice*>(parameter(app, 2))->getIndex(), 2);
    EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice*>(parameter(app, 2))->getCurrentChoiceName(), juce::String("C"));

    EXPECT_EQ(app.getNumPrograms(), 1);
    EXPECT_EQ(app.getCurrentProgram(), 0);
    for (int i : { 0, 1, 7, -1 })
        EXPECT_EQ(app.getProgramName(i), juce::String("Default"));
    EXPECT_TRUE(app.acceptsMidi());
    EXPECT_FALSE(app.producesMidi());
    EXPECT_FALSE(app.isMidiEffect());
    EXPECT_EQ(app.getTailLengthSeconds(), 0.0);
    EXPECT_EQ(app.getName(), juce::String("TestApp"));
    EXPECT_EQ(app.getBus(true, 0)->getName(), juce::String("Input"));
    EXPECT_EQ(app.getBus(false, 0)->getName(), juce::String("Output"));
    EXPECT_EQ(app.getTotalNumOutputChannels(), 2);
}

TEST(HostParameters, ChoiceDefaultItems)
{
    struct Case
    {
        float v;
        int item;
    };
    for (const Case& c : { Case{ 1.0f, 3 }, Case{ 0.5f, 2 }, Case{ 0.24f, 0 }, Case{ 0.0f, 0 }, Case{ 0.75f, 3 } })
        EXPECT_EQ(choiceDefaultItem(4, c.v), c.item) << c.v;
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(choiceItemValue(i, 5), 0.2f * i + 0.1f);
}

TEST(HostParameters, TextTable)
{
    JuceTestApplication app;
    struct Case
    {
        int index;
        float real;
        int limit;
        const char* text;
    };
    const Case cases[] = {
        { 0, -12.34f, 1024, "-12.3 dB" }, { 0, -12.34f, 5, "-1dB" }, // 5 - 2 - 1 characters of the number, then the unit
        { 0, -12.34f, 2, "dB" },                                     // no room for the number at all
        { 1, 2.9f, 1024, "2 dB" },                                   // no decimals: truncated
        { 1, 2.99999f, 1024, "3 dB" },                               // ... but not by a rounding error
        { 3, 0.49f, 1024, "Off" },        { 3, 0.5f, 1024, "On" },    { 4, 0.2f, 1024, "Pre" },         { 4, 0.9f, 1024, "Post" },
        { 5, -6.0f, 1024, "-6.0 dB" },    { 5, -92.0f, 1024, "OFF" }, { 5, -91.97f, 1024, "-92.0 dB" }, { 6, 0.0f, 1024, "1/32 T" },
        { 6, 10.0f, 1024, "1/4" },        { 6, 20.0f, 1024, "2 D" },  { 7, 0.25f, 1024, "0.25 " }, // no unit text: the text ends in a blank
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(app, c.index, c.real, c.limit), juce::String(c.text)) << c.index << " " << c.real;
    EXPECT_EQ(parameter(app, 2)->getText(1.0f, 100), juce::String("D"));
    EXPECT_EQ(defaultValueText(ParameterInfo(-10.0f, 10.0f, linearCurve, str("dB"), 0), -2.99999f, 0), juce::String("-3 dB"));
    EXPECT_EQ(defaultValueText(ParameterInfo(-10.0f, 10.0f, linearCurve, str("dB"), 0), -2.9f, 0), juce::String("-2 dB"));

    // The tempo division nearest to the value, halves to the even index.
    EXPECT_EQ(ValueTexts::tempoDivision(10.5f, 0), juce::String("1/4"));
    EXPECT_EQ(ValueTexts::tempoDivision(11.5f, 0), juce::String("1/2 T"));
    EXPECT_EQ(ValueTexts::tempoDivision(9.4f, 0), juce::String("1/4 T"));
    EXPECT_EQ(getDelayTempoDivisionNames().getCount(), 21);
}

// Typed text is read as the inverse of the value text: numbers with or without their unit,
// labels in any letter case; a number beyond the range names its nearer end. A text that names
// no value leaves the parameter where it was (a workstation's text entry keeps the old value).
TEST(HostParameters, TypedTextTable)
{
    JuceTestApplication app;
    struct Case
    {
        int index;
        const char* text;
        std::optional<float> real; // none: refused
    };
    const Case cases[] = {
        { 0, "-12.3 dB", -12.3f },
        { 0, " -12.3dB ", -12.3f },
        { 0, "5 DB", 5.0f },
        { 0, "7", 7.0f },
        { 0, "100 dB", 24.0f },
        { 0, "banana", {} },
        { 0, "", {} },
        { 0, "dB", {} },
        { 0, "1,5 dB", {} },
        { 0, "12 dB!", {} },
        { 1, "3 dB", 3.0f },
        { 2, "c", 2.0f },
        { 2, " D ", 3.0f },
        { 2, "E", {} },
        { 3, "on", 1.0f },
        { 3, "OFF", 0.0f },
        { 3, "yes", {} },
        { 3, "1", {} },
        { 4, "post", 1.0f },
        { 4, "PRE", 0.0f },
        { 5, "off", -92.0f },
        { 5, "-6 dB", -6.0f },
        { 5, "-6.0", -6.0f },
        { 5, "+3 dB", 0.0f },
        { 5, "-100 dB", -92.0f },
        { 6, "1/4 d", 11.0f },
        { 6, "1/4", 10.0f },
        { 6, "2 D", 20.0f },
        { 6, "1/64", {} },
        { 7, "0.25", 0.25f },
        { 7, "0.25 ", 0.25f },
        { 7, "quarter", {} },
    };
    for (const Case& c : cases)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter(app, c.index));
        ranged->setValue(ranged->convertTo0to1(ranged->getNormalisableRange().start));
        const float before = ranged->getValue();
        const float read = ranged->getValueForText(c.text);
        if (c.real)
            EXPECT_NEAR(read, ranged->convertTo0to1(*c.real), 1e-6f) << c.index << " '" << c.text << "'";
        else
            EXPECT_NEAR(read, before, 1e-6f) << c.index << " '" << c.text << "' is not refused";
    }
}

// value -> text -> value returns the value for every step a parameter's text can show.
TEST(HostParameters, TextsReadBackToTheirValues)
{
    JuceTestApplication app;
    parameter_text_checks::expectTextsReadBack(app);
}

TEST(HostParameters, ValuesTextsStayInTheCLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no decimal-comma locale";
    JuceTestApplication app;
    EXPECT_EQ(textOf(app, 0, -12.34f), juce::String("-12.3 dB"));
    EXPECT_EQ(textOf(app, 5, -6.0f), juce::String("-6.0 dB"));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(HostParameters, ChangesReachTheProductAndTheProgram)
{
    JuceTestApplication app;
    app.applied.clear();
    parameter(app, 0)->setValueNotifyingHost(0.75f);
    ASSERT_EQ(app.applied.size(), 1u);
    EXPECT_EQ(app.applied[0].first, 0);
    EXPECT_FLOAT_EQ(app.applied[0].second, 0.75f);
    EXPECT_FLOAT_EQ(app.getActiveProgram()->getParameter(0).value, 0.75f);
    EXPECT_TRUE(app.getActiveProgram()->modified);
}

TEST(AudioEntry, SurplusChannelsClearedAndDenormalsFlushedInside)
{
    JuceTestApplication app;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    ASSERT_TRUE(app.setBusesLayout(layout));
    app.prepareToPlay(48000.0, 64);

    juce::AudioBuffer<float> buffer(2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample(ch, i, 0.5f);
    juce::MidiBuffer midi;

    const unsigned int before = _mm_getcsr();
    _mm_setcsr(before & ~0x8040u);
    app.processBlock(buffer, midi);
    const unsigned int after = _mm_getcsr();
    _mm_setcsr(before);

    EXPECT_EQ(app.blocks, 1);
    EXPECT_EQ(app.surplusPeak, 0.0f);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 10), 0.5f);
    EXPECT_TRUE(app.flushToZeroInside);
    EXPECT_TRUE(app.denormalsAreZeroInside);
    EXPECT_EQ(after & 0x8040u, 0u);
}

TEST(AudioEntry, MidiInTheBlockReachesTheBindings)
{
    JuceTestApplication app;
    const std::string folder = freshFolder("juce-midi");
    app.setMidiLearnHandler(std::make_unique<MidiLearnHandler>(juceDefaultProgram(), str(folder + "/b.rvmb"), str("MIDI Bindings")));
    ASSERT_TRUE(app.getMidiLearnHandler()->fromJson(json(R"({ "CC" : [ { "11" : "Status", "Min" : 0, "Max" : 1 } ] })"), false).ok);
    app.prepareToPlay(48000.0, 32);
    juce::AudioBuffer<float> buffer(2, 32);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(5, 11, 127), 3);
    app.processBlock(buffer, midi);
    EXPECT_FLOAT_EQ(parameter(app, 3)->getValue(), 1.0f);

    // While learn is armed the message goes to learn instead.
    app.armMidiLearn(0, 0, 0.0f, 1.0f, Variant(), false);
    midi.clear();
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 11, 0), 0);
    app.processBlock(buffer, midi);
    EXPECT_FLOAT_EQ(parameter(app, 3)->getValue(), 1.0f);
    EXPECT_TRUE(app.getMidiLearnHandler()->hasCapturedLearnMessage());
    app.dispatchPendingJobs();
    EXPECT_FALSE(app.getMidiLearnHandler()->isLearning());
}

TEST(UndoThroughHostParameters, KnobGestureIsOneAction)
{
    JuceTestApplication app;
    auto* p = parameter(app, 1);
    p->setValueNotifyingHost(0.2f);
    p->beginChangeGesture();
    p->setValueNotifyingHost(0.4f);
    p->setValueNotifyingHost(0.7f);
    p->endChangeGesture();
    auto& undo = app.getUndoHandler();
    ASSERT_EQ(undo.getActionCount(), 1);
    EXPECT_NEAR(undo.getAction(0).oldValue.getDouble(), 0.2, 1e-6);
    EXPECT_NEAR(undo.getAction(0).newValue.getDouble(), 0.7, 1e-6);

    app.applied.clear();
    EXPECT_TRUE(undo.undo());
    EXPECT_NEAR(p->getValue(), 0.2f, 1e-6f);
    ASSERT_EQ(app.applied.size(), 1u);
    EXPECT_NEAR(app.getActiveProgram()->getParameter(1).value, 0.2f, 1e-6f);
}

class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!reports)
            return {};
        PositionInfo info;
        if (bpm)
            info.setBpm(*bpm);
        info.setIsPlaying(true);
        return info;
    }
    bool reports = true;
    std::optional<double> bpm;
};

TEST(PlayHead, TempoTable)
{
    JuceTestApplication app;
    EXPECT_EQ(app.getPositionInfo().bpm, 0.0);
    EXPECT_EQ(app.getPositionInfo().timeSigNumerator, 0);
    EXPECT_EQ(app.updatePlayHead().bpm, 0.0); // no play head yet

    FixedPlayHead head;
    app.setPlayHead(&head);
    // A host whose first tempo is unusable gives the default, never 0.
    head.bpm = 0.0;
    EXPECT_EQ(app.updatePlayHead().bpm, 120.0);
    head.bpm = 133.0;
    EXPECT_EQ(app.updatePlayHead().bpm, 133.0);
    EXPECT_EQ(app.getPositionInfo().timeSigNumerator, 4);
    EXPECT_TRUE(app.getPositionInfo().isPlaying);
    for (double bad : { 0.0, -10.0, std::numeric_limits<double>::quiet_NaN() })
    {
        head.bpm = bad;
        EXPECT_EQ(app.updatePlayHead().bpm, 133.0) << bad;
    }
    head.bpm.reset();
    EXPECT_EQ(app.updatePlayHead().bpm, 120.0);
    head.reports = false;
    head.bpm = 90.0;
    EXPECT_EQ(app.updatePlayHead().bpm, 120.0);
    app.setPlayHead(nullptr);
}

// After prepareToPlay a block allocates nothing: not for the MIDI it matches (a bound parameter,
// a global action, a tap, a program-change toggle), not for the messages it ignores (a note, a
// long system-exclusive message), not for a message that MIDI learn takes, nor for reading the
// play head.
TEST(AudioEntry, BlocksAllocateNothingAfterPrepareToPlay)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in this build";

    JuceTestApplication app;
    app.recordCalls = false;
    const std::string folder = freshFolder("juce-allocation");
    app.setMidiLearnHandler(std::make_unique<MidiLearnHandler>(juceDefaultProgram(), str(folder + "/b.rvmb"), str("MIDI Bindings")));
    ASSERT_TRUE(app.getMidiLearnHandler()
                    ->fromJson(json(R"({ "CC" : [ { "11" : "Status", "Min" : 0, "Max" : 1 },
                                                 { "64" : "Preset - Next", "Min" : 0, "Max" : 1 },
                                                 { "20" : "Level", "Min" : 100, "Max" : 900, "Tap" : true } ],
                                        "PC" : [ { "3" : "Status", "Min" : 0, "Max" : 1 } ] })"),
                               false)
                    .ok);
    FixedPlayHead head;
    head.bpm = 98.0;
    app.setPlayHead(&head);
    app.prepareToPlay(48000.0, 256);

    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 11, 127), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(2, 64, 127), 10);
    midi.addEvent(juce::MidiMessage::controllerEvent(3, 20, 1), 20);
    midi.addEvent(juce::MidiMessage::programChange(16, 3), 30);
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 40);
    std::vector<juce::uint8> sysex(100, 0x11);
    midi.addEvent(juce::MidiMessage::createSysExMessage(sysex.data(), static_cast<int>(sysex.size())), 50);
    juce::MidiBuffer learnMidi;
    learnMidi.addEvent(juce::MidiMessage::controllerEvent(1, 12, 64), 0);

    long allocations = 0;
    int jobs = 0;
    for (int round = 0; round < 4; ++round)
    {
        buffer.clear();
        buffer.setSample(0, 5, 0.25f);
        {
            const AllocationCounter::Scope scope;
            app.processBlock(buffer, midi);
            app.updatePlayHead();
            allocations += scope.count();
        }
        jobs += app.dispatchPendingJobs();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(jobs, 8); // the global action and the tap of every block
    EXPECT_EQ(app.blocks, 4);
    EXPECT_EQ(app.getDroppedJobCount(), 0u);
    EXPECT_EQ(app.getPositionInfo().bpm, 98.0);

    app.armMidiLearn(0, 1, 0.0f, 1.0f, Variant(), false);
    {
        const AllocationCounter::Scope scope;
        app.processBlock(buffer, learnMidi);
        EXPECT_EQ(scope.count(), 0);
    }
    EXPECT_TRUE(app.getMidiLearnHandler()->hasCapturedLearnMessage());
    app.dispatchPendingJobs();
    app.setPlayHead(nullptr);
}

TEST(HostState, ChunkThroughJuceAndIntoAFreshInstance)
{
    JuceTestApplication app;
    parameter(app, 0)->setValueNotifyingHost(0.9f);
    app.putSessionMetadata(str("GUITheme"), Variant::fromString(str("Light")));
    juce::MemoryBlock block;
    app.getStateInformation(block);
    ASSERT_GE(block.getSize(), 2u);
    const char* bytes = static_cast<const char*>(block.getData());
    EXPECT_EQ(bytes[block.getSize() - 1], 0);
    EXPECT_EQ(bytes[block.getSize() - 2], '}');

    JuceTestApplication fresh;
    fresh.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_NEAR(parameter(fresh, 0)->getValue(), 0.9f, 1e-6f);
    EXPECT_EQ(text(fresh.getSessionMetadata(str("GUITheme")).getString()), "Light");

    // A chunk without its NUL changes nothing.
    fresh.setStateInformation(block.getData(), static_cast<int>(block.getSize()) - 1);
    fresh.setStateInformation(nullptr, 0);
    EXPECT_NEAR(parameter(fresh, 0)->getValue(), 0.9f, 1e-6f);
}

TEST(Events, UnsupportedEventsAreRefusedByName)
{
    JuceTestApplication app;
    const Ostrum::Event event("TrainingFinished");
    const Result r = app.handleEvent(event);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(text(r.message), "Unsupported eventTrainingFinished");
}

} // namespace
