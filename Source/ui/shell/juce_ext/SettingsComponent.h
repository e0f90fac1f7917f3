#pragma once

// The content of the sidebar's "Settings" page: a short list of entries with the product's
// version text at its foot. "Appearance" opens a menu of the two themes and stores the choice as
// the session value "GUITheme", which the processor applies; "User Manual" opens the installed
// manual with the desktop's viewer; "Audio & MIDI", only in the standalone application, opens
// the audio and MIDI device dialog of the standalone holder. The page keeps no state of its own.

#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class SettingsComponent : public Ostrum::juce_ext::AudioApplicationEditor, public juce::ListBoxModel
{
public:
    static constexpr int designWidth = 182, designHeight = 341;
    static constexpr int designRowHeight = 22;

    static constexpr const char* audioMidiEntry = "Audio & MIDI";
    static constexpr const char* appearanceEntry = "Appearance";
    static constexpr const char* userManualEntry = "User Manual";

    /** "Sola v", the product's version and the architecture: "Sola v2.0.1 x86_64". */
    static juce::String versionText();

    /** The rows: "Audio & MIDI" first in the standalone application, then "Appearance" and
        "User Manual". */
    static juce::StringArray entriesFor(bool standalone);

    /** The channel limits of the device dialog: minimum and maximum input, then output. */
    struct ChannelLimits
    {
        int minimumInputs, maximumInputs, minimumOutputs, maximumOutputs;
    };

    /** The limits from the holder's channel configurations (input and output counts) and the
        channel counts of the processor's first input and output buses' default layouts (none
        when it has no such bus). */
    static ChannelLimits channelLimits(const std::vector<std::pair<short, short>>& configurations, std::optional<int> inputBusChannels,
                                       std::optional<int> outputBusChannels);

    SettingsComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name);
    ~SettingsComponent() override;

    /** Opens the manual file with the desktop's viewer; false when that could not be done. */
    std::function<bool(const juce::File&)> openManual;

    /** Shows the standalone holder's device dialog: by default what the standalone program
        installed (StandaloneDeviceSettings.h), since the shared plug-in library cannot reach the
        holder itself. */
    std::function<void()> showAudioSettings;

    /** The manual's place (the installed user manual). */
    juce::File manualFile;

    /** Places the hidden theme choice beside the "Appearance" row and selects the session's theme
        in it (without notification); the row's click then shows its menu. */
    void prepareThemeMenu();

    /** Runs the action of the row's entry, as a click on the row does. */
    void runEntry(int row);

    /** The version label's colour follows the theme (the sidebar calls it on a theme change). */
    void applyTheme();

    juce::ListBox& getList() noexcept { return settingsList; }
    juce::ComboBox& getThemeChoice() noexcept { return themeChoice; }
    juce::Label& getVersionLabel() noexcept { return versionLabel; }
    const juce::StringArray& getEntries() const noexcept { return entries; }

    /** The row height for the page's width, and the row text's left edge. */
    int rowHeight() const;
    int rowTextLeft() const;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void layoutComponents() override;

private:
    void openUserManual();
    void applyThemeChoice();

    juce::ListBox settingsList{ "Settings List" };
    juce::StringArray entries;
    juce::ComboBox themeChoice;
    AutoResizableLabel versionLabel{ {}, {} };
};
