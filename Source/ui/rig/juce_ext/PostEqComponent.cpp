/*
 * Builds the post equaliser page from one table, in which each row ties a host parameter to a
 * knob, its read-out and its design points. The constructor creates and wires the controls from
 * it, refreshView copies the host's values into them, and layoutComponents places them through
 * RigPage::placeCentred. compactLayout is read by both paint and layoutComponents, so changing it
 * takes a new layout and a repaint.
 */
#include "Source/ui/rig/juce_ext/PostEqComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/rig/juce_ext/RigPagePlacement.h"

#include "framework/core/juce_ext/JuceString.h"

namespace
{
constexpr int knobFrames = 111;
constexpr float knobScale = 0.55f;
constexpr float switchScale = 0.5f;
// The compact layout crops 159 rows off the top of a 637-row background, so the switch moves from
// 368 to 209 to stay on its drawn place.
constexpr int switchX = 851, switchFullY = 368, switchCompactY = 209;
// The value read-outs' size in design units.
constexpr int labelWidth = 90, labelHeight = 22;
} // namespace

// A row's index is also the index of its knob and read-out. Parameters run on from 62 in that
// order, but the places do not: 73 sits at the left of the lower row.
const std::array<PostEqComponent::KnobSpot, PostEqComponent::knobCount>& PostEqComponent::knobSpots()
{
    // The upper row sits at y 260 (compact 100), the lower at 368 (209); the read-outs 50 units
    // above their knobs. The low-shelf gain's unit has a leading blank of its own.
    static const std::array<KnobSpot, knobCount> spots{ {
        { 62, 10.0f, 400.0f, 0, "Hz", 216, 260, 100, 210, 50 },
        { 63, 40.0f, 1000.0f, 0, "Hz", 318, 260, 100, 210, 50 },
        { 64, -18.0f, 18.0f, 1, " dB", 318, 368, 209, 318, 159 },
        { 65, 10.0f, 4000.0f, 0, "Hz", 423, 260, 100, 210, 50 },
        { 66, -18.0f, 18.0f, 1, "dB", 528, 260, 100, 210, 50 },
        { 67, 0.1f, 5.0f, 1, "", 640, 260, 100, 210, 50 },
        { 68, 1.0f, 22.0f, 1, "KHz", 423, 368, 209, 318, 159 },
        { 69, -18.0f, 18.0f, 1, "dB", 528, 368, 209, 318, 159 },
        { 70, 0.1f, 5.0f, 1, "", 640, 368, 209, 318, 159 },
        { 71, 0.8f, 22.0f, 1, "KHz", 744, 260, 100, 210, 50 },
        { 72, -18.0f, 18.0f, 1, "dB", 744, 368, 209, 318, 159 },
        { 73, 2.0f, 22.0f, 1, "KHz", 216, 368, 209, 318, 159 },
        { 74, -18.0f, 18.0f, 1, "dB", 851, 260, 100, 210, 50 },
    } };
    return spots;
}

PostEqComponent::PostEqComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name)
    : AudioApplicationEditor(processor, name)
{
    const juce::Image knobStrip = RigvaleResourceLoader::getImage("KnobEqV2.png");
    // Everything is created before the wiring loop, because getKnob and getValueLabel dereference
    // these pointers.
    for (int i = 0; i < knobCount; ++i)
    {
        knobs[static_cast<size_t>(i)] = std::make_unique<FilmStripKnob>(knobStrip, knobFrames, false, juce::String());
        labels[static_cast<size_t>(i)] = std::make_unique<KnobListeningValueLabel>();
    }
    statusSwitch = std::make_unique<FilmStripToggleButton>(RigvaleResourceLoader::getImage("ButtonEqV2.png"), 0, juce::String());

    for (int i = 0; i < knobCount; ++i)
    {
        const KnobSpot& spot = knobSpots()[static_cast<size_t>(i)];
        FilmStripKnob& knob = getKnob(i);
        KnobListeningValueLabel& label = getValueLabel(i);
        knob.attachValueLabel(
            &label, Ostrum::ParameterTextToValueMapper(spot.start, spot.end, 0, spot.decimals, Ostrum::String::fromUTF8(spot.unit)));
        attachKnobToParameter(&knob, spot.parameter, -1);
        // The size must be set before the first layout, since placeCentred takes the size it finds
        // then as the natural one.
        label.setSize(labelWidth, labelHeight);
        addChildComponent(label);
        knob.setMidiLearnTarget(&processor, { spot.parameter, 0.0f, 1.0f, {}, false });
    }

    attachButtonToParameter(statusSwitch.get(), statusParameter, -1);
    // The background shows the switch state, so a click repaints the page at once.
    statusSwitch->onStateChange = [this] { repaint(); };
    statusSwitch->setMidiLearnTarget(&processor, { statusParameter, 0.0f, 1.0f, {}, false });

    // JUCE does not draw what lies behind an opaque component, so covering the page falls to the
    // background picture.
    setOpaque(true);
    setDesignSize(980, 637);
}

PostEqComponent::~PostEqComponent() = default;

bool PostEqComponent::isOn() const { return application.getHostParameterValue(statusParameter) >= 0.5f; }

void PostEqComponent::paint(juce::Graphics& g)
{
    RigPage::drawBackground(g, RigvaleResourceLoader::getImage(isOn() ? "PostEqViewOn.png" : "PostEqViewOff.png"), getLocalBounds(),
                            compactLayout);
}

void PostEqComponent::refreshView()
{
    // Without dontSendNotification a polled value would be reported like a user's edit.
    for (int i = 0; i < knobCount; ++i)
        getKnob(i).setValue(application.getHostParameterValue(knobSpots()[static_cast<size_t>(i)].parameter), juce::dontSendNotification);
    const bool on = isOn();
    // Repaints only when the host changed the state. After a click the button has already flipped,
    // so this test fails and onStateChange does the repaint.
    if (statusSwitch->getToggleState() != on)
    {
        statusSwitch->setToggleState(on, juce::dontSendNotification);
        repaint();
    }
}

void PostEqComponent::layoutComponents()
{
    // Without the helper there is no page scale to place by.
    if (resizeHelper == nullptr)
        return;
    for (int i = 0; i < knobCount; ++i)
    {
        const KnobSpot& spot = knobSpots()[static_cast<size_t>(i)];
        RigPage::placeCentred(*resizeHelper, getKnob(i), { spot.x, compactLayout ? spot.compactY : spot.fullY }, knobScale);
        RigPage::placeCentred(*resizeHelper, getValueLabel(i), { spot.x, compactLayout ? spot.labelCompactY : spot.labelFullY });
    }
    RigPage::placeCentred(*resizeHelper, *statusSwitch, { switchX, compactLayout ? switchCompactY : switchFullY }, switchScale);
}
