#pragma once

// The capture wizard's settings page: which modelled tone stack a trace's tone controls emulate,
// where its amplifier controls stand, and (for traces that hold the cabinet) the cabinet's
// controls and the microphone, dragged on a top view and a side view. Every control writes
// straight into the trace manager's current trace, which passes the change on to the preview
// player; the page keeps nothing of the capture and re-reads the trace on every refresh. Two
// actions ask the wizard for the match job: choosing a tone stack and the match button.

#include "Source/ui/capture/juce_ext/MicrophonePad.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageBase.h"
#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/KnobListeningValueLabel.h"

#include <array>
#include <functional>
#include <memory>

class NeuralMimeonPageSettingsComponent : public NeuralMimeonPageBase
{
public:
    /** One metadata entry for the preview player alone (the trace does not take it). */
    using PreviewMetadata = std::function<void(const Ostrum::String& key, const Ostrum::Variant& value)>;

    /** The knobs: the eight of the amplifier, then the five of the cabinet. */
    enum Knob
    {
        gainKnob,
        bassKnob,
        middleKnob,
        trebleKnob,
        masterKnob,
        presenceKnob,
        resonanceKnob,
        levelKnob,
        distanceKnob,
        angleKnob,
        cabinetResonanceKnob,
        highPassKnob,
        lowPassKnob,
        knobCount
    };
    static constexpr int amplifierKnobCount = 8;

    /** A knob's trace parameter and how its value label reads (linear over start..end). */
    struct KnobInfo
    {
        const char* name; ///< the name label's text (amplifier knobs)
        int parameter;
        float start, end;
        int decimals;
        const char* unit;
    };
    static const std::array<KnobInfo, knobCount>& knobTable();

    /** The trace parameters of the microphone. */
    static constexpr int micXParameter = 8, micYParameter = 9, micZParameter = 10, micAngleParameter = 11;

    static constexpr const char* matchJobTitle = "Matching - please wait...";
    static constexpr const char* tonestackJobTitle = "Configuring tone stack - please wait...";

    /** previewMetadata reaches the preview player (may be empty: the reset then sends nothing). */
    NeuralMimeonPageSettingsComponent(Ostrum::juce_ext::AudioApplication& processor, NeuralTraceManager& traceManager,
                                      PreviewMetadata previewMetadata, int mode);
    ~NeuralMimeonPageSettingsComponent() override;

    void paint(juce::Graphics& g) override;
    void refreshView() override;
    void layoutComponents() override;
    void visibilityUpdated() override;
    bool canProceed() override { return true; }
    void resetPage() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    /** Shows and places the controls the current trace type has. */
    void layoutForTraceType();

    /** Refills the tone stack list when the trace kind (stomp or not) changed since the last
        fill, or when forced. */
    void rebuildTonestackList(bool force);

    /** The box's choice into the trace's "TonestackModel", then the tone stack job. */
    void applyTonestackChoice();

    void showMatchInfo();

    /** Starts the match job with its progress title (set by the wizard; may be empty). */
    std::function<void(const juce::String&)> onRunMatchJob;

    FilmStripKnob& getKnob(int knob) { return *knobs[static_cast<size_t>(knob)]; }
    KnobListeningValueLabel& getValueLabel(int knob) { return *valueLabels[static_cast<size_t>(knob)]; }
    AutoResizableLabel& getNameLabel(int knob) { return *nameLabels[static_cast<size_t>(knob)]; }
    AutoResizableLabel& getTitleLabel() noexcept { return *titleLabel; }
    AutoResizableLabel& getSectionLabel() noexcept { return *sectionLabel; }
    AutoResizableLabel& getToneStackLabel() noexcept { return *toneStackLabel; }
    AutoResizableLabel& getCabinetLabel() noexcept { return *cabinetLabel; }
    AutoResizableLabel& getDisclaimerLabel() noexcept { return *disclaimerLabel; }
    juce::ComboBox& getToneStackBox() noexcept { return toneStackBox; }
    juce::TextButton& getMatchButton() noexcept { return matchButton; }
    juce::DrawableButton& getMatchInfoButton() noexcept { return matchInfoButton; }
    juce::ImageComponent& getCabinetBackground() noexcept { return cabinetBackground; }
    FilmStripKnob& getMicSide() noexcept { return *micSide; }
    FilmStripKnob& getMicPointer() noexcept { return *micPointer; }

private:
    float parameter(int index) const;
    bool isStompTrace() const;
    bool hasCabinet() const;

    /** The microphone's position as the graphics show it: Y held to the pad's reach, then inside
        the circle. */
    MicrophonePad::Position shownPosition() const;
    void placeMicrophone(const MicrophonePad::Position& p);

    /** Sizes the child to w x h design units and centres it on the design point (x, y). */
    void placeAt(juce::Component& child, float w, float h, float x, float y);
    void placeKnob(FilmStripKnob& knob, float displayScale, float x, float y);
    void placeTopLeft(juce::Component& child, int w, int h, int x, int y);

    /** Which graphic a press at the point is on: the pointer first, then the side view. */
    bool onPointer(juce::Point<int> at) const;
    bool onSideView(juce::Point<int> at) const;

    const PreviewMetadata previewMetadata;

    juce::ImageComponent cabinetBackground;
    juce::Point<int> cabinetBackgroundSize;
    std::unique_ptr<AutoResizableLabel> titleLabel, sectionLabel, toneStackLabel, cabinetLabel, disclaimerLabel;
    std::array<std::unique_ptr<AutoResizableLabel>, amplifierKnobCount> nameLabels;
    juce::ComboBox toneStackBox;
    juce::TextButton matchButton;
    juce::DrawableButton matchInfoButton{ "buttonMatchInfo", juce::DrawableButton::ImageFitted };
    std::array<std::unique_ptr<FilmStripKnob>, knobCount> knobs;
    std::array<std::unique_ptr<KnobListeningValueLabel>, knobCount> valueLabels;
    std::unique_ptr<FilmStripKnob> micSide, micPointer;

    int tonestackListIsStomp = 0;
    bool dragSideView = false, dragTopView = false, dragRotate = false;
    MicrophonePad::Position dragStart{ 0.0f, 0.0f, 0.0f, 0.0f };
    // Where refreshView last placed the two graphics; -1 so that the first refresh places them.
    float shownX = -1.0f, shownY = -1.0f, shownZ = -1.0f;
};
