// The capture wizard's settings page: the eight-knob and five-knob layouts by trace type, the
// tone stack list and its selection, the tone controls a tone stack has, the microphone pad's
// drags on the page, and what each control writes into the trace (and what a refresh does not).
#include "Source/ui/capture/juce_ext/CallOutBoxLabelComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSettingsComponent.h"
#include "tests/ui/harness/CaptureBench.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/SyntheticMouse.h"

#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

#include <cmath>

using Page = NeuralMimeonPageSettingsComponent;
using UiHarness::CaptureBench;

namespace
{
struct SettingsPage
{
    // The trace gets its type and tone stack before the page is built, so the first showing
    // already lays out for them. The job callback is set before the page is shown, so a job asked
    // for by the mere showing would be recorded too.
    explicit SettingsPage(const char* type, int mode = 0, int width = 980, const char* tonestack = nullptr)
    {
        bench.setMetadata("TraceType", type);
        if (tonestack != nullptr)
            bench.setMetadata("TonestackModel", tonestack);
        page = std::make_unique<Page>(
            bench.processor, *bench.manager,
            [this](const Ostrum::String& key, const Ostrum::Variant& value) {
                // Records what the page sends to the preview player as "key=value". The lambda
                // captures this, so the struct must stay where it was built.
                player.add(Ostrum::juce_ext::toJuceString(key) + "=" + Ostrum::juce_ext::toJuceString(value.toString()));
            },
            mode);
        page->onRunMatchJob = [this](const juce::String& title) { jobs.add(title); };
        page->setSize(width, juce::roundToInt(width * 517.0 / 980.0));
        page->setVisible(true);
        bench.preview.clear();
    }

    float parameter(int index) const { return bench.manager->currentTrace.getParameter(index).value; }

    // Writes X, Y, distance and angle straight into trace parameters 8 to 11, past the page's
    // controls, then refreshes so that the graphics stand where a drag will look for them. The log
    // is cleared last, so a drag's writes stand alone.
    void setMicrophone(float x, float y, float z, float angle)
    {
        for (const auto& [index, value] : { std::pair{ 8, x }, std::pair{ 9, y }, std::pair{ 10, z }, std::pair{ 11, angle } })
            bench.manager->currentTrace.setValue(index, value);
        page->refreshView();
        bench.preview.clear();
    }

    /** Leaving the page and coming back. */
    void revisit()
    {
        page->setVisible(false);
        page->setVisible(true);
    }

    double scale() const { return page->getWidth() / 980.0; }

    // Turns units of the 980 wide design into pixels, each coordinate rounded by itself: at width
    // 1225 the scale is 1.25 and a design value of 60 becomes 75.
    juce::Point<int> designPoint(double x, double y) const { return { juce::roundToInt(x * scale()), juce::roundToInt(y * scale()) }; }

    CaptureBench bench;
    std::unique_ptr<Page> page;
    juce::StringArray jobs, player;
};

/** The root menu's items and sub-menus by text. */
juce::StringArray rootMenu(juce::ComboBox& box)
{
    juce::StringArray texts;
    // The iterator does not descend, so a sub-menu counts as one entry, marked with ">", and its
    // models are not listed. next() has to run before the first getItem().
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu()); it.next();)
        texts.add(it.getItem().isSeparator ? "-" : it.getItem().text + (it.getItem().subMenu != nullptr ? ">" : ""));
    return texts;
}
} // namespace

TEST(CaptureSettingsPage, TraceTypeDecidesTheLayout)
{
    struct Case
    {
        const char* type;
        bool stomp, cabinet;
    };
    // Only the exact type "Stomp" gives the stomp layout. A stomp combined with an amplifier, and
    // also an empty type, takes the amplifier layout, and the cabinet part appears just for the
    // types that end in "Cab".
    const Case cases[] = {
        { "", false, false },
        { "Amp", false, false },
        { "Stomp + Amp", false, false },
        { "Amp + Cab", false, true },
        { "Stomp + Amp + Cab", false, true },
        { "Stomp", true, false },
    };
    // The columns left to right (knob indices) and the first column's x.
    const std::vector<int> eight = { Page::gainKnob,     Page::bassKnob,      Page::middleKnob, Page::trebleKnob,
                                     Page::presenceKnob, Page::resonanceKnob, Page::masterKnob, Page::levelKnob };
    const std::vector<int> five = { Page::gainKnob, Page::bassKnob, Page::middleKnob, Page::trebleKnob, Page::masterKnob };
    for (int width : { 980, 1225 })
        for (const Case& c : cases)
        {
            SCOPED_TRACE(juce::String(c.type) + " at " + juce::String(width));
            SettingsPage p(c.type, 0, width);
            Page& page = *p.page;
            const double s = p.scale();
            EXPECT_EQ(page.getSectionLabel().getText(), c.stomp ? "Stomp:" : "Amplifier:");
            EXPECT_EQ(page.getSectionLabel().getBounds().getCentre(), p.designPoint(490, 60));
            const std::vector<int>& columns = c.stomp ? five : eight;
            // The columns are 70 units apart and centred on 490, the middle of the design: eight
            // run from 245 to 735, five from 350 to 630.
            const int firstX = c.stomp ? 350 : 245;
            for (size_t i = 0; i < columns.size(); ++i)
            {
                const int x = firstX + 70 * static_cast<int>(i);
                FilmStripKnob& knob = page.getKnob(columns[i]);
                EXPECT_TRUE(knob.isVisible()) << columns[i];
                EXPECT_NEAR(knob.getBounds().getCentreX(), x * s, 1.0) << columns[i];
                EXPECT_NEAR(knob.getBounds().getCentreY(), 105 * s, 1.0) << columns[i];
                EXPECT_EQ(knob.getWidth(), juce::roundToInt(knob.getFrameWidth() * 0.33 * s));
                EXPECT_EQ(page.getNameLabel(columns[i]).getBounds().getCentre(), p.designPoint(x, 140));
                // The value label is moved, never resized.
                EXPECT_EQ(page.getValueLabel(columns[i]).getBounds().getCentre(), p.designPoint(x, 60));
                // The width of 48 holds at both page widths, unlike that of the knobs, which grows
                // with the scale.
                EXPECT_EQ(page.getValueLabel(columns[i]).getWidth(), 48);
                EXPECT_FALSE(page.getValueLabel(columns[i]).isVisible());
            }
            for (int k : { Page::presenceKnob, Page::resonanceKnob, Page::levelKnob })
            {
                EXPECT_EQ(page.getKnob(k).isVisible(), !c.stomp);
                EXPECT_EQ(page.getNameLabel(k).isVisible(), !c.stomp);
            }
            for (juce::Component* shownUnlessStomp :
                 std::initializer_list<juce::Component*>{ &page.getToneStackLabel(), &page.getToneStackBox(), &page.getMatchButton(),
                                                          &page.getMatchInfoButton(), &page.getDisclaimerLabel() })
                EXPECT_EQ(shownUnlessStomp->isVisible(), !c.stomp) << shownUnlessStomp->getName();
            // The box is placed by its top left corner, not by its centre like the buttons below:
            // at scale 1.25, 405 and 155 become 506 and 194.
            EXPECT_EQ(page.getToneStackBox().getPosition(), juce::Point<int>(juce::roundToInt(405 * s), juce::roundToInt(155 * s)));
            EXPECT_EQ(page.getMatchButton().getBounds().getCentre(), p.designPoint(490, 432));
            EXPECT_EQ(page.getMatchInfoButton().getBounds().getCentre(), p.designPoint(645, 432));

            for (juce::Component* cabinetPart : std::initializer_list<juce::Component*>{
                     &page.getCabinetBackground(), &page.getCabinetLabel(), &page.getMicSide(), &page.getMicPointer() })
                EXPECT_EQ(cabinetPart->isVisible(), c.cabinet);
            // Knob indices from amplifierKnobCount on belong to the cabinet, so this boundary has
            // to stay right when knobs are added or reordered.
            for (int k = Page::amplifierKnobCount; k < Page::knobCount; ++k)
                EXPECT_EQ(page.getKnob(k).isVisible(), c.cabinet) << k;
            if (c.cabinet)
            {
                EXPECT_EQ(page.getCabinetBackground().getBounds().getCentre(), p.designPoint(490, 310));
                EXPECT_FALSE(page.getCabinetBackground().getBounds().isEmpty());
                EXPECT_NEAR(page.getKnob(Page::angleKnob).getBounds().getCentreX(), 549 * s, 1.0);
                EXPECT_NEAR(page.getKnob(Page::cabinetResonanceKnob).getBounds().getCentreY(), 357 * s, 1.0);
                EXPECT_EQ(page.getValueLabel(Page::lowPassKnob).getBounds().getCentre(), p.designPoint(594, 283));
            }
        }
}

TEST(CaptureSettingsPage, ToneStackListFollowsTheTraceKindAndShowsTheTracesModel)
{
    SettingsPage p("Amp + Cab", 0, 980, "TonestackModelJCM800");
    juce::ComboBox& box = p.page->getToneStackBox();
    const juce::StringArray amp = rootMenu(box);
    // The two extra entries are the generic model and the separator; the rest is one sub-menu for
    // each maker.
    ASSERT_EQ(amp.size(), 2 + 13);
    EXPECT_EQ(amp.joinIntoString("|"),
              "Generic Amp|-|Ampeg>|Bogner>|Diezel>|Driftwood>|EVH>|Fender>|Hiwatt>|Marshall>|Mesa Boogie>|Orange>|"
              "Peavey>|Soldano>|Vox>");
    // An id is the model's place in the table plus one, because id 0 means "nothing selected" in a
    // ComboBox: place 3 has id 4. Both lists share this numbering, so the generic stomp below, at
    // place 1, has id 2.
    EXPECT_EQ(box.getSelectedId(), 3 + 1);
    EXPECT_EQ(box.getText(), "JCM800");

    // Between two visits the trace became a stomp: its list and its generic model.
    p.bench.setMetadata("TraceType", "Stomp");
    p.bench.setMetadata("TonestackModel", "TonestackModelGenericStomp");
    p.revisit();
    const juce::StringArray stomp = rootMenu(box);
    ASSERT_EQ(stomp.size(), 2 + 9);
    EXPECT_EQ(stomp.joinIntoString("|"),
              "Generic Stomp|-|Boss>|EarthQuaker Devices>|Horizon Devices>|Ibanez>|Klon>|Maxon>|TC Electronic>|Tech 21>|Xotic>");
    EXPECT_EQ(box.getSelectedId(), 1 + 1);

    // A model the table does not know shows the generic amplifier.
    p.bench.setMetadata("TraceType", "Amp");
    // The unknown key is replaced only in what the box shows; the empty log at the end proves that
    // the page writes no generic key in its stead.
    p.bench.setMetadata("TonestackModel", "TonestackModelNoSuchThing");
    p.revisit();
    EXPECT_EQ(rootMenu(box)[0], "Generic Amp");
    EXPECT_EQ(box.getText(), "Generic Amp");
    // Showing the page selected quietly: nothing written, no job.
    EXPECT_TRUE(p.bench.preview.empty());
    EXPECT_TRUE(p.jobs.isEmpty());
}

TEST(CaptureSettingsPage, ChoosingAToneStackWritesItsKeyAndAsksForTheJob)
{
    SettingsPage p("Amp");
    juce::ComboBox& box = p.page->getToneStackBox();
    // A choice in the pop-up menu reaches the box as an asynchronous change.
    box.setSelectedId(3 + 1, juce::sendNotificationAsync);
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(p.bench.metadata("TonestackModel"), "TonestackModelJCM800");
    EXPECT_EQ(p.bench.preview, std::vector<std::string>{ "TonestackModel=TonestackModelJCM800" });
    EXPECT_EQ(p.jobs, juce::StringArray(Page::tonestackJobTitle));

    // The item already selected: no change, no write, no job.
    box.setSelectedId(3 + 1, juce::sendNotificationAsync);
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(p.jobs.size(), 1);
    EXPECT_EQ(p.bench.preview.size(), 1u);

    // Coming back shows the choice without asking again.
    p.revisit();
    EXPECT_EQ(box.getText(), "JCM800");
    EXPECT_EQ(p.jobs.size(), 1);

    // Without the wizard's callback a choice only writes the key.
    p.page->onRunMatchJob = nullptr;
    box.setSelectedId(25 + 1, juce::sendNotificationAsync);
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(p.bench.metadata("TonestackModel"), "TonestackModelMarshallJTM45");
    EXPECT_EQ(p.jobs.size(), 1);
}

TEST(CaptureSettingsPage, ToneControlsFollowTheToneStack)
{
    struct Case
    {
        const char* type;
        const char* tonestack;
        bool bass, middle;
        const char* third;
    };
    // The type decides together with the model. The same model with one tone control switches bass
    // and middle off and renames treble to TONE under "Amp", but under "Stomp" all three stay as
    // they are. An empty type follows the amplifier rules.
    const Case cases[] = {
        { "Amp", "TonestackModelJCM800", true, true, "TREBLE" },                       // bass, middle and treble
        { "Amp + Cab", "TonestackModelOrangeRockerverbClean", true, false, "TREBLE" }, // bass and treble
        { "Stomp + Amp", "TonestackModelBossHM2", true, false, "TREBLE" },
        { "Amp", "TonestackModelIbanezTS9", false, false, "TONE" }, // one tone control
        { "", "TonestackModelKlonCentaur", false, false, "TONE" },
        { "Stomp", "TonestackModelIbanezTS9", true, true, "TREBLE" }, // a stomp keeps all three
        { "Stomp", "TonestackModelGenericStomp", true, true, "TREBLE" },
        { "Amp", "TonestackModelNoSuchThing", true, true, "TREBLE" }, // the generic amplifier's three
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.type) + " " + c.tonestack);
        SettingsPage p(c.type, 0, 980, c.tonestack);
        Page& page = *p.page;
        for (const auto& [knob, enabled] : { std::pair{ Page::bassKnob, c.bass }, std::pair{ Page::middleKnob, c.middle } })
        {
            EXPECT_EQ(page.getKnob(knob).isEnabled(), enabled);
            EXPECT_FLOAT_EQ(page.getKnob(knob).getAlpha(), enabled ? 1.0f : 0.2f);
            EXPECT_EQ(page.getNameLabel(knob).isEnabled(), enabled);
        }
        EXPECT_EQ(page.getNameLabel(Page::trebleKnob).getText(), c.third);
        // These knobs do not depend on the tone stack in any case here; under "Stomp" two of them
        // are hidden, yet they must stay enabled.
        for (int k : { Page::gainKnob, Page::trebleKnob, Page::masterKnob, Page::presenceKnob, Page::levelKnob })
        {
            EXPECT_TRUE(page.getKnob(k).isEnabled());
            EXPECT_FLOAT_EQ(page.getKnob(k).getAlpha(), 1.0f);
        }
    }
}

TEST(CaptureSettingsPage, EachKnobWritesItsOneParameterAndARefreshWritesNothing)
{
    SettingsPage p("Stomp + Amp + Cab");
    // Indexed by knob, this holds trace parameter numbers. The two orders differ: knob 4 writes
    // parameter 1, and knobs 5 and 6 write parameters 6 and 5. Parameters 8 and 9, the
    // microphone's X and Y, are absent because they have no knob and are set by dragging.
    const int expected[Page::knobCount] = { 0, 2, 3, 4, 1, 6, 5, 7, 10, 11, 12, 13, 14 };
    for (int k = 0; k < Page::knobCount; ++k)
    {
        SCOPED_TRACE(k);
        // Each knob gets its own value, from 0.05 up to 0.89, so a write with another knob's
        // number cannot pass. Knob 8, for example, gets 0.61 and must log "P10=0.610000" and
        // nothing else.
        const float value = 0.05f + 0.07f * static_cast<float>(k);
        p.bench.preview.clear();
        p.page->getKnob(k).setValue(value, juce::sendNotificationSync);
        EXPECT_EQ(p.bench.preview,
                  std::vector<std::string>{ ("P" + juce::String(expected[k]) + "=" + std::to_string(value)).toStdString() });
        EXPECT_FLOAT_EQ(p.parameter(expected[k]), value);
    }
    // The value labels read in the knobs' own units.
    p.page->getKnob(Page::gainKnob).setValue(0.5, juce::sendNotificationSync);
    p.page->getKnob(Page::angleKnob).setValue(1.0, juce::sendNotificationSync);
    p.page->getKnob(Page::highPassKnob).setValue(0.0, juce::sendNotificationSync);
    p.page->getKnob(Page::lowPassKnob).setValue(1.0, juce::sendNotificationSync);
    EXPECT_EQ(p.page->getValueLabel(Page::gainKnob).getText(), "5.0");
    EXPECT_EQ(p.page->getValueLabel(Page::angleKnob).getText(), juce::String::fromUTF8("45 \xc2\xb0"));
    EXPECT_EQ(p.page->getValueLabel(Page::highPassKnob).getText(), "10 Hz");
    EXPECT_EQ(p.page->getValueLabel(Page::lowPassKnob).getText(), "22 KHz");

    // The trace changed elsewhere: a refresh shows it and writes nothing back.
    for (int i = 0; i < 15; ++i)
        p.bench.manager->currentTrace.setValue(i, 0.9f - 0.05f * static_cast<float>(i));
    p.bench.preview.clear();
    p.page->refreshView();
    EXPECT_TRUE(p.bench.preview.empty());
    // The fifteen trace values fall from 0.9 to 0.2 in steps of 0.05 and are all different, so two
    // exchanged knobs cannot pass.
    for (int k = 0; k < Page::knobCount; ++k)
        EXPECT_FLOAT_EQ(static_cast<float>(p.page->getKnob(k).getValue()), 0.9f - 0.05f * static_cast<float>(expected[k])) << k;
    // The pointer graphic's own value is the angle, parameter 11: 0.9 - 0.55 = 0.35.
    EXPECT_FLOAT_EQ(static_cast<float>(p.page->getMicPointer().getValue()), 0.9f - 0.05f * 11);
}

TEST(CaptureSettingsPage, MicrophoneGraphicsFollowTheTraceAndMoveOnlyWhenItMoved)
{
    SettingsPage p("Amp + Cab", 0, 1225);
    Page& page = *p.page;
    // The first refresh placed both graphics from the trace's centre microphone.
    EXPECT_NEAR(page.getMicPointer().getBounds().getCentreX(), (215 + 264 * 0.5) * 1.25, 1.0);
    EXPECT_NEAR(page.getMicSide().getBounds().getCentreY(), 330 * 1.25, 1.0);

    // Shown where the pad lets it be: Y held to 0.62, then inside the circle.
    p.setMicrophone(0.9f, 0.95f, 0.5f, 0.4f);
    // Y = 0.95 is held to 0.62 first. (0.9, 0.62) is then 0.4176 from the centre, inside the
    // radius of 0.5, so the clamp leaves it alone. Without the first step the point would lie
    // 0.602 away and X would be pulled in as well.
    float x = 0.9f, y = 0.62f;
    MicrophonePad::clampToUnitCircle(x, y);
    EXPECT_NEAR(page.getMicPointer().getBounds().getCentreX(), (215 + 264 * x) * 1.25, 1.0);
    EXPECT_NEAR(page.getMicPointer().getBounds().getCentreY(), (232 + 264 * y) * 1.25, 1.0);
    // The side view spreads X over 96 units from 632 and, vertically, the distance over 48 units
    // from 330. X = 0.9 gives 718.4 units or 898 pixels, and distance 0.5 gives 354 units or 442.5
    // pixels.
    EXPECT_NEAR(page.getMicSide().getBounds().getCentreX(), (632 + 96 * x) * 1.25, 1.0);
    EXPECT_NEAR(page.getMicSide().getBounds().getCentreY(), (330 + 48 * 0.5) * 1.25, 1.0);

    // A refresh with the microphone where it was leaves the graphics alone.
    page.getMicPointer().setTopLeftPosition(0, 0);
    page.refreshView();
    EXPECT_EQ(page.getMicPointer().getPosition(), juce::Point<int>(0, 0));
    // Turning it does not move it either; the graphics show the angle as their frame.
    p.bench.manager->currentTrace.setValue(11, 1.0f);
    page.refreshView();
    EXPECT_EQ(page.getMicPointer().getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(page.getMicPointer().getFrameIndex(), 44);
    EXPECT_EQ(page.getMicSide().getFrameIndex(), 0); // its strip runs backwards
}

TEST(CaptureSettingsPage, MicrophoneDragsOnThePage)
{
    // At 45 degrees the radius of 0.5 has a share of 0.3536 along each axis, so d is 0.5 + 0.3536
    // = 0.8536.
    const float d = static_cast<float>((std::sqrt(0.5) + 1.0) / 2.0); // the circle's edge along a diagonal
    enum Graphic
    {
        pointer,
        side,
        elsewhere
    };
    struct Case
    {
        const char* name;
        MicrophonePad::Position start;
        Graphic on;
        juce::ModifierKeys buttons;
        // The test scales these by the page's scale, so both page widths must end at the same
        // values. On the top view 264 units make 1 for X and Y; on the side view 96 make 1 for X
        // and 48 for the distance. A right drag turns the angle by 1 over 48 units.
        double dx, dy; // design units
        int steps;
        MicrophonePad::Position end;
    };
    const auto left = juce::ModifierKeys::leftButtonModifier, right = juce::ModifierKeys::rightButtonModifier;
    // 66 / 264 moves X and Y by 0.25. The drag of 400 both ways is pulled back to the edge at (d,
    // d), and only then is Y held to 0.62; the other order would put X near 1. The side drag past
    // the circle moves X by 48 / 96 / 8 = 0.0625 a step: 0.75 is the last value inside, as 0.8125
    // lies beyond 0.8. Its distance aims at 0.2 - 1 and stops at 0. Turning by 24 / 48 adds 0.5 to
    // 0.3, and 96 units down take 0.6 to 0.
    const Case cases[] = {
        { "top view inside the circle", { 0.5f, 0.5f, 0.0f, 0.0f }, pointer, left, 66, -66, 4, { 0.75f, 0.25f, 0.0f, 0.0f } },
        { "top view beyond the corner: on the edge, Y held",
          { 0.5f, 0.5f, 0.0f, 0.0f },
          pointer,
          left,
          400,
          400,
          4,
          { d, 0.62f, 0.0f, 0.0f } },
        { "top view below the pad", { 0.5f, 0.3f, 0.0f, 0.0f }, pointer, left, 0, 300, 4, { 0.5f, 0.62f, 0.0f, 0.0f } },
        { "side view: X and distance", { 0.5f, 0.5f, 0.2f, 0.0f }, side, left, 24, 24, 4, { 0.75f, 0.5f, 0.7f, 0.0f } },
        // (X, start Y) leaves the circle past X = 0.8: X keeps its last value inside, Z goes on.
        { "side view past the circle", { 0.5f, 0.1f, 0.2f, 0.0f }, side, left, 48, -48, 8, { 0.75f, 0.1f, 0.0f, 0.0f } },
        { "right drag on the pointer turns it", { 0.3f, 0.4f, 0.5f, 0.3f }, pointer, right, 30, -24, 4, { 0.3f, 0.4f, 0.5f, 0.8f } },
        { "right drag on the side view turns it", { 0.3f, 0.4f, 0.5f, 0.6f }, side, right, 0, 96, 4, { 0.3f, 0.4f, 0.5f, 0.0f } },
        { "a press elsewhere does nothing", { 0.3f, 0.4f, 0.5f, 0.6f }, elsewhere, left, 50, 50, 4, { 0.3f, 0.4f, 0.5f, 0.6f } },
    };
    for (int width : { 980, 1225 })
        for (const Case& c : cases)
        {
            SCOPED_TRACE(juce::String(c.name) + " at " + juce::String(width));
            SettingsPage p("Stomp + Amp + Cab", 0, width);
            p.setMicrophone(c.start.x, c.start.y, c.start.z, c.start.angle);
            const double s = p.scale();
            // Read after setMicrophone, so the press hits the graphic at its start position. The
            // design point (800, 250) lies clear of both graphics.
            const juce::Point<float> from = c.on == pointer ? p.page->getMicPointer().getBounds().getCentre().toFloat()
                                            : c.on == side  ? p.page->getMicSide().getBounds().getCentre().toFloat()
                                                            : juce::Point<float>(static_cast<float>(800 * s), static_cast<float>(250 * s));
            const juce::Point<float> to = from + juce::Point<double>(c.dx * s, c.dy * s).toFloat();
            UiHarness::drag(*p.page, from, to, c.steps, c.buttons);
            // One pixel of the drag is 1 / 264 of the pad at least.
            constexpr float pixel = 1.0f / 200.0f;
            EXPECT_NEAR(p.parameter(8), c.end.x, pixel);
            EXPECT_NEAR(p.parameter(9), c.end.y, pixel);
            EXPECT_NEAR(p.parameter(10), c.end.z, pixel);
            EXPECT_NEAR(p.parameter(11), c.end.angle, pixel);
            // The values alone would not reveal a needless write of the same number, so the log is
            // checked too: it may be empty just for the press elsewhere.
            EXPECT_EQ(p.bench.preview.empty(), c.on == elsewhere);
        }
}

TEST(CaptureSettingsPage, DoubleClickCentresTheMicrophoneAndHiddenGraphicsTakeNoPress)
{
    for (bool onSide : { false, true })
    {
        SettingsPage p("Amp + Cab");
        p.setMicrophone(0.3f, 0.2f, 0.6f, 0.7f);
        FilmStripKnob& graphic = onSide ? p.page->getMicSide() : p.page->getMicPointer();
        UiHarness::click(*p.page, graphic.getBounds().getCentre().toFloat(), 2);
        // The list is exact: neither press of the double click may log a write of its own, and the
        // reset runs through parameters 8 to 11 in order, to the centre at distance 0 and angle 0.
        EXPECT_EQ(p.bench.preview, (std::vector<std::string>{ "P8=0.500000", "P9=0.500000", "P10=0.000000", "P11=0.000000" }));
    }
    // Without the cabinet the graphics are hidden: a press where they would be does nothing.
    SettingsPage p("Amp");
    p.setMicrophone(0.5f, 0.5f, 0.0f, 0.0f);
    // With X and Y at 0.5 the pointer would be centred half of 264, which is 132, from the pad's
    // corner at (215, 232), so these presses would hit it if it were shown.
    const juce::Point<float> centre = p.designPoint(215 + 132, 232 + 132).toFloat();
    UiHarness::click(*p.page, centre, 2);
    UiHarness::drag(*p.page, centre, centre + juce::Point<float>(40, 40));
    EXPECT_TRUE(p.bench.preview.empty());
}

TEST(CaptureSettingsPage, TitleMatchButtonInformationAndReset)
{
    SettingsPage edit("Amp", 1);
    EXPECT_EQ(edit.page->getTitleLabel().getText(), "Settings");
    SettingsPage p("Amp", 0);
    EXPECT_EQ(p.page->getTitleLabel().getText(), "Settings (Optional)");
    EXPECT_TRUE(p.page->canProceed());

    p.page->getMatchButton().triggerClick();
    // triggerClick posts the click as a message, so the callback runs only once messages are
    // dispatched.
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(p.jobs, juce::StringArray(Page::matchJobTitle));
    p.page->onRunMatchJob = nullptr;
    p.page->getMatchButton().triggerClick();
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(p.jobs.size(), 1);

    // The information call-out opens over the page with the matching text.
    p.page->getMatchInfoButton().triggerClick();
    // The call-out opens through the message loop, so the test pumps until one appears among the
    // page's children, and stops here if none does, before its content is looked for.
    ASSERT_TRUE(UiHarness::pumpUntil([&] {
        for (juce::Component* child : p.page->getChildren())
            if (dynamic_cast<juce::CallOutBox*>(child) != nullptr)
                return true;
        return false;
    }));
    CallOutBoxLabelComponent* content = nullptr;
    for (juce::Component* child : p.page->getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*>(child))
            for (juce::Component* inner : box->getChildren())
                if (auto* label = dynamic_cast<CallOutBoxLabelComponent*>(inner))
                    content = label;
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->getLabel().getText().startsWith("The 'Match Settings To Trace' option"));
    EXPECT_TRUE(content->getLabel().getText().endsWith("*The Gain control cannot be matched by this process."));
    EXPECT_EQ(content->getWidth(), 490);

    // A restart of the capture only turns the preview player's raw preview off.
    p.page->resetPage();
    // This goes out through the player callback given to the constructor, not through the trace,
    // so the preview log has to stay empty.
    EXPECT_EQ(p.player, juce::StringArray("PreviewRawTrace=false"));
    EXPECT_TRUE(p.bench.preview.empty());
}
