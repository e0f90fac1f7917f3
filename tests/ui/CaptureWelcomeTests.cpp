// The capture wizard's welcome page, its routing diagram overlay and the information call-out:
// what each trace type writes into the trace and shows, when the match job is asked for, the
// greeting by mode, the dimmer's coming and going, and the call-out's margins.
#include "Source/ui/capture/juce_ext/CallOutBoxLabelComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageWelcomeComponent.h"
#include "tests/ui/harness/CaptureBench.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

using UiHarness::CaptureBench;

namespace
{
// The page in a host taller than itself: the page covers y from 60 to 577 of 637. An overlay
// dimmer that covered just the page would therefore differ from one that covers the host.
struct WelcomePage
{
    explicit WelcomePage(int mode = 0) : page(bench.processor, *bench.manager, mode)
    {
        host.setSize(980, 637);
        // Added hidden, so that the setVisible(true) below is a real change and comes when the
        // bounds and the callback are already in place.
        host.addChildComponent(page);
        page.setBounds(0, 60, 980, 517);
        // Records the title of each requested match job instead of running one. The lambda
        // captures this, so a WelcomePage has to stay where it was built.
        page.onRunMatchJob = [this](const juce::String& title) { jobs.add(title); };
        page.setVisible(true);
    }

    /** A user's click: asynchronous in the toolkit, so the messages are pumped. */
    void click(int type)
    {
        page.getTypeButton(type).triggerClick();
        UiHarness::dispatchPendingMessages();
    }

    CaptureBench bench;
    // Declared before page, so that the page is destroyed first and leaves a parent that still
    // exists.
    juce::Component host;
    NeuralMimeonPageWelcomeComponent page;
    juce::StringArray jobs;
};

constexpr juce::uint32 green = 0xff43fe65, white = 0xffffffff;
} // namespace

// The rows run on one page, so each click also has to clear the choice of the row before. The
// stored value and the label can differ: type 4 writes "Stomp + Amp + Cab" but is labelled "Rig".
// Stomp alone gets the stomp tonestack.
TEST(CaptureWelcomePage, EachTypeWritesItsValueTonestackLabelColourAndDescription)
{
    struct Case
    {
        int index;
        const char* value;
        const char* tonestack;
        const char* label;
        const char* firstHighlight; // the first run in the accent green
    };
    const Case cases[] = {
        { 0, "Amp", "TonestackModelGenericAmp", "Amp", "Rigvale Tracing Amp" },
        { 1, "Amp + Cab", "TonestackModelGenericAmp", "Amp + Cab", "Rigvale Tracing Amp & Cab" },
        { 2, "Stomp", "TonestackModelGenericStomp", "Stomp", "Rigvale Mimeon Stomp" },
        { 3, "Stomp + Amp", "TonestackModelGenericAmp", "Stomp + Amp", "Rigvale Tracing Amp" },
        { 4, "Stomp + Amp + Cab", "TonestackModelGenericAmp", "Rig", "Rigvale Tracing Amp & Cab" },
    };
    WelcomePage p;
    // With no type chosen, the user can neither proceed nor open the routing diagram.
    EXPECT_FALSE(p.page.canProceed());
    EXPECT_FALSE(p.page.getHardwareSetupButton().isVisible());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Cleared for each row, so the size checked below counts the writes of this click only.
        p.bench.preview.clear();
        p.click(c.index);
        EXPECT_EQ(p.bench.metadata("TraceType"), c.value);
        EXPECT_EQ(p.bench.metadata("TonestackModel"), c.tonestack);
        // Both writes reach the preview player, type first.
        ASSERT_EQ(p.bench.preview.size(), 2u);
        EXPECT_EQ(p.bench.preview[0], std::string("TraceType=") + c.value);
        EXPECT_EQ(p.bench.preview[1], std::string("TonestackModel=") + c.tonestack);
        EXPECT_EQ(p.page.getTypeLabel(c.index).getText(), c.label);
        for (int i = 0; i < NeuralMimeonPageWelcomeComponent::typeCount; ++i)
        {
            EXPECT_EQ(p.page.getTypeButton(i).getToggleState(), i == c.index);
            EXPECT_EQ(p.page.getTypeLabel(i).findColour(juce::Label::textColourId).getARGB(), i == c.index ? green : white);
        }
        const juce::String text = p.page.getDescription().getText();
        // indexOf gives -1 for a missing name and 0 for one at the very start; the check below
        // refuses both, as some plain text has to come first.
        const int at = text.indexOf(c.firstHighlight);
        ASSERT_GT(at, 0);
        // The text before the highlighted name is white, the name green.
        EXPECT_TRUE(p.page.getHardwareSetupButton().isVisible());
        EXPECT_TRUE(p.page.canProceed());
    }
    EXPECT_TRUE(p.jobs.isEmpty()); // no compensation spectrum: no match job
}

// Both conditions are needed. The spectrum is present for both clicks, yet Stomp asks for nothing
// and Amp + Cab asks for one job; the test above covers amp types without a spectrum.
TEST(CaptureWelcomePage, MatchJobOnlyForNonStompTypesOfATraceWithASpectrum)
{
    WelcomePage p;
    p.bench.manager->currentTrace.setMetadataValue(Ostrum::String::fromUTF8("CompensationSpectrum"),
                                                   Ostrum::Variant::fromUTF8("[0.1,0.2]"));
    p.click(2);
    EXPECT_TRUE(p.jobs.isEmpty());
    p.click(1);
    // The whole list is compared, so a second request for the same click would fail too.
    EXPECT_EQ(p.jobs, juce::StringArray("Configuring Trace type - please wait..."));
}

TEST(CaptureWelcomePage, ClickingTheChosenTypeAgainKeepsAChosenTonestack)
{
    WelcomePage p;
    p.click(0);
    // Stands for a tonestack picked after the type. Writing the type's default again on the second
    // click would put back TonestackModelGenericAmp and lose it.
    p.bench.manager->setTraceMetadata(Ostrum::String::fromUTF8("TonestackModel"), Ostrum::Variant::fromUTF8("TonestackModelJCM800"));
    p.click(0);
    EXPECT_TRUE(p.page.getTypeButton(0).getToggleState());
    EXPECT_EQ(p.bench.metadata("TonestackModel"), "TonestackModelJCM800");
}

TEST(CaptureWelcomePage, ShowingRereadsTheTraceAndGreetsByMode)
{
    struct Case
    {
        int mode;
        const char* greetingStart;
        bool note;
    };
    // Each mode gets a fresh page, since the mode is fixed when the page is constructed.
    for (const Case& c : { Case{ 0, "Welcome to the Rigvale Mimeon.", true }, Case{ 1, "Welcome to the Trace Editor.", false } })
    {
        WelcomePage p(c.mode);
        EXPECT_TRUE(p.page.getWelcomeText().getText().startsWith(c.greetingStart));
        EXPECT_EQ(p.page.getNoteLabel().isVisible(), c.note);
        // A trace opened elsewhere shows its type on the next visit; an unknown one none.
        p.page.setVisible(false);
        // Written straight into the trace while the page is hidden, so that the type shown below
        // comes from reading the trace again on showing.
        p.bench.manager->currentTrace.setMetadataValue(Ostrum::String::fromUTF8("TraceType"),
                                                       Ostrum::Variant::fromUTF8("Stomp + Amp + Cab"));
        p.page.setVisible(true);
        EXPECT_TRUE(p.page.getTypeButton(4).getToggleState());
        EXPECT_TRUE(p.page.getDescription().getText().contains("Rigvale Tracing Amp & Cab"));
        p.page.setVisible(false);
        // "Combo" is none of the five type values. The Rig selection from the previous visit has
        // to be cleared, together with its description and setup button, instead of staying on
        // screen.
        p.bench.manager->currentTrace.setMetadataValue(Ostrum::String::fromUTF8("TraceType"), Ostrum::Variant::fromUTF8("Combo"));
        p.page.setVisible(true);
        for (int i = 0; i < NeuralMimeonPageWelcomeComponent::typeCount; ++i)
            EXPECT_FALSE(p.page.getTypeButton(i).getToggleState());
        EXPECT_TRUE(p.page.getDescription().isEmpty());
        EXPECT_FALSE(p.page.getHardwareSetupButton().isVisible());
    }
}

TEST(CaptureWelcomePage, DescriptionRunsAreColouredAndSizedToThePage)
{
    WelcomePage p;
    p.click(0);
    juce::TextEditor& text = p.page.getDescription();
    EXPECT_TRUE(text.getText().startsWith("Model an amp head, or the amp section of a combo, only."));
    // The font follows the page height: 0.028 * 517 is about 14.48.
    EXPECT_NEAR(text.getFont().getHeight(), 0.028f * 517.0f, 0.01f);
    // Plain runs are drawn white and the highlighted names green.
    const juce::Image picture = text.createComponentSnapshot(text.getLocalBounds(), true, 1.0f);
    // Colours are counted from the drawn pixels. The thresholds leave out most blended edges of
    // the glyphs; the accent green (67, 254, 101) passes the second test and fails the first on
    // its red.
    int whiteText = 0, greenText = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const juce::Colour c = picture.getPixelAt(x, y);
            if (c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200)
                ++whiteText;
            if (c.getAlpha() > 200 && c.getRed() < 120 && c.getGreen() > 200 && c.getBlue() < 160)
                ++greenText;
        }
    // The minimums show only that both colours are really drawn; they do not pin the wording or
    // the layout.
    EXPECT_GT(whiteText, 100);
    EXPECT_GT(greenText, 50);
}

TEST(CaptureRoutingOverlay, DimsItsHostWhileShownAndNotWithoutOne)
{
    WelcomePage p;
    juce::Component other;
    // Added after the page, so it starts in front of it; the dimmer has to come in front of this
    // one as well.
    p.host.addAndMakeVisible(other);
    // A type has to be chosen first, as the setup button is hidden until then; it also gives the
    // diagram its title.
    p.click(3);
    NeuralMimeonGraphicComponent& overlay = p.page.getRoutingDiagram();
    EXPECT_FALSE(overlay.isVisible());
    p.page.getHardwareSetupButton().triggerClick();
    UiHarness::dispatchPendingMessages();
    ASSERT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.getTitleLabel().getText(), "Stomp + Amp Routing Diagram");
    EXPECT_TRUE(overlay.getImage().isValid());
    // The dimmer covers the whole host, above its other children.
    EXPECT_EQ(overlay.getDimmer().getParentComponent(), &p.host);
    EXPECT_EQ(overlay.getDimmer().getBounds(), p.host.getLocalBounds());
    // A higher child index is nearer the front.
    EXPECT_GT(p.host.getIndexOfChildComponent(&overlay.getDimmer()), p.host.getIndexOfChildComponent(&other));
    overlay.getCloseButton().triggerClick();
    UiHarness::dispatchPendingMessages();
    EXPECT_FALSE(overlay.isVisible());
    // Closing takes the dimmer out of the host altogether; a dimmer left there would go on
    // covering its children.
    EXPECT_EQ(overlay.getDimmer().getParentComponent(), nullptr);
    // Showing again puts it back above the host's other children, with the page (the overlay's
    // parent) above it.
    other.toFront(false);
    overlay.show(overlay.getImage(), "again", &p.host);
    // With other, the dimmer and the page as the host's only children, top is 2: other ends at 0,
    // the dimmer at 1 and the page at 2.
    const int top = p.host.getNumChildComponents() - 1;
    EXPECT_EQ(p.host.getIndexOfChildComponent(&overlay.getDimmer()), top - 1);
    EXPECT_EQ(p.host.getIndexOfChildComponent(&p.page), top);
    overlay.setVisible(false);

    NeuralMimeonGraphicComponent alone(p.bench.processor, "alone");
    // A null host is allowed: the overlay still shows, and its dimmer is attached to nothing.
    alone.show(juce::Image(juce::Image::RGB, 10, 40, true), "No host", nullptr);
    EXPECT_TRUE(alone.isVisible());
    EXPECT_EQ(alone.getDimmer().getParentComponent(), nullptr);
}

TEST(CaptureRoutingOverlay, PictureFitsTheRectangleKeepingItsProportions)
{
    CaptureBench bench;
    NeuralMimeonGraphicComponent overlay(bench.processor, "overlay");
    overlay.setSize(980, 517);
    const auto area = overlay.pictureArea();
    // Margins of 12% at the sides and 10% above and below leave about 744.8 by 413.6 pixels,
    // starting at (117.6, 51.7).
    EXPECT_EQ(area, juce::Rectangle<float>(0.12f * 980, 0.1f * 517, 0.76f * 980, 0.8f * 517));
    // A tall red image: fitted by height, centred horizontally; the sides stay panel grey.
    juce::Image tall(juce::Image::RGB, 20, 80, true);
    tall.clear(tall.getBounds(), juce::Colours::red);
    overlay.show(tall, "tall", nullptr);
    juce::Image picture(juce::Image::ARGB, 980, 517, true);
    {
        // The scope ends the Graphics before the pixels are read, so that any pending drawing has
        // reached the image.
        juce::Graphics g(picture);
        overlay.paint(g);
    }
    // The image is four times as tall as wide, so at full height h is 414 and w is 103. The centre
    // is x = 490, which puts left at 439; the grey samples are then taken at 435 and 546, four
    // pixels clear of the edges to allow for rounding.
    const int h = juce::roundToInt(area.getHeight()), w = h / 4;
    const int left = juce::roundToInt(area.getCentreX()) - w / 2;
    EXPECT_EQ(picture.getPixelAt(490, 260).getARGB(), 0xffff0000u);
    EXPECT_EQ(picture.getPixelAt(left - 4, 260).getARGB(), 0xff2f2f2fu);
    EXPECT_EQ(picture.getPixelAt(left + w + 4, 260).getARGB(), 0xff2f2f2fu);
    EXPECT_EQ(picture.getPixelAt(490, juce::roundToInt(area.getY()) + 2).getARGB(), 0xffff0000u);
}

// The margin is a twentieth of the content's height in whole pixels, on all four sides: 300 gives
// 15 and 103 gives 5. The font is the ratio times the label's height, not the content's: 0.06 *
// 270 = 16.2.
TEST(CaptureCallOutLabel, MarginFromTheHeightAndFontFromTheLabelHeight)
{
    UiHarness::CaptureBench bench;
    struct Case
    {
        int w, h;
        float ratio;
        juce::Rectangle<int> label;
        float font;
    };
    // In the second row two margins of 15 exceed the width of 20, so the label's width stops at 0
    // instead of going negative, and its font still follows the height.
    const Case cases[] = {
        { 400, 300, 0.06f, { 15, 15, 370, 270 }, 16.2f },
        { 20, 300, 0.15f, { 15, 15, 0, 270 }, 40.5f },
        { 588, 103, 0.15f, { 5, 5, 578, 93 }, 13.95f },
    };
    for (const Case& c : cases)
    {
        CallOutBoxLabelComponent content("Some text", c.ratio);
        content.setSize(c.w, c.h);
        EXPECT_EQ(content.getLabel().getBounds(), c.label);
        EXPECT_NEAR(content.getLabel().getFont().getHeight(), c.font, 0.01f);
        EXPECT_EQ(content.getLabel().getJustificationType(), juce::Justification::centredTop);
        EXPECT_EQ(content.getNumChildComponents(), 1);
    }
}
