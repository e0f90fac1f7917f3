#pragma once

// The post equaliser page of the main area: thirteen knobs for the equaliser after the cabinet
// stage and its on/off switch over a background that shows the switch state. Two layouts: the
// whole main area, and a compact one while a browser shares it (rows moved up, the background's
// middle half). The page polls its host parameters on every refresh; it registers no listener.

#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/FilmStripToggleButton.h"
#include "Source/ui/shell/juce_ext/KnobListeningValueLabel.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <array>
#include <memory>

class PostEqComponent : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int knobCount = 13;
    static constexpr int statusParameter = 9; // "PostEq Status"
    static constexpr int firstKnobParameter = 62;

    /** One knob: its host parameter, value text and design points (full / compact row). */
    struct KnobSpot
    {
        int parameter;
        float start, end;
        int decimals;
        const char* unit;
        int x, fullY, compactY, labelFullY, labelCompactY;
    };
    static const std::array<KnobSpot, knobCount>& knobSpots();

    PostEqComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name);
    ~PostEqComponent() override;

    void paint(juce::Graphics& g) override;
    void refreshView() override;
    void layoutComponents() override;

    FilmStripKnob& getKnob(int i) { return *knobs[static_cast<size_t>(i)]; }
    KnobListeningValueLabel& getValueLabel(int i) { return *labels[static_cast<size_t>(i)]; }
    FilmStripToggleButton& getSwitch() { return *statusSwitch; }

    /** Written by the main editor before it re-lays the page out: true while a browser shares
        the main area (the page is then 980 x 318; its design units stay 980 x 637). */
    bool compactLayout = false;

private:
    bool isOn() const;

    std::array<std::unique_ptr<FilmStripKnob>, knobCount> knobs;
    std::unique_ptr<FilmStripToggleButton> statusSwitch;
    std::array<std::unique_ptr<KnobListeningValueLabel>, knobCount> labels;
};
