#pragma once

// The strip above the main view that tells the user what is loaded: the source of the sound (a
// pack's artist or a trace's user), the preset's or amplifier trace's name and five details of
// the rig, with arrows that step to the previous or next preset or amplifier trace and a click on
// the name that opens or closes the browser that fits. It polls the current program's metadata
// and rewrites its texts only when the loaded source changes. Message thread only.

#include "Source/ui/browsers/juce_ext/BrowserHost.h"
#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <array>
#include <memory>

class PresetInfoComponent : public Ostrum::juce_ext::AudioApplicationEditor, public juce::ActionBroadcaster
{
public:
    static constexpr int designWidth = 1014;
    static constexpr int designHeight = 62;
    static constexpr int columnCount = 6;

    PresetInfoComponent(Ostrum::juce_ext::AudioApplication& processor, RigvaleBrowsers::BrowserHost& host, const juce::String& name);
    ~PresetInfoComponent() override;

    /** Forgets what is shown, so that the next refresh rewrites every text. */
    void clearTexts();

    void updateTheme();

    void refreshView() override;
    void layoutComponents() override;
    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;

    /** A metadata value as the strip shows it: its text without one pair of surrounding quotes
        and blanks at both ends; "None" when that is empty or "NA" in any letter case. */
    static juce::String cleaned(const Ostrum::Variant& value);

    AutoResizableLabel& getHeaderLabel(int column) noexcept { return *labels[static_cast<size_t>(2 * column)]; }
    AutoResizableLabel& getValueLabel(int column) noexcept { return *labels[static_cast<size_t>(2 * column + 1)]; }
    juce::TextButton& getNameButton() noexcept { return nameButton; }
    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }

private:
    bool programHasAmpTrace() const;
    void showTrace();
    void showPreset();
    void setDetails(const std::array<juce::String, 5>& texts, bool arrowsEnabled, bool withTooltips);

    RigvaleBrowsers::BrowserHost& host;
    juce::String shownSourceKind, shownPack, shownPreset, shownTraceId;
    juce::TextButton nameButton;
    std::array<std::unique_ptr<AutoResizableLabel>, 2 * columnCount> labels;
    juce::TextButton previousButton{ "<" };
    juce::TextButton nextButton{ ">" };
};
