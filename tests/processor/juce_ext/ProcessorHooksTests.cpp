// The processor's program and session hooks as the application base calls them: routing under a
// session lock, the input level, program migration, tap tempo standing alone, the tuner toggle
// of a MIDI action, the section locks across program changes, programs whose pack is missing,
// the session's pack preset, trace records from outside, and every factory preset loaded while
// audio runs.
#include "Source/neural_mimeon/training/TraceProgram.h"
#include "Source/processor/HostParameterTable.h"
#include "Source/processor/PackPresets.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/TraceSlotRecord.h"
#include "Source/processor/TraceSlots.h"
#include "Source/processor/juce_ext/EditorViews.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include "Source/content/RigvaleProfilesManager.h"
#include "framework/core/Base64.h"
#include "framework/core/JSON.h"
#include "tests/application/TemporaryRoots.h"
#include "tests/dsp/AllocationCounter.h"
#include "tests/processor/juce_ext/FactoryPack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace Ostrum;
namespace hp = RigvaleHostParameters;

namespace
{
// A null String gives an empty std::string, so a value that was never set compares equal to "" in
// the expectations.
std::string s(const String& text) { return text.isNull() ? std::string() : std::string(text.toUTF8()); }
String str(const std::string& text) { return String::fromUTF8(text.c_str()); }
const RigvaleProcessorKeys& keys() { return RigvaleProcessorKeys::get(); }

// The initialiser does the work: it installs the pack before any test of this file starts, and
// corePack() depends on that.
const bool corePackInstalled = rig_test::installFactoryPack();

// JUCE's GUI side is initialised before each test body and shut down after it, so every processor
// and editor must be a local of the test and be gone by its end.
class ProcessorHooksTest : public ::testing::Test
{
protected:
    const juce::ScopedJuceInitialiser_GUI toolkit;
};

/** An editor with views, which the processor finds as its active editor. */
class ViewsEditor : public juce::AudioProcessorEditor, public RigvaleEditorViews
{
public:
    explicit ViewsEditor(juce::AudioProcessor& p) : AudioProcessorEditor(p) {}
    int getCurrentView() const override { return view; }
    void setCurrentView(int v) override { view = v; }
    // A plain number that the tests set and read directly, in place of real pages.
    int view = 0;
};

// Overriding createEditor() makes createEditorIfNeeded() hand out a ViewsEditor, so the processor
// meets an editor that also offers the views interface.
class ProcessorWithViews : public RigvaleProfilerAudioProcessor
{
public:
    juce::AudioProcessorEditor* createEditor() override { return new ViewsEditor(*this); }
};

// Sets the target and the scope and leaves the other fields as MidiBinding makes them, which is
// enough for an action that takes no value.
MidiBinding actionBinding(int32_t action)
{
    MidiBinding binding;
    binding.target = action;
    binding.scope = MidiBinding::ScopeGlobal;
    return binding;
}

// The index goes to getPackBank() without a check, so the core pack has to be installed by then.
// The reference points into the manager's own bank, which is why tests can hold programs from it
// without copying.
const ProgramBank& corePack()
{
    RigvaleProfilesManager& packs = RigvaleProfilesManager::getInstance();
    return packs.getPackBank(packs.findPackIndex(keys().coreBankName));
}
} // namespace

TEST_F(ProcessorHooksTest, RoutingFollowsTheProgramUnlessTheSessionLocksIt)
{
    RigvaleProfilerAudioProcessor processor;
    const auto& k = keys();
    struct Case
    {
        // With LockedRoutingNone the program's routing decides; with the name of a routing here,
        // that one wins over the program's.
        const char* locked;
        const char* routing;
        int mode;
        ChannelMode rigMode; // a routing the rig does not know leaves its layout as it was
    };
    // The order of the rows matters. The fifth row leaves the rig at MonoToStereo, and the two
    // unknown names after it ("mono" in lower case, "Quad") fall back to path mode 0 while the rig
    // keeps that layout, which differs from the Mono layout that mode 0 otherwise goes with.
    const Case cases[] = {
        { "LockedRoutingNone", "Stereo", 2, ChannelMode::Stereo },
        { "LockedRoutingNone", "Mono", 0, ChannelMode::Mono },
        { "LockedRoutingNone", "Mono/Stereo", 1, ChannelMode::MonoToStereo },
        { "Stereo", "Mono", 2, ChannelMode::Stereo },
        { "Mono/Stereo", "Stereo", 1, ChannelMode::MonoToStereo },
        { "LockedRoutingNone", "mono", 0, ChannelMode::MonoToStereo },
        { "LockedRoutingNone", "Quad", 0, ChannelMode::MonoToStereo },
    };
    for (const Case& c : cases)
    {
        // No row expects -1, so a row passes only if its calls stored a mode. Without this, "Quad"
        // could pass on the 0 left behind by "mono".
        processor.getSignalPath().routingMode.store(-1);
        // The lock is set first, so that the program's routing is judged under this row's lock and
        // not under the one before.
        ASSERT_TRUE(processor.setSessionMetadata(k.lockedRouting, Variant::fromUTF8(c.locked)).ok);
        ASSERT_TRUE(processor.setProgramMetadata(k.routing, Variant::fromUTF8(c.routing)).ok);
        EXPECT_EQ(processor.getSignalPath().routingMode.load(), c.mode) << c.locked << " " << c.routing;
        EXPECT_EQ(processor.getRig().getChannelMode(), c.rigMode) << c.locked << " " << c.routing;
    }
    // An empty routing changes nothing.
    processor.setProgramMetadata(k.routing, Variant::fromUTF8(""));
    // The mode was not put back to -1 here: 0 and MonoToStereo are what the "Quad" row left, and
    // they must still stand.
    EXPECT_EQ(processor.getSignalPath().routingMode.load(), 0);
    EXPECT_EQ(processor.getRig().getChannelMode(), ChannelMode::MonoToStereo);
}

TEST_F(ProcessorHooksTest, ProgramKeysReachTheRigUnderItsOwnKeys)
{
    RigvaleProfilerAudioProcessor processor;
    RigvaleMimeon& rig = processor.getRig();
    const auto& k = keys();
    auto rigText = [&rig](const char* key) { return s(rig.getMetadata(str(key)).getString()); };

    // A stored capture with a model, a tonestack and a compensation response.
    Program trace = Ostrum::makeDefaultTraceProgram();
    trace.setMetadataValue(str("TraceType"), Variant::fromUTF8("Stomp + Amp + Cab"));
    // The stored program holds the model as base64, while the rig is to receive the decoded text,
    // as the sixth row expects.
    trace.setMetadataValue(str("TraceData"), Variant::fromString(encodeBase64String(str("{ \"version\" : \"0.5.0\" }"))));
    trace.setMetadataValue(str("TonestackModel"), Variant::fromUTF8("TonestackModelVoxAC30"));
    trace.setMetadataValue(str("CompensationSpectrum"), Variant::fromUTF8("AACAPw=="));
    // The whole trace program becomes one text, the form in which a single metadata key holds a
    // slot's capture. The same record serves the amplifier and the stomp rows.
    const String record = RigvaleTraceSlotRecord::encode(trace);

    struct Case
    {
        // A reference, so it has to name a String that outlives the table. The keys in k do; a
        // temporary from str() is for the value beside it, which is held by copy.
        const String& key;
        String value;
        const char* rigKey;
        const char* rigValue;
    };
    // The arrays count from 0 and the rig's keys from 1, so stompTraces[2] arrives as
    // NeuralMimeonStomp3. An unknown cabinet mode such as "Elsewhere" becomes Internal. The last
    // two rows rely on the one before them: an empty record must clear the model that was just
    // loaded and put the tonestack back to JCM800.
    const Case cases[] = {
        { k.ampType, str("MimeonAmp"), "PlayerAmpType", "PlayerAmpTypeNeuralMimeon" },
        { k.ampType, str("RigvaleAmp"), "PlayerAmpType", "PlayerAmpTypeRigvaleMimeon" },
        { k.cabIRModes[0], str("MimeonAmpCabIRModeExternal"), "NeuralMimeonAmpCabIRMode1", "NeuralMimeonAmpCabIRModeExternal" },
        { k.cabIRModes[1], str("Elsewhere"), "NeuralMimeonAmpCabIRMode2", "NeuralMimeonAmpCabIRModeInternal" },
        { k.externalCabIRs[1], str("/nowhere/room.wav"), "NeuralMimeonAmpExternalCabIR2", "/nowhere/room.wav" },
        { k.ampTrace, record, "NeuralMimeonAmpNamModelData", "{ \"version\" : \"0.5.0\" }" },
        { k.ampTrace, record, "NeuralMimeonAmpTraceType", "StompAmpCab" },
        { k.ampTrace, record, "NeuralMimeonAmpTonestackModel", "NeuralMimeonTonestackModelVoxAC30" },
        { k.ampTrace, record, "NeuralMimeonAmpCompensationSpectrum", "AACAPw==" },
        { k.stompTraces[2], record, "NeuralMimeonStomp3NamModelData", "{ \"version\" : \"0.5.0\" }" },
        { k.stompTraces[2], str(""), "NeuralMimeonStomp3NamModelData", "" },
        { k.stompTraces[2], str(""), "NeuralMimeonStomp3TonestackModel", "NeuralMimeonTonestackModelJCM800" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(s(c.key) + " " + c.rigKey);
        // The hook is called directly and not through setProgramMetadata(), so each row tests just
        // what the hook passes on to the rig.
        processor.programMetadataChanged(c.key, Variant::fromString(c.value));
        EXPECT_EQ(rigText(c.rigKey), c.rigValue);
    }
    // The neural players hear the input at half the session's gain.
    EXPECT_EQ(rig.getMetadata(str("NeuralMimeonInputLevelScalingFactor")).getDouble(), 0.5);
}

TEST_F(ProcessorHooksTest, AChangeOfAmplifierKindSilencesTheRigOnce)
{
    RigvaleProfilerAudioProcessor processor;
    RigvaleMimeon& rig = processor.getRig();
    const auto& k = keys();
    struct Case
    {
        const char* kind;
        bool settles;
    };
    // Each row is judged against the kind before it: the second MimeonAmp is no change and leaves
    // the rig on, while RigvaleAmp after it is one. An empty kind settles the rig each time, even
    // straight after another empty one.
    const Case cases[] = { { "MimeonAmp", true }, { "MimeonAmp", false }, { "RigvaleAmp", true }, { "", true }, { "", true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Set back for each row, since the Settling left by one row would otherwise pass for the
        // result of the next.
        rig.setStatus(UnitStatus::On);
        processor.programMetadataChanged(k.ampType, Variant::fromUTF8(c.kind));
        EXPECT_EQ(rig.getStatus(), c.settles ? UnitStatus::Settling : UnitStatus::On);
    }
}

TEST_F(ProcessorHooksTest, APackPresetsOwnValuesReachTheRig)
{
    RigvaleProfilerAudioProcessor processor;
    RigvaleMimeon& rig = processor.getRig();
    const RigvaleParameterBindings& b = processor.getBindings();
    const ProgramBank& pack = corePack();
    for (int p = 0; p < std::min(pack.getProgramCount(), 4); ++p)
    {
        const Program& preset = *pack.getProgram(p);
        SCOPED_TRACE(s(preset.name));
        // Loads the preset by name, as a user's choice would, and stops the test on failure, since
        // the comparisons below would then be made against another preset's values.
        ASSERT_TRUE(processor.getPackPresets().findPresetInPack(keys().coreBankName, preset.name, false, true).ok);
        // The pre-equaliser and the direct dry level, which no host parameter holds.
        int slots = 0;
        // i counts the preset's own parameters, and packRig turns those it binds into rig slots.
        // The values are compared exactly because they go over unchanged, with no host parameter
        // in between to round them.
        for (int i = 0; i < preset.getParameterCount(); ++i)
            if (b.packRig.isSourceBound(i))
            {
                EXPECT_EQ(rig.getParameterValue(b.packRig.target(i)), preset.getParameter(i).value) << i;
                ++slots;
            }
        // The count keeps the loop honest: with no slot bound, the comparisons above would not run
        // at all and the test would pass.
        EXPECT_EQ(slots, 14);
        for (const char* key : { "PreampModel", "TonestackModel", "PowerampModel", "PowerampTubes", "MatchingEq" })
        {
            const Program::Metadata* model = preset.findMetadata(str(key));
            // This has to be an ASSERT, as the next line reads through the pointer.
            ASSERT_NE(model, nullptr) << key;
            EXPECT_EQ(s(rig.getMetadata(str(key)).getString()), s(model->value.getString())) << key;
        }
    }
}

TEST_F(ProcessorHooksTest, InputLevelMapsToTheInputGain)
{
    RigvaleProfilerAudioProcessor processor;
    // The gain follows the level exponentially around 2.0 at the middle: 2.0 * 15.849 = 31.698 at
    // the top and 2.0 / 15.849 = 0.12619 at the bottom, 24 dB to either side. An integer 1 counts
    // as a number. The text row must come after the 0.5 row, because the 2.0 it expects is the
    // gain kept from there.
    const std::pair<Variant, float> cases[] = { { Variant::fromDouble(1.0), 31.698f },
                                                { Variant::fromDouble(0.0), 0.12619f },
                                                { Variant(int32_t{ 1 }), 31.698f },
                                                { Variant::fromDouble(0.5), 2.0f },
                                                { Variant::fromUTF8("1.0"), 2.0f } }; // not a number: kept
    for (const auto& [value, gain] : cases)
    {
        processor.setSessionMetadata(keys().inputLevel, value);
        EXPECT_NEAR(processor.getSignalPath().inputGain.load(), gain, 1e-3f);
    }
}

// A processor that shows no editor makes no look (its typefaces scan the system's fonts, and
// installing it on the desktop opens a display), whatever the host does with it; its first editor
// makes it, with the session's theme. Checked in a process of its own, where nothing made the look
// before.
TEST_F(ProcessorHooksTest, TheLookIsMadeWithTheFirstEditorInTheSessionsTheme)
{
    // This style starts the test binary afresh for the child. A plain fork would inherit a look
    // that an earlier test had already made in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        RigvaleProfilerAudioProcessor processor;
        processor.prepareToPlay(48000.0, 256);
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        for (int i = 0; i < 8; ++i)
            processor.processBlock(buffer, midi);
        // The theme arrives while there is no look to apply it to. The processor has to keep it,
        // also through the save and restore below, and hand it to the look when the editor makes
        // one.
        processor.setSessionMetadata(keys().guiTheme, Variant::fromUTF8("Light"));
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        // Asks for the look without making it; getInstance() here would bring about the very thing
        // being ruled out.
        if (RigvaleLookAndFeel::getInstanceIfMade() != nullptr)
        {
            std::fputs("a processor without an editor made the look\n", stderr);
            // _Exit ends the child at once, with no destructors or exit handlers run, so its code
            // comes from these checks alone. The message on stderr tells which of the three
            // failed.
            std::_Exit(1);
        }
        const std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        const RigvaleLookAndFeel* look = RigvaleLookAndFeel::getInstanceIfMade();
        if (look == nullptr || &juce::LookAndFeel::getDefaultLookAndFeel() != look)
        {
            std::fputs("the editor is not in the product's look\n", stderr);
            std::_Exit(1);
        }
        if (look->isDarkMode())
        {
            std::fputs("the editor did not take the session's theme\n", stderr);
            std::_Exit(1);
        }
        // Every path of the lambda has to leave through _Exit, because EXPECT_EXIT counts a plain
        // return as a failure.
        std::_Exit(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST_F(ProcessorHooksTest, TheProductLookIsTheDefaultWhileProcessorsThatShowedAnEditorLive)
{
    auto& look = RigvaleLookAndFeel::getInstance();
    const auto isDefault = [&look] { return &juce::LookAndFeel::getDefaultLookAndFeel() == &look; };
    {
        auto first = std::make_unique<RigvaleProfilerAudioProcessor>();
        // The look exists by now, as the reference above was taken from it, but a processor that
        // has shown no editor has not installed it as the default.
        EXPECT_FALSE(isDefault());
        // The look stays the default after the editor closes, for the next one.
        std::unique_ptr<juce::AudioProcessorEditor>(first->createEditorIfNeeded()).reset();
        EXPECT_TRUE(isDefault());
        // The text is matched exactly: "Dark" gives the dark look, while "dark" and a number give
        // the light one. Dark comes back at the end to show that those rows did not leave the look
        // stuck.
        const std::pair<Variant, bool> themes[] = { { Variant::fromUTF8("Light"), false },
                                                    { Variant::fromUTF8("Dark"), true },
                                                    { Variant::fromUTF8("dark"), false },
                                                    { Variant(int32_t{ 1 }), false },
                                                    { Variant::fromUTF8("Dark"), true } };
        for (const auto& [value, dark] : themes)
        {
            first->setSessionMetadata(keys().guiTheme, value);
            EXPECT_EQ(look.isDarkMode(), dark) << s(value.toString());
        }
        // The second processor also shows an editor and closes it before the first one goes, so
        // the default look has two holders and must outlast the loss of one.
        RigvaleProfilerAudioProcessor second;
        std::unique_ptr<juce::AudioProcessorEditor>(second.createEditorIfNeeded()).reset();
        first.reset();
        EXPECT_TRUE(isDefault()); // the second still holds it
    }
    // Both processors ended with the scope, and with the last of them the product look stopped
    // being the default.
    EXPECT_FALSE(isDefault());
}

TEST_F(ProcessorHooksTest, ProgramsOfOlderVersionsAreMigrated)
{
    RigvaleProfilerAudioProcessor processor;
    struct Case
    {
        int32_t version;
        float outputLevel, chorusRate;
        float expectedOutput, expectedChorus;
    };
    // The three older versions show where each conversion stops: 1000 gets both, 1500 just the
    // output level, 1620 neither. An old level of 0.25 is a linear gain of 0.5, or -6.02 dB, and
    // the expected 0.3746 is 0.5 - 6.02 / 48, with 0 dB at 0.5.
    const Case cases[] = {
        { 1000, 0.5f, 0.5f, 0.5f, 0.9f },     // linear gain 1.0 is 0 dB; the chorus law too
        { 1000, 0.25f, 0.5f, 0.3746f, 0.9f }, // gain 0.5: -6 dB
        { 1500, 0.25f, 0.5f, 0.3746f, 0.5f }, { 1620, 0.25f, 0.5f, 0.25f, 0.5f },
        { 30000, 0.25f, 0.5f, 0.25f, 0.5f }, // a newer product's: not converted, relabelled
    };
    for (const Case& c : cases)
    {
        // A copy, so each row starts from the untouched default program and not from the result of
        // the row before.
        Program program = processor.getDefaultProgram();
        program.version = c.version;
        program.setValue(hp::outputLevel, c.outputLevel);
        program.setValue(hp::chorusRate, c.chorusRate);
        ASSERT_TRUE(processor.migrateProgram(program).ok);
        EXPECT_NEAR(program.getParameter(hp::outputLevel).value, c.expectedOutput, 1e-4f) << c.version;
        EXPECT_NEAR(program.getParameter(hp::chorusRate).value, c.expectedChorus, 1e-4f) << c.version;
        // The label is the same for every row, also for 30000, which is lowered to it.
        EXPECT_EQ(program.version, 20001);
        // The default moves along with the value, so that resetting the parameter returns to the
        // migrated level.
        EXPECT_EQ(program.getParameter(hp::outputLevel).defaultValue, program.getParameter(hp::outputLevel).value);
    }
}

TEST_F(ProcessorHooksTest, TapTempoStandingAloneSetsTheProgramTempo)
{
    // JUCE gives this type to the next processor constructed, so it has to be set before the
    // constructor runs and put back before the plug-in instance is made.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    RigvaleProfilerAudioProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    RigvaleProfilerAudioProcessor plugin;

    for (auto* processor : { &standalone, &plugin })
    {
        // The times are in milliseconds: taps 500 apart give 60000 / 500 = 120 beats per minute.
        for (int64_t t : { 0, 500, 1000 })
            processor->tapTempoJob(t);
        EXPECT_DOUBLE_EQ(processor->getProgramMetadata(keys().tempoBpm).getDouble(), 120.0);
        // A pause of more than 3 s between two of the last three taps gives nothing.
        processor->tapTempoJob(5000);
        // The last three taps are now 1000, 5000 and 5400. The gap of 4000 ms is still among them,
        // so the earlier 120 stays although the newest gap is a usable 400 ms.
        processor->tapTempoJob(5400);
        EXPECT_DOUBLE_EQ(processor->getProgramMetadata(keys().tempoBpm).getDouble(), 120.0);
    }
    // Only standing alone does the program's tempo reach the delays (in a plug-in the host's does).
    standalone.tapTempoJob(5800);
    EXPECT_NEAR(standalone.getPreDelayLeft().getTempo(), 150.0f, 1e-3f);
    plugin.tapTempoJob(5800);
    // The same 150 was tapped here, so a delay still at 120 shows that the taps did not reach it.
    EXPECT_EQ(plugin.getPreDelayLeft().getTempo(), 120.0f);

    // The MIDI action stamps its tap only standing alone: one job more to run.
    standalone.performGlobalAction(actionBinding(TapTempo));
    plugin.performGlobalAction(actionBinding(TapTempo));
    // The action is queued and not run on the spot; dispatchPendingJobs() runs what is waiting and
    // returns how many jobs that was.
    EXPECT_EQ(standalone.dispatchPendingJobs(), 2);
    EXPECT_EQ(plugin.dispatchPendingJobs(), 1);
}

TEST_F(ProcessorHooksTest, TheTunerActionTogglesTheTunerViewAndBack)
{
    ProcessorWithViews processor;
    processor.globalActionJob(TunerShowHide, Variant()); // no editor: nothing
    EXPECT_FALSE(processor.syncEditorPageIndex());

    auto* editor = dynamic_cast<ViewsEditor*>(processor.createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    // Any view other than the tuner's would do; it is the one the second toggle has to find again.
    editor->view = 3;
    processor.performGlobalAction(actionBinding(TunerShowHide));
    // The MIDI action has been queued so far, and the editor's view changes when the job runs
    // here.
    processor.dispatchPendingJobs();
    EXPECT_EQ(editor->view, RigvaleEditorViews::tunerView);
    // The page index keeps the view that was left, not the tuner's, and that is what the way back
    // uses.
    EXPECT_EQ(processor.getEditorPageIndex(), 3);
    processor.globalActionJob(TunerShowHide, Variant());
    EXPECT_EQ(editor->view, 3);
    // The caller owns the editor, and JUCE wants it gone before its processor, which is destroyed
    // at the end of this scope.
    delete editor;
}

TEST_F(ProcessorHooksTest, SectionLocksHoldForTheFirstProgramOnly)
{
    RigvaleProfilerAudioProcessor processor;
    const auto& k = keys();
    for (const String* lock : { &k.sectionLockStomps, &k.sectionLockEq, &k.sectionLockEffects })
        processor.setSessionMetadata(*lock, Variant::fromBool(true));
    // The same program is applied both times, so it is the second apply that clears the locks and
    // not a change to a different program.
    processor.applyCurrentProgram();
    for (const String* lock : { &k.sectionLockStomps, &k.sectionLockEq, &k.sectionLockEffects })
        EXPECT_TRUE(processor.getSessionMetadata(*lock).getBool()) << s(*lock);
    processor.applyCurrentProgram();
    for (const String* lock : { &k.sectionLockStomps, &k.sectionLockEq, &k.sectionLockEffects })
        EXPECT_FALSE(processor.getSessionMetadata(*lock).getBool()) << s(*lock);
}

TEST_F(ProcessorHooksTest, SavedStatesComeBackUnderTheirNameOnceWithTheirLocks)
{
    const auto& k = keys();
    auto stateOf = [](juce::AudioProcessor& p) {
        juce::MemoryBlock state;
        p.getStateInformation(state);
        return state;
    };
    auto restore = [](juce::AudioProcessor& p, const juce::MemoryBlock& state) {
        p.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    };
    auto locks = [&k](RigvaleProfilerAudioProcessor& p) {
        // The order is stomps, equaliser, effects, as in setLocks.
        return std::vector<bool>{ p.getSessionMetadata(k.sectionLockStomps).getBool(), p.getSessionMetadata(k.sectionLockEq).getBool(),
                                  p.getSessionMetadata(k.sectionLockEffects).getBool() };
    };
    // The equaliser's lock stays off, so a restore that set or cleared all three together would
    // show.
    const std::vector<bool> setLocks = { true, false, true };

    RigvaleProfilerAudioProcessor processor;
    processor.setSessionMetadata(k.sectionLockStomps, Variant::fromBool(true));
    processor.setSessionMetadata(k.sectionLockEffects, Variant::fromBool(true));
    // At the models' own rate a restore rebuilds no rate converters.
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    const juce::MemoryBlock saved = stateOf(processor);
    const std::string name = s(processor.getActiveProgram()->name);
    const int programs = processor.getActiveBank()->getProgramCount();

    // A live instance given its own state back, again and again (a host's undo, a compare).
    for (int cycle = 0; cycle < 100; ++cycle)
        restore(processor, stateOf(processor));
    // Each cycle saved what the one before had restored, so a name that grew or a program added on
    // each restore would have piled up a hundred times by now.
    EXPECT_EQ(s(processor.getActiveProgram()->name), name);
    EXPECT_EQ(processor.getActiveBank()->getProgramCount(), programs);
    EXPECT_EQ(locks(processor), setLocks);
    // Compares the two blocks byte for byte, which also covers whatever the checks above do not
    // name.
    EXPECT_TRUE(stateOf(processor) == saved);

    // A fresh instance restored twice, as some hosts do around preparing.
    RigvaleProfilerAudioProcessor fresh;
    restore(fresh, saved);
    // The second restore must not act like a second program change, which would clear the section
    // locks, nor add the program to the bank again.
    restore(fresh, saved);
    EXPECT_EQ(s(fresh.getActiveProgram()->name), name);
    EXPECT_EQ(fresh.getActiveBank()->getProgramCount(), programs);
    EXPECT_EQ(locks(fresh), setLocks);
    EXPECT_TRUE(stateOf(fresh) == saved);
}

TEST_F(ProcessorHooksTest, AProgramWhosePackIsMissingStillPlaysItsOwnValues)
{
    RigvaleProfilerAudioProcessor processor;
    const auto& k = keys();
    Program* program = processor.getActiveProgram();
    ASSERT_NE(program, nullptr);
    // Written straight into the program, past the processor's own setters; the values are to take
    // effect with applyCurrentProgram() below.
    program->setMetadataValue(k.profileReference, Variant::fromString(RigvalePackPresets::makeReference(str("Gone Pack"), str("Lead"))));
    program->setValue(hp::preampGain, 0.123f);
    program->setMetadataValue(k.routing, Variant::fromUTF8("Stereo"));
    processor.applyCurrentProgram();
    EXPECT_FLOAT_EQ(processor.getHostParameterValue(hp::preampGain), 0.123f);
    // 2 is the path's mode for Stereo: the program's routing is followed although its pack preset
    // could not be found.
    EXPECT_EQ(processor.getSignalPath().routingMode.load(), 2);
}

TEST_F(ProcessorHooksTest, TheSessionsPackPresetIsLoadedAgainFromItsText)
{
    RigvaleProfilerAudioProcessor processor;
    const auto& k = keys();
    const ProgramBank& pack = corePack();
    ASSERT_GT(pack.getProgramCount(), 2);
    const Program& preset = *pack.getProgram(1);
    Variant json = Variant::makeObject(8);
    preset.toJson(json);

    // The session holds the preset itself as JSON text, not a reference to it, and setting the
    // text loads it into the current program.
    ASSERT_TRUE(processor.setSessionMetadata(k.profile, Variant::fromString(JSON::write(json))).ok);
    EXPECT_EQ(s(processor.getProgramMetadata(k.profileName).getString()), s(preset.name));
    EXPECT_EQ(s(processor.getProgramMetadata(k.profilePack).getString()), "Rigvale Sola Core");
    const RigvaleParameterBindings& b = processor.getBindings();
    for (int i = 0; i < RigvaleParameterBindings::packParameterCount; ++i)
    {
        // Choices snap to their steps; the continuous parameters take the preset's values.
        const int h = b.pack.targetOf(i, -1);
        // JUCE reports a huge step count for a continuous parameter, so the limit of 1000 leaves
        // out switches and choices, whose snapped value may differ from the preset's.
        if (h >= 0 && processor.getParameters()[h]->getNumSteps() > 1000)
        {
            EXPECT_NEAR(processor.getHostParameterValue(h), preset.getParameter(i).value, 1e-6f) << i;
        }
    }

    // Text that is no preset changes nothing.
    processor.setSessionMetadata(k.profile, Variant::fromUTF8("{ not json"));
    // Valid JSON this time, but an array and not an object, so it gets past a parser and still has
    // to be turned away.
    processor.setSessionMetadata(k.profile, Variant::fromUTF8("[ 1 ]"));
    EXPECT_EQ(s(processor.getProgramMetadata(k.profileName).getString()), s(preset.name));
}

TEST_F(ProcessorHooksTest, ATraceRecordFromOutsideIsRefusedWhole)
{
    RigvaleProfilerAudioProcessor processor;
    const auto& k = keys();
    const Result refused = processor.setProgramMetadata(k.ampTrace, Variant::fromUTF8("eNrLSA=="));
    EXPECT_FALSE(refused.ok);
    // rfind with position 0 can match just at the start, so this checks that the message begins
    // with the prefix.
    EXPECT_EQ(s(refused.message).rfind("Trace record refused: ", 0), 0u) << s(refused.message);
    // Nothing of the refused text is stored; the slot stays as empty as it was.
    EXPECT_EQ(s(processor.getProgramMetadata(k.ampTrace).getString()), "");
    // An empty text is not a broken record but the way to clear a slot, so it has to be accepted.
    EXPECT_TRUE(processor.setProgramMetadata(k.ampTrace, Variant::fromUTF8("")).ok);
}

TEST_F(ProcessorHooksTest, EveryFactoryPresetLoadsWhileAudioRuns)
{
    RigvaleProfilerAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    const ProgramBank& pack = corePack();
    // Guards against a pack that is nearly empty, with which the loading loop would prove little.
    ASSERT_GT(pack.getProgramCount(), 10);

    std::atomic<bool> stop{ false };
    std::atomic<long> allocations{ 0 }, nonFinite{ 0 }, blocks{ 0 };
    // The thread works on this function's locals by reference, so it must be joined before they
    // go. Until then the checks are EXPECTs: an ASSERT would return with the thread still
    // joinable, and destroying it in that state ends the process.
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        // The offset runs on from block to block, so the 196 Hz sine has no jump at the block
        // borders.
        for (int offset = 0; !stop.load(); offset += 256)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample(c, i, 0.3f * std::sin(2.0f * 3.14159265f * 196.0f * static_cast<float>(offset + i) / 48000.0f));
            {
                // The scope holds processBlock() alone, so filling the buffer, checking it and
                // sleeping stay out of the count, which has to be 0.
                AllocationCounter::Scope scope;
                processor.processBlock(buffer, midi);
                allocations += scope.count();
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (!std::isfinite(buffer.getSample(c, i)))
                        ++nonFinite;
            ++blocks;
            // 256 samples last 5.3 ms at 48 kHz, so with this short pause blocks can come faster
            // than in real time and more of them fall within each load.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    for (int i = 0; i < pack.getProgramCount(); ++i)
    {
        // Runs on the test's thread while the audio thread keeps processing, so presets change in
        // the middle of the stream with no pause between them.
        const Result loaded = processor.getPackPresets().findPresetInPack(keys().coreBankName, pack.getProgram(i)->name, false, true);
        EXPECT_TRUE(loaded.ok) << s(pack.getProgram(i)->name) << ": " << s(loaded.message);
        EXPECT_EQ(s(processor.getProgramMetadata(keys().profileName).getString()), s(pack.getProgram(i)->name));
    }
    // Waits for four more blocks, so the last preset is heard too. The first of them may have
    // begun before that load ended; the other three start after it.
    const long before = blocks.load();
    while (blocks.load() < before + 4)
        std::this_thread::yield();
    stop = true;
    // After the join no block is running, so the counters read below are final.
    audio.join();
    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_EQ(allocations.load(), 0);
}
