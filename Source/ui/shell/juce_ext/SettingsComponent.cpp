/*
 * Shows a list of clickable rows and turns a click into an action. The list box calls getNumRows
 * and paintListBoxItem to draw from the entries, and listBoxItemClicked passes the row to
 * runEntry, which leads to the device dialog, the theme menu or the manual. The theme travels
 * through the session metadata: prepareThemeMenu reads it to preselect an item silently, and
 * applyThemeChoice writes it when the selection changes. Children are placed in design units
 * through resizeHelper, while the row height and text edge are scaled here from the current width.
 */
#include "Source/ui/shell/juce_ext/SettingsComponent.h"

#include "Source/ui/platform/juce_ext/DesktopServices.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "Source/ui/shell/juce_ext/StandaloneDeviceSettings.h"

#include "framework/application/PluginProperties.h"
#include "framework/core/juce_ext/JuceString.h"

#include <algorithm>
#include <climits>

namespace
{
// Reading and writing the theme share this one key, so the two cannot drift apart. It is built on
// the first call and kept for the life of the process.
const Ostrum::String& themeKey()
{
    static const Ostrum::String key = Ostrum::String::fromUTF8("GUITheme");
    return key;
}
} // namespace

juce::String SettingsComponent::versionText()
{
    return juce::String("Sola v") + PluginProperties::getInstance().getVersionString(false).toJuceString() + " x86_64";
}

juce::StringArray SettingsComponent::entriesFor(bool standalone)
{
    juce::StringArray rows;
    if (standalone)
        rows.add(audioMidiEntry);
    rows.add(appearanceEntry);
    rows.add(userManualEntry);
    return rows;
}

SettingsComponent::ChannelLimits SettingsComponent::channelLimits(const std::vector<std::pair<short, short>>& configurations,
                                                                  std::optional<int> inputBusChannels, std::optional<int> outputBusChannels)
{
    // Minimums start at INT_MAX and maximums at 0, so the first count that is merged in replaces
    // them. Only the first configuration is used, and a bus count can widen its range but not
    // narrow it. With a first configuration of (1, 2), an input bus of 2 channels and no output
    // bus, the result is inputs 1 to 2 and outputs 2 to 2.
    ChannelLimits limits{ INT_MAX, 0, INT_MAX, 0 };
    if (!configurations.empty())
    {
        limits.minimumInputs = configurations.front().first;
        limits.maximumInputs = std::max(0, static_cast<int>(configurations.front().first));
        limits.minimumOutputs = configurations.front().second;
        limits.maximumOutputs = std::max(0, static_cast<int>(configurations.front().second));
    }
    if (inputBusChannels)
    {
        limits.minimumInputs = std::min(limits.minimumInputs, *inputBusChannels);
        limits.maximumInputs = std::max(limits.maximumInputs, *inputBusChannels);
    }
    if (outputBusChannels)
    {
        limits.minimumOutputs = std::min(limits.minimumOutputs, *outputBusChannels);
        limits.maximumOutputs = std::max(limits.maximumOutputs, *outputBusChannels);
    }
    // With no configuration and no bus a minimum would still be INT_MAX; pulling it down to the
    // maximum gives 0 to 0 instead.
    limits.minimumInputs = std::min(limits.minimumInputs, limits.maximumInputs);
    limits.minimumOutputs = std::min(limits.minimumOutputs, limits.maximumOutputs);
    return limits;
}

SettingsComponent::SettingsComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name)
    : AudioApplicationEditor(processor, name)
    , openManual([](const juce::File& file) { return DesktopServices::get().openInBrowser(juce::URL(file)); })
    , showAudioSettings([] {
        // The installed function is looked up at each call, not at construction, so one installed
        // after this page was built is still found.
        if (const auto show = StandaloneDeviceSettings::installed())
            show();
    })
    , manualFile(PluginProperties::getUserManualFile().toJuceFile())
{
    refreshDivider = 4;
    versionLabel.setTypefaceAndHeightRatio(RigvaleLookAndFeel::getBoldTypeface(), 0.7f);
    versionLabel.setText(versionText(), juce::dontSendNotification);
    versionLabel.setJustificationType(juce::Justification::centredBottom);

    // The entries are filled before setModel, because the list box asks its new model for the row
    // count straight away.
    entries = entriesFor(juce::JUCEApplicationBase::isStandaloneApp());
    settingsList.setModel(this);
    settingsList.setColour(juce::ListBox::backgroundColourId, juce::Colour(0x00000000));
    settingsList.setColour(juce::ListBox::outlineColourId, juce::Colour(0x00000000));
    addAndMakeVisible(settingsList);
    addAndMakeVisible(versionLabel);

    // Ids start at 1 because a combo box uses 0 for "nothing selected". The id also advances past
    // a skipped name, so a theme's id depends only on its place in this list.
    int id = 1;
    for (const char* theme : { RigvaleLookAndFeel::lightThemeName, RigvaleLookAndFeel::darkThemeName })
    {
        if (juce::String(theme).isNotEmpty())
            themeChoice.addItem(theme, id);
        ++id;
    }
    themeChoice.onChange = [this] { applyThemeChoice(); };
    // The box itself stays hidden; it only holds the selection and serves as the anchor for the
    // popup that runEntry opens.
    addChildComponent(themeChoice);

    setDesignSize(designWidth, designHeight);
    applyTheme();
}

// The list is a member that points back to this object as its model, so the link is cut before the
// members are destroyed.
SettingsComponent::~SettingsComponent() { settingsList.setModel(nullptr); }

void SettingsComponent::applyTheme()
{
    versionLabel.setColour(juce::Label::textColourId, RigvaleLookAndFeel::getInstance().getTextColour());
}

// Scales the 22-unit row by the page width and truncates: 182 pixels give 22 and 273 give 33. The
// floor of 1 keeps the height positive while the page has no width yet.
int SettingsComponent::rowHeight() const { return std::max(1, static_cast<int>(getWidth() / static_cast<double>(designWidth) * 22.0)); }

int SettingsComponent::rowTextLeft() const { return static_cast<int>(getWidth() / static_cast<double>(designWidth) * 10.0); }

void SettingsComponent::layoutComponents()
{
    // Without a helper nothing is placed and the list keeps its previous row height.
    if (resizeHelper == nullptr)
        return;
    resizeHelper->setDesignSize(&versionLabel, designWidth, designRowHeight);
    resizeHelper->setDesignSize(&settingsList, designWidth, designHeight);
    settingsList.setRowHeight(rowHeight());
    // Centred at (W / 2, H / 2) and (W / 2, H - 20); the helper places by the top-left corner, and
    // both are the design's width, so the list fills the page and the label's row centres on H - 20.
    resizeHelper->setDesignBounds(&settingsList, 0, 0);
    // 341 - 20 - 11 = 310, so the label's row spans 310 to 332 and its centre is 321.
    resizeHelper->setDesignBounds(&versionLabel, 0, designHeight - 20 - designRowHeight / 2);
}

int SettingsComponent::getNumRows() { return entries.size(); }

void SettingsComponent::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool)
{
    // A list box may ask for rows past the last entry when it fills its visible area, so the index
    // is checked first.
    if (row < 0 || row >= entries.size())
        return;
    g.setColour(juce::Colour(0x00000000));
    g.fillRect(0, 0, width, height);
    g.setColour(RigvaleLookAndFeel::getInstance().getTextColour());
    g.setFont(juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(static_cast<float>(height) * 0.7f));
    // The y value is the text's baseline, three quarters down the row: a height of 22 gives 16.
    g.drawSingleLineText(entries[row], rowTextLeft(), static_cast<int>(static_cast<float>(rowHeight()) * 0.75f), juce::Justification::left);
}

void SettingsComponent::listBoxItemClicked(int row, const juce::MouseEvent&) { runEntry(row); }

void SettingsComponent::runEntry(int row)
{
    // Rows are told apart by text because their index varies: "Appearance" is row 1 when the audio
    // entry is present and row 0 when it is not. An index out of range yields an empty string from
    // the StringArray, which matches no entry.
    const juce::String text = entries[row];
    if (text == audioMidiEntry)
    {
        if (juce::PluginHostType::jucePlugInClientCurrentWrapperType == juce::AudioProcessor::wrapperType_Standalone && showAudioSettings)
            showAudioSettings();
    }
    else if (text == appearanceEntry)
    {
        prepareThemeMenu();
        themeChoice.showPopup();
    }
    else if (text == userManualEntry)
        openUserManual();
}

void SettingsComponent::prepareThemeMenu()
{
    if (resizeHelper != nullptr)
    {
        resizeHelper->setDesignSize(&themeChoice, designWidth / 4, designRowHeight);
        // The box goes at the page's right edge, one row above the "Appearance" row: y is 0 when
        // that row has index 1, and -22 when it has index 0.
        resizeHelper->setDesignPosition(&themeChoice, designWidth, entries.indexOf(appearanceEntry) * designRowHeight - designRowHeight);
    }
    const juce::String theme = Ostrum::juce_ext::toJuceString(application.getSessionMetadata(themeKey()).toString());
    for (int i = 0; i < themeChoice.getNumItems(); ++i)
        if (themeChoice.getItemText(i) == theme)
        {
            // Selecting with a notification would run applyThemeChoice and write the value just
            // read back to the session. If no item matches the stored name, the earlier selection
            // stays.
            themeChoice.setSelectedItemIndex(i, juce::dontSendNotification);
            break;
        }
}

void SettingsComponent::openUserManual()
{
    const juce::String path = manualFile.getFullPathName();
    // The checks run from left to right, so the opener is called only for a file that exists. A
    // missing file, an empty function and an opener that returns false all lead to the message
    // below.
    if (path.isNotEmpty() && manualFile.exists() && openManual && openManual(manualFile))
        return;
    DesktopServices::get().showMessageBox(juce::MessageBoxOptions()
                                              .withIconType(juce::MessageBoxIconType::NoIcon)
                                              .withTitle("Error")
                                              .withMessage("Manual not found - please reinstall the application")
                                              .withButton("OK")
                                              .withAssociatedComponent(getTopLevelComponent()),
                                          nullptr);
}

void SettingsComponent::applyThemeChoice()
{
    // The theme is stored by its displayed name, the same text prepareThemeMenu compares with, so
    // renaming an item stops older stored values from matching. With no selection an empty string
    // is stored.
    const juce::String theme = themeChoice.getSelectedId() != 0 ? themeChoice.getText() : juce::String();
    application.setSessionMetadata(themeKey(), Ostrum::Variant::fromString(Ostrum::String::fromJuceString(theme)));
}
