/*
 * Runs the delay pedal, whose time and tempo knobs share one spot, and its tap footswitch. The
 * knobs and switches come from the description built here; the footswitch is added by the
 * constructor, outside that description. On each refresh the sync parameter decides which of the
 * two knobs and read-outs is visible. A tap writes the time since the previous tap to the delay
 * time parameter, and the next refresh shows it.
 */
#include "Source/ui/rig/juce_ext/PedalDelayComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/processor/HostParameterTable.h"
#include "Source/ui/rig/juce_ext/EffectPedalViews.h"
#include "Source/ui/rig/juce_ext/HostParameterGesture.h"

#include "framework/application/units/TempoDivisions.h"
#include "framework/core/juce_ext/JuceString.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace hp = RigvaleHostParameters;

constexpr float dimmedTapAlpha = 0.4f;

/** A knob whose read-out sits at its own place rather than 35 units above it. */
PedalControlSpec knobWithLabelAt(int parameter, PedalValueText text, int dx, int y, PedalDesignPoint label)
{
    // Starts from an ordinary knob and changes only the place of its label.
    PedalControlSpec knob = pedalKnob(parameter, text, dx, y);
    knob.labelCentre = label;
    return knob;
}

PedalDescription describeDelay()
{
    // The face has two metal toggles and eight knobs, but only seven knob places are seen at once,
    // since time and tempo overlap.
    PedalDescription face;
    face.background = "PedalDelay.png";
    face.statusParameter = hp::delayStatus;
    face.footswitch.centre = { -97, 245 };
    face.led.centre = { 0, 33 };
    // The time and tempo knobs share one place and one read-out place.
    face.controls = { metalToggle(hp::delayBpmSync, { -62, 44 }),
                      metalToggle(hp::delayPosition, { 64, 44 }),
                      pedalKnob(hp::delayMix, PedalValueText::mapped(0.0f, 100.0f, 0, "%"), -65, 89),
                      knobWithLabelAt(hp::delayTime, PedalValueText::mapped(1.0f, 2000.0f, 0, "ms"), 1, 89, { 0, 141 }),
                      knobWithLabelAt(hp::delayTempo, PedalValueText::stepped(&PedalDelayComponent::divisionText), 1, 89, { 0, 141 }),
                      pedalKnob(hp::delayFeedback, PedalValueText::mapped(0.0f, 100.0f, 0, "%"), 65, 89),
                      knobWithLabelAt(hp::delayModDepth, PedalValueText::mapped(0.0f, 100.0f, 0, "%"), -128, 180, { -128, 144 }),
                      knobWithLabelAt(hp::delayModRate, PedalValueText::mapped(0.1f, 10.0f, 1, "Hz"), -65, 180, { -65, 144 }),
                      knobWithLabelAt(hp::delayHpf, PedalValueText::mapped(20.0f, 1000.0f, 0, "Hz"), 65, 179, { 65, 144 }),
                      knobWithLabelAt(hp::delayLpf, PedalValueText::mapped(1.0f, 22.05f, 1, "KHz"), 130, 179, { 130, 144 }) };
    return face;
}
} // namespace

juce::String PedalDelayComponent::timeText(float normalisedTime)
{
    // Position 0 gives 1 ms and position 1 gives longestTimeMs. With 2000 as the longest time, 0.5
    // gives 0.5 * 1999 + 1 = 1000.5, which is cut to 1000.
    const auto ms = static_cast<int>(std::trunc(static_cast<double>(normalisedTime) * (longestTimeMs - 1.0) + 1.0));
    return juce::String(ms) + " ms";
}

juce::String PedalDelayComponent::divisionText(float normalisedTempo)
{
    // The knob's position is turned into an index into the list of division names, so the read-out
    // changes in steps.
    return Ostrum::juce_ext::toJuceString(Ostrum::getDelayTempoDivisionNames()[Ostrum::tempoDivisionIndex(normalisedTempo)]);
}

PedalDelayComponent::PedalDelayComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name)
    : PedalView(processor, name, describeDelay()), clock([] { return juce::Time::currentTimeMillis(); })
{
    // Created before anything else in the body, because this class's layoutComponents uses the
    // footswitch without a check.
    tapFootswitch = std::make_unique<FilmStripKickButton>(RigvaleResourceLoader::getImage("ButtonFootswitchV2.png"), juce::String());
    addButton(tapFootswitch.get(), -1);
    // The learn target is the delay time parameter itself, with a range from 1 to the longest
    // time.
    tapFootswitch->setMidiLearnTarget(&processor, { hp::delayTime, 1.0f, static_cast<float>(longestTimeMs), {}, true });

    // The time read-out uses its own rounding during a drag as in the refresh, so it never
    // flickers between two rules; both read-outs stay where the refresh puts them and are not
    // typed into.
    getValueLabel(time)->valueToText = [](float position) { return timeText(position); };
    for (const Control c : { time, tempo })
    {
        KnobListeningValueLabel& label = *getValueLabel(c);
        label.alwaysVisible = true;
        label.setEditable(false, false);
        label.setVisible(true);
    }
    // Both read-outs get their first text here, so they are right before the first refresh, which
    // then hides one of them.
    getValueLabel(time)->setText(timeText(processor.getHostParameterValue(hp::delayTime)), juce::dontSendNotification);
    getValueLabel(tempo)->setText(divisionText(processor.getHostParameterValue(hp::delayTempo)), juce::dontSendNotification);
    // The common face laid itself out before this face could place its own control.
    layoutComponents();
}

PedalDelayComponent::~PedalDelayComponent() = default;

void PedalDelayComponent::refreshView()
{
    // The common refresh goes first, so that the visibility and text set below are what stands
    // when the tick ends.
    PedalView::refreshView();
    const bool sync = application.getHostParameterValue(hp::delayBpmSync) >= 0.5f;
    // Dimming is only a visual cue: the footswitch still takes clicks, and a tap still writes the
    // delay time while sync is on.
    tapFootswitch->setAlpha(sync ? dimmedTapAlpha : 1.0f);
    // Exactly one of the pair is shown. Both branches set the knob and its label together, so a
    // change of sync leaves nothing of the other behind.
    const Control shown = sync ? tempo : time;
    const Control hidden = sync ? time : tempo;
    getControl(shown).setVisible(true);
    getValueLabel(shown)->setVisible(true);
    getControl(hidden).setVisible(false);
    getValueLabel(hidden)->setVisible(false);
    // Reads the parameter that belongs to the visible knob, then formats it by the matching rule.
    const float value = application.getHostParameterValue(sync ? hp::delayTempo : hp::delayTime);
    getValueLabel(shown)->setText(sync ? divisionText(value) : timeText(value), juce::dontSendNotification);
}

void PedalDelayComponent::layoutComponents()
{
    PedalView::layoutComponents();
    // Placing needs a design size, so a layout that comes before the face is sized leaves the
    // footswitch where it is.
    if (resizeHelper != nullptr && resizeHelper->getDesignWidth() > 0)
        placeControl(*tapFootswitch, { 100, 245 }, 0.35f);
}

void PedalDelayComponent::buttonClicked(juce::Button* button)
{
    if (button == tapFootswitch.get())
        tapDelayTime();
}

// Sets the delay time to the gap between this tap and the one before.
void PedalDelayComponent::tapDelayTime()
{
    const int64_t now = clock();
    const double since = static_cast<double>(now - previousTapMs) / longestTimeMs;
    // A negative previousTapMs means there was no earlier tap, and the longest time is written.
    // Otherwise, with 2000 as the longest time, a gap of 500 ms gives 0.25, and 3000 ms is held to
    // 1. A clock set back between taps gives a negative gap, held to 0.
    const auto value = static_cast<float>(previousTapMs < 0 ? 1.0 : std::clamp(since, 0.0, 1.0));
    // Updated on every tap, even after a long pause, so a pause spoils one reading and the
    // following tap measures correctly again.
    previousTapMs = now;
    writeAsOneGesture(application, hp::delayTime, value);
}
