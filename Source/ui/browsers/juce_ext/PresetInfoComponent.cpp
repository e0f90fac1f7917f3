/*
 * Fills six columns, each a header label over a value label, from the metadata of the current
 * program. Each refresh takes the trace or the preset path by the program's amp type. Both paths
 * compare what they find with the shown fields and return early if nothing changed; otherwise they
 * record the new state, write column 0 themselves and pass the five details to setDetails. Clicks
 * are answered by the same amp type: the name button calls the browser host, while the arrows only
 * send action messages to listeners.
 */
#include "Source/ui/browsers/juce_ext/PresetInfoComponent.h"

#include "Source/ui/browsers/juce_ext/BrowserTypefaces.h"
#include "Source/ui/browsers/juce_ext/MetadataText.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

namespace
{
const juce::String rigvaleAmp("RigvaleAmp");
const juce::String mimeonAmp("MimeonAmp");
// These three tables run in parallel: entry k of either key table supplies the text below header
// k, in column k + 1. Reordering one means reordering all three.
const char* const detailHeaders[] = { "Amplifier", "Cabinet", "Microphone", "Stomp", "Notes" };
const char* const traceDetailKeys[] = { "Amplifier", "Cabinet", "Microphone", "Stomp", "Notes" };
const char* const presetDetailKeys[] = { "TraceAmplifier", "TraceCabinet", "TraceMicrophone", "TracePedals", "TraceNotes" };

Ostrum::String key(const char* text) { return Ostrum::String::fromUTF8(text); }

juce::String textOf(const Ostrum::Variant& value) { return RigvaleBrowsers::metadataText(value); }

juce::String unquoted(const Ostrum::Variant& value) { return textOf(value).unquoted(); }
} // namespace

PresetInfoComponent::PresetInfoComponent(Ostrum::juce_ext::AudioApplication& processor, RigvaleBrowsers::BrowserHost& browserHost,
                                         const juce::String& name)
    : AudioApplicationEditor(processor, name), host(browserHost)
{
    // Even indices are headers and odd ones values, the layout getHeaderLabel and getValueLabel
    // rely on: label 5 is the value of column 2.
    for (size_t i = 0; i < labels.size(); ++i)
    {
        const bool isHeader = i % 2 == 0;
        const size_t column = i / 2;
        // The header of column 0 starts empty because its text depends on what is loaded; the
        // other five are fixed.
        labels[i] = std::make_unique<AutoResizableLabel>(juce::String(), isHeader && column > 0 ? detailHeaders[column - 1] : "");
        labels[i]->setSize(152, 31);
        labels[i]->setTypefaceAndHeightRatio(
            isHeader ? RigvaleBrowsers::BrowserTypefaces::bold() : RigvaleBrowsers::BrowserTypefaces::regular(), isHeader ? 0.48f : 0.45f);
        labels[i]->setJustificationType(isHeader ? juce::Justification::bottomLeft : juce::Justification::topLeft);
        // A scale of 1 keeps JUCE from squeezing long text to fit, so it may be cut short; the
        // tooltips carry the whole text.
        labels[i]->setMinimumHorizontalScale(1.0f);
        addAndMakeVisible(*labels[i]);
    }
    for (auto* arrow : { &previousButton, &nextButton })
    {
        arrow->setLookAndFeel(&RigvaleBoldAltTextButtonLookAndFeel::getInstance());
        arrow->setColour(juce::TextButton::buttonOnColourId, juce::Colour(0x00000000));
        arrow->setColour(juce::ComboBox::outlineColourId, juce::Colour(0x00000000));
        arrow->setSize(20, 28);
    }
    nameButton.setLookAndFeel(&RigvaleAltTextButtonLookAndFeel::getInstance());
    // The button's own text is invisible, since the labels of column 0 show the name and this
    // button only takes the clicks.
    for (auto id : { juce::TextButton::buttonOnColourId, juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        nameButton.setColour(id, juce::Colour(0x00000000));
    nameButton.setColour(juce::ComboBox::outlineColourId, juce::Colour(0x00000000));
    nameButton.setSize(152, 62);
    for (auto* button : { &nameButton, &previousButton, &nextButton })
        addButton(button, -1);
    refreshDivider = 4;
    refreshView();
    setDesignSize(designWidth, designHeight);
    updateTheme();
}

PresetInfoComponent::~PresetInfoComponent()
{
    // The look-and-feel objects are shared and not owned here, so the buttons let go of them
    // before they are destroyed.
    for (auto* button : { &nameButton, &previousButton, &nextButton })
        button->setLookAndFeel(nullptr);
}

juce::String PresetInfoComponent::cleaned(const Ostrum::Variant& value)
{
    // Quotes go first and blanks second, so blanks inside the quotes are removed too: a quoted "
    // na " becomes "na" and is shown as "None".
    const juce::String text = unquoted(value).trim();
    return text.isEmpty() || text.equalsIgnoreCase("NA") ? juce::String("None") : text;
}

// Clearing the source kind alone defeats the early return of both showTrace and showPreset, which
// is why shownPreset can keep its value.
void PresetInfoComponent::clearTexts()
{
    shownSourceKind.clear();
    shownPack.clear();
    shownTraceId.clear();
}

// Any other amp type, an empty one included, is treated as a preset.
bool PresetInfoComponent::programHasAmpTrace() const { return textOf(getApplication().getProgramMetadata(key("AmpType"))) == mimeonAmp; }

void PresetInfoComponent::refreshView()
{
    if (programHasAmpTrace())
        showTrace();
    else
        showPreset();
}

// Writes columns 1 to 5 only. The caller must have set both labels of column 0 before asking for
// tooltips, because these are copied from the label texts.
void PresetInfoComponent::setDetails(const std::array<juce::String, 5>& texts, bool arrowsEnabled, bool withTooltips)
{
    for (int column = 1; column < columnCount; ++column)
        getValueLabel(column).setText(texts[static_cast<size_t>(column - 1)], juce::dontSendNotification);
    previousButton.setEnabled(arrowsEnabled);
    nextButton.setEnabled(arrowsEnabled);
    if (!withTooltips)
        return;
    getHeaderLabel(0).setTooltip(getHeaderLabel(0).getText());
    for (int column = 0; column < columnCount; ++column)
        getValueLabel(column).setTooltip(getValueLabel(column).getText());
}

void PresetInfoComponent::showTrace()
{
    const Ostrum::Program trace = host.getTraceProgramForKey(key("MimeonAmpTrace"));
    const juce::String id = textOf(trace.metadataValue(key("TraceUuid")));
    // The source kind is compared as well, so going from a trace to a preset and back to the same
    // trace still rewrites the strip.
    if (id == shownTraceId && shownSourceKind == mimeonAmp)
        return;
    shownTraceId = id;
    shownSourceKind = mimeonAmp;
    const juce::String user = textOf(trace.metadataValue(key("User")));
    getHeaderLabel(0).setText(user.isEmpty() ? juce::String("Me") : user, juce::dontSendNotification);
    getValueLabel(0).setText(trace.name.toJuceString(), juce::dontSendNotification);
    std::array<juce::String, 5> details;
    for (size_t k = 0; k < details.size(); ++k)
        details[k] = cleaned(trace.metadataValue(key(traceDetailKeys[k])));
    setDetails(details, true, true);
}

void PresetInfoComponent::showPreset()
{
    const Ostrum::Variant& packValue = getApplication().getProgramMetadata(key("ProfilePack"));
    const Ostrum::Variant& presetValue = getApplication().getProgramMetadata(key("ProfileName"));
    // Compared as shown (quotes removed): a quoted name would otherwise never match and every
    // refresh would look the pack up again, which may load it.
    const juce::String pack = unquoted(packValue);
    const juce::String preset = unquoted(presetValue);
    if (pack == shownPack && preset == shownPreset && shownSourceKind == rigvaleAmp)
        return;
    // The new state is recorded before the lookup, so a preset that is not found is looked up once
    // and not at every refresh.
    shownPack = pack;
    shownPreset = preset;
    shownSourceKind = rigvaleAmp;
    getHeaderLabel(0).setText(shownPack, juce::dontSendNotification);
    getValueLabel(0).setText(shownPreset, juce::dontSendNotification);
    // The default program is shown without a pack lookup, and the arrows are disabled.
    if (textOf(packValue) == "Default" && textOf(presetValue) == "Default")
    {
        setDetails({ "Default", "Default", "Default", "Default", "Default" }, false, false);
        return;
    }
    const Ostrum::Program* found = host.findPackPreset(packValue.toString(), Ostrum::String::fromJuceString(shownPreset));
    // For a preset that is not found, the header keeps the pack name, the details read "NA" and
    // the arrows are disabled.
    if (found == nullptr)
    {
        setDetails({ "NA", "NA", "NA", "NA", "NA" }, false, false);
        return;
    }
    std::array<juce::String, 5> details;
    for (size_t k = 0; k < details.size(); ++k)
        details[k] = cleaned(found->metadataValue(key(presetDetailKeys[k])));
    // The artist replaces the pack name written above. This has to precede setDetails, which
    // copies the header into its tooltip.
    getHeaderLabel(0).setText(cleaned(found->metadataValue(key("TraceArtist"))), juce::dontSendNotification);
    setDetails(details, true, true);
}

void PresetInfoComponent::buttonClicked(juce::Button* button)
{
    // Read at the click and not taken from the shown state, so the action fits the program loaded
    // now.
    const bool trace = programHasAmpTrace();
    if (button == &nameButton)
    {
        if (trace)
            host.showTraceBrowser(!host.isTraceBrowserVisible(), 4);
        else
            host.showPresetBrowser(!host.isPresetBrowserVisible());
    }
    else if (button == &previousButton)
        sendActionMessage(trace ? "PreviousNeuralAmpTrace" : "PreviousProfile");
    else if (button == &nextButton)
        sendActionMessage(trace ? "NextNeuralAmpTrace" : "NextProfile");
}

void PresetInfoComponent::layoutComponents()
{
    if (resizeHelper == nullptr)
        return;
    // Columns of b = 1014 / 6 units with labels 0.9 b wide; the helper places top-left corners.
    constexpr int b = designWidth / columnCount;
    // Half a column, the centre of column 0. With b = 169, c = 84 and a label width of 152, column
    // 1 starts at 84 + 169 - 76 = 177.
    constexpr int c = designWidth / 12;
    constexpr int labelWidth = static_cast<int>(b * 0.9);
    constexpr int rowHeight = designHeight / 2;
    for (int column = 0; column < columnCount; ++column)
    {
        const int left = c + b * column - labelWidth / 2;
        for (int row = 0; row < 2; ++row)
        {
            auto& label = row == 0 ? getHeaderLabel(column) : getValueLabel(column);
            resizeHelper->setDesignSize(&label, labelWidth, rowHeight);
            // In whole numbers the row centres are 15 and 45 and half a row is 15, so headers
            // start at 0 and values at 30.
            resizeHelper->setDesignBounds(&label, left, (row == 0 ? designHeight / 4 : 3 * (designHeight / 4)) - rowHeight / 2);
        }
    }
    resizeHelper->setDesignSize(&previousButton, 20, 28);
    // The arrows are given by their centres, 6 and 162 across and 37 down, less half their size of
    // 20 by 28. They flank the name in column 0.
    resizeHelper->setDesignBounds(&previousButton, 6 - 10, 37 - 14);
    resizeHelper->setDesignSize(&nextButton, 20, 28);
    resizeHelper->setDesignBounds(&nextButton, 162 - 10, 37 - 14);
    resizeHelper->setDesignSize(&nameButton, labelWidth, designHeight);
    resizeHelper->setDesignBounds(&nameButton, c - labelWidth / 2, 0);
}

// The parent paints before its children, so the labels use the new colour in the same pass.
// Setting an unchanged colour triggers no further repaint in JUCE.
void PresetInfoComponent::paint(juce::Graphics&)
{
    const juce::Colour text(RigvaleLookAndFeel::getInstance().isDarkMode() ? 0xffffffff : 0xff000000);
    for (auto& label : labels)
        label->setColour(juce::Label::textColourId, text);
}

// Only the arrows get a visible text colour; the name button keeps the transparent one from the
// constructor. The final repaint lets paint recolour the labels.
void PresetInfoComponent::updateTheme()
{
    const bool dark = RigvaleLookAndFeel::getInstance().isDarkMode();
    const juce::Colour text(dark ? 0xffffffff : 0xff000000);
    for (auto* arrow : { &previousButton, &nextButton })
    {
        arrow->setColour(juce::TextButton::textColourOffId, text);
        arrow->setColour(juce::TextButton::textColourOnId, text);
    }
    for (auto* button : { &nameButton, &previousButton, &nextButton })
        button->setColour(juce::TextButton::buttonColourId, RigvaleLookAndFeel::getInstance().getAccentColour());
    repaint();
}
