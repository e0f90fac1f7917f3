#pragma once

// The post delay's face: the common pedal face with two metal toggles (tempo sync and position),
// a free time knob and a tempo-division knob in one place of which only one shows (by the sync
// switch), and a second footswitch that taps the free time: each press sets the time to the time
// since the previous press.

#include "Source/ui/rig/juce_ext/PedalView.h"
#include "Source/ui/shell/juce_ext/FilmStripKickButton.h"

#include <cstdint>
#include <functional>

class PedalDelayComponent : public PedalView
{
public:
    /** The controls in the description's order. */
    enum Control
    {
        bpmSync,
        position,
        mix,
        time,
        tempo,
        feedback,
        modDepth,
        modRate,
        highPass,
        lowPass
    };

    /** The longest time the free time knob and the tap footswitch set. */
    static constexpr double longestTimeMs = 2000.0;

    PedalDelayComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name);
    ~PedalDelayComponent() override;

    /** The common refresh, then the tap footswitch dimmed while sync is on, and either the time
        knob and its read-out or the tempo knob and its read-out shown, with the read-out's text. */
    void refreshView() override;
    void layoutComponents() override;
    void buttonClicked(juce::Button* button) override;

    /** A press of the tap footswitch at the clock's time: the time since the previous press as a
        fraction of the longest time (at most 1; the first press sets 1), written to the time
        parameter as one gesture. */
    void tapDelayTime();

    /** The time read-out of a normalised time: whole milliseconds from 1 to 2000, " ms". */
    static juce::String timeText(float normalisedTime);

    /** The division a normalised tempo names ("1/32 T" .. "2 D"), as the delay picks it. */
    static juce::String divisionText(float normalisedTempo);

    FilmStripKickButton& getTapFootswitch() noexcept { return *tapFootswitch; }

    /** Wall-clock milliseconds; tests give their own times. */
    std::function<int64_t()> clock;

private:
    std::unique_ptr<FilmStripKickButton> tapFootswitch;
    int64_t previousTapMs = -1;
};
