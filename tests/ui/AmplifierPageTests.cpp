// The amplifier page: the picture, knobs and buttons of the circuit amplifier and of a capture
// with and without a cabinet, in both themes; Bass and Mids following the trace's tonestack; the
// status button and the trace's name; the double-click values; and the trace-name click.
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/TraceVocabulary.h"
#include "Source/ui/rig/juce_ext/AmplifierComponent.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include <gtest/gtest.h>

using UiHarness::FakeRigProcessor;

namespace
{
namespace tv = Ostrum::TraceVocabulary;
using Ostrum::String;
using Ostrum::Variant;

class FakeAmpServices : public AmpPageServices
{
public:
    bool isCabinetlessAmpTrace() override { return cabinetless; }
    juce::StringArray getCabinetNames() override { return { "4x12 Modern 57", "2x12 Open Back 121", "1x12 Vintage 87" }; }
    // The key is ignored: the one trace is returned for any key, so a test changes what the page
    // sees by editing that object.
    const Ostrum::Program& getTraceProgramForKey(const String&) override { return trace; }
    // Tab and uuid are joined into one string, with quotes that keep the uuid's ends visible in a
    // failure message.
    void showTraceBrowser(int tab, const juce::String& uuid) override { shown.add(juce::String(tab) + " '" + uuid + "'"); }

    bool cabinetless = false;
    Ostrum::Program trace{ String::fromUTF8("Crunch Capture 1"), 0, String::fromUTF8("Trace") };
    juce::StringArray shown;
};

/** A key of the tonestack table with that many lower tone controls. */
String tonestackWith(int lowerControls)
{
    // The search goes by the number of controls and takes the first match, so the tests depend on
    // no particular model name.
    for (const auto& entry : tv::tonestackModelTable())
        if (entry.toneControls == lowerControls)
            return entry.key;
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value must still
    // be returned.
    ADD_FAILURE() << "no tonestack with " << lowerControls << " lower controls";
    return {};
}

struct Page
{
    // The tonestack starts with two lower controls, so a capture has both Bass and Mids until a
    // test replaces the value.
    Page()
    {
        services.trace.addMetadata(tv::traceKey(tv::traceUuidKey), Variant::fromUTF8("0123456789abcdef0123456789abcdef"));
        services.trace.addMetadata(tv::traceKey(tv::tonestackModelKey), Variant::fromString(tonestackWith(2)));
    }

    // The refresh comes last, after the amp type, the trace and the cabinet flag, so the page is
    // brought up to date with all three at once.
    void capture(bool withTrace, bool cabinetless = false)
    {
        const auto& k = RigvaleProcessorKeys::get();
        processor.setProgramMetadata(k.ampType, Variant::fromString(k.neuralAmp));
        processor.setProgramMetadata(k.ampTrace, Variant::fromUTF8(withTrace ? "{\"Name\":\"Crunch Capture 1\"}" : ""));
        services.cabinetless = cabinetless;
        page.refreshView();
    }

    // Members are built in this order. The page takes the other two in its constructor, so it must
    // stay declared after them; it is also destroyed before them.
    FakeRigProcessor processor;
    FakeAmpServices services;
    AmplifierComponent page{ processor, services };
};
} // namespace

TEST(AmplifierPage, FaceChoosesPictureKnobsAndButtons)
{
    struct Case
    {
        const char* ampType;
        bool cabinetless;
        AmplifierComponent::Face face;
        const char* dark;
        const char* light;
    };
    // The first two rows differ only in the cabinet flag and expect the same face: the flag counts
    // for a capture, not for the circuit amplifier.
    const Case cases[] = {
        { "RigvaleAmp", false, AmplifierComponent::Face::circuit, "Amp&CabViewDarkMode.png", "Amp&CabViewLightMode.png" },
        { "RigvaleAmp", true, AmplifierComponent::Face::circuit, "Amp&CabViewDarkMode.png", "Amp&CabViewLightMode.png" },
        { "MimeonAmp", false, AmplifierComponent::Face::capture, "Amp&CabViewDarkModeNeuralMimeon.png",
          "Amp&CabViewLightModeNeuralMimeon.png" },
        { "MimeonAmp", true, AmplifierComponent::Face::cabinetless, "Amp&CabViewDarkModeNeuralMimeon2.png",
          "Amp&CabViewLightModeNeuralMimeon2.png" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.ampType) + (c.cabinetless ? " cabinetless" : ""));
        // A new Page for each case, so visibility left by one face cannot make the next one pass.
        Page p;
        p.processor.setProgramMetadata(RigvaleProcessorKeys::get().ampType, Variant::fromUTF8(c.ampType));
        p.services.cabinetless = c.cabinetless;
        p.page.refreshView();
        EXPECT_EQ(p.page.currentFace(), c.face);
        EXPECT_EQ(AmplifierComponent::backgroundEntry(c.face, true), c.dark);
        EXPECT_EQ(AmplifierComponent::backgroundEntry(c.face, false), c.light);
        // Both capture faces count here, with or without a cabinet: they trade Bias and Sag for
        // the status and trace name buttons.
        const bool capture = c.face != AmplifierComponent::Face::circuit;
        EXPECT_EQ(p.page.getKnob(AmplifierComponent::bias).isVisible(), !capture);
        EXPECT_EQ(p.page.getKnob(AmplifierComponent::sag).isVisible(), !capture);
        EXPECT_EQ(p.page.getStatusButton().isVisible(), capture);
        EXPECT_EQ(p.page.getTraceNameButton().isVisible(), capture);
        for (const int k : { AmplifierComponent::gain, AmplifierComponent::treble, AmplifierComponent::level })
            EXPECT_TRUE(p.page.getKnob(k).isVisible());
    }
}

TEST(AmplifierPage, BassAndMidsFollowTheTracesTonestack)
{
    // One page serves all rounds, so the knobs are also checked as they change from one tonestack
    // to the next.
    Page p;
    // Bass is the first lower control and Mids the second: a count of 1 leaves Bass on and dims
    // Mids to 0.3.
    for (const auto& [lower, bassOn, midsOn] : { std::tuple{ 2, true, true }, std::tuple{ 1, true, false }, std::tuple{ 0, false, false } })
    {
        SCOPED_TRACE(lower);
        p.services.trace.setMetadataValue(tv::traceKey(tv::tonestackModelKey), Variant::fromString(tonestackWith(lower)));
        p.capture(true);
        EXPECT_EQ(p.page.getKnob(AmplifierComponent::bass).isEnabled(), bassOn);
        // 0.3 of 255 is 76.5, so the stored alpha reads back as about 0.298 or 0.302, hence the
        // tolerance of 0.01.
        EXPECT_NEAR(p.page.getKnob(AmplifierComponent::bass).getAlpha(), bassOn ? 1.0f : 0.3f, 0.01f); // kept in 8 bits
        EXPECT_EQ(p.page.getKnob(AmplifierComponent::mids).isEnabled(), midsOn);
        EXPECT_NEAR(p.page.getKnob(AmplifierComponent::mids).getAlpha(), midsOn ? 1.0f : 0.3f, 0.01f);
    }
    // Back to the circuit amplifier: both in full.
    p.processor.setProgramMetadata(RigvaleProcessorKeys::get().ampType, Variant::fromUTF8("RigvaleAmp"));
    // The last round left both knobs disabled and dimmed, so this refresh has to undo that.
    p.page.refreshView();
    for (const int k : { AmplifierComponent::bass, AmplifierComponent::mids })
    {
        EXPECT_TRUE(p.page.getKnob(k).isEnabled());
        EXPECT_EQ(p.page.getKnob(k).getAlpha(), 1.0f);
    }
}

TEST(AmplifierPage, StatusButtonAndTraceName)
{
    // The rows at 0.5 and 0.49 pin the threshold: 0.5 already counts as on. The name button
    // follows the status alone, so it is enabled at 0.5 even without a trace.
    for (const auto& [status, withTrace, name] :
         { std::tuple{ 1.0f, true, "Crunch Capture 1" }, std::tuple{ 0.0f, true, "Crunch Capture 1" }, std::tuple{ 0.5f, false, "<Empty>" },
           std::tuple{ 0.49f, false, "<Empty>" } })
    {
        SCOPED_TRACE(juce::String(status) + (withTrace ? " with trace" : ""));
        Page p;
        p.processor.automate("AmpStatus", status);
        p.capture(withTrace);
        EXPECT_EQ(p.page.getStatusButton().getToggleState(), status >= 0.5f);
        EXPECT_EQ(p.page.getTraceNameButton().isEnabled(), status >= 0.5f);
        EXPECT_EQ(p.page.getTraceNameButton().getButtonText(), name);
        EXPECT_TRUE(p.processor.events().empty() || p.processor.eventLines()[0].startsWith("program"));
    }
}

TEST(AmplifierPage, TraceNameOpensTheAmpTraceTabOnTheTrace)
{
    Page p;
    p.capture(true);
    p.page.buttonClicked(&p.page.getTraceNameButton());
    // The services would still hand out the same trace, so the second click shows that the page
    // itself heeds the missing one.
    p.capture(false);
    p.page.buttonClicked(&p.page.getTraceNameButton());
    p.page.buttonClicked(&p.page.getStatusButton()); // heard by its binding, not by the page
    // Three clicks leave two entries, since the status button adds none. The first carries the
    // uuid set in Page's constructor.
    EXPECT_EQ(p.services.shown, juce::StringArray({ "4 '0123456789abcdef0123456789abcdef'", "4 ''" }));
}

TEST(AmplifierPage, KnobsDriveTheirParametersAndReturnToTheirDoubleClickValues)
{
    Page p;
    // The position in this list is the knob's index in the component, so the order must match, and
    // a new knob needs its name here before the loop reaches it.
    const char* parameters[] = { "Preamp Gain",        "Preamp Bass",       "Preamp Mids",    "Preamp Treble", "Preamp Volume",
                                 "Poweramp Resonance", "Poweramp Presence", "Poweramp Level", "Poweramp Bias", "Poweramp Sag" };
    for (int i = 0; i < AmplifierComponent::knobCount; ++i)
    {
        SCOPED_TRACE(parameters[i]);
        auto& knob = p.page.getKnob(i);
        EXPECT_EQ(knob.getDoubleClickReturnValue(), i == AmplifierComponent::sag ? 0.0 : 0.5);
        // The synchronous notification runs the listeners before setValue returns, so the host
        // value can be read on the next line.
        knob.setValue(0.8, juce::sendNotificationSync);
        EXPECT_NEAR(p.processor.getHostParameterValue(FakeRigProcessor::indexOf(parameters[i])), 0.8f, 1e-6);
        EXPECT_EQ(knob.getMidiLearnTarget().index, FakeRigProcessor::indexOf(parameters[i]));
        EXPECT_EQ(knob.getFrameCount(), 129);
    }
    // The loop left every knob at 0.8, which Gain shows on a scale of ten and Sag as a percentage.
    EXPECT_EQ(p.page.getValueLabel(AmplifierComponent::gain).getText(), "8.0");
    EXPECT_EQ(p.page.getValueLabel(AmplifierComponent::sag).getText(), "80.0 %");
    EXPECT_EQ(p.page.getStatusButton().getMidiLearnTarget().index, FakeRigProcessor::indexOf("AmpStatus"));
}

TEST(AmplifierPage, ControlsSitOnTheirPointsAndTheThemeRecolours)
{
    Page p;
    p.page.setSize(1225, 796);
    // The expected points are in a layout 980 wide, so the scale is 1.25: Gain's centre at 207
    // lands at 258.75. Bounds are whole pixels, hence the tolerance of 1.
    const double s = 1225.0 / 980.0;
    EXPECT_NEAR(p.page.getKnob(AmplifierComponent::gain).getBounds().getCentreX(), 207 * s, 1.0);
    EXPECT_NEAR(p.page.getKnob(AmplifierComponent::sag).getBounds().getCentreY(), 219 * s, 1.0);
    EXPECT_NEAR(p.page.getTraceNameButton().getBounds().getCentreX(), 490 * s, 1.0);
    EXPECT_EQ(p.page.getTraceNameButton().getWidth(), juce::roundToInt(300 * s));
    EXPECT_NEAR(p.page.getStatusButton().getBounds().getCentreX(), 327 * s, 1.0);

    auto& look = RigvaleLookAndFeel::getInstance();
    for (const bool dark : { false, true })
    {
        // The look-and-feel is a shared instance, so the theme outlives the page; the loop ends on
        // dark and leaves it so. The page takes the colours over in applyTheme.
        look.setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
        p.page.applyTheme();
        EXPECT_EQ(p.page.getTraceNameButton().findColour(juce::TextButton::textColourOffId), juce::Colour(dark ? 0xffffffff : 0xff000000));
        EXPECT_EQ(p.page.getStatusButton().findColour(juce::TextButton::buttonColourId), juce::Colour(dark ? 0xff161616 : 0xffb6b6b6));
        // The icon in the text colour when off, in the accent when on.
        auto& status = p.page.getStatusButton();
        ASSERT_NE(status.getNormalImage(), nullptr);
        // Without notification only the button's own state changes, and no listener hears of it.
        status.setToggleState(false, juce::dontSendNotification);
        const juce::Drawable* off = status.getCurrentImage();
        status.setToggleState(true, juce::dontSendNotification);
        // This compares the drawables' addresses: the on state must have an image of its own. The
        // colours themselves are not read.
        EXPECT_NE(status.getCurrentImage(), off);
    }
}
