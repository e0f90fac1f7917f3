/*
 * Instantiates one template over each page base class, so a placeholder inherits the base's
 * do-nothing operations and can be called like a finished page. The factory functions supply the
 * name and design size, and the name given to the base is also the title that paintPlaceholder
 * draws. The software update view and the mini tuner do not use the template: one is a plain
 * component, the other a button with an image.
 */
#include "Source/ui/shell/juce_ext/EditorPages.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

namespace EditorPlaceholders
{
namespace
{
// One placeholder class over each page base: the page's size, no controls, its title painted.
template <typename Base>
class Placeholder : public Base
{
public:
    Placeholder(RigEditorHost& host, const juce::String& name, int width, int height, int divider = 1) : Base(host.getApplication(), name)
    {
        // The base depends on the template parameter, so its members are found only through
        // this->.
        this->refreshDivider = divider;
        this->setDesignSize(width, height);
    }

    void paint(juce::Graphics& g) override { paintPlaceholder(g, this->getLocalBounds(), this->getName()); }
};

// A plain component with no host and no design size, so it sets its pixel size directly.
class SoftwareUpdatePlaceholder : public juce::Component
{
public:
    SoftwareUpdatePlaceholder()
    {
        setName("SoftwareUpdateView");
        setSize(480, 360);
    }
    void paint(juce::Graphics& g) override { paintPlaceholder(g, getLocalBounds(), getName()); }
};
} // namespace

void paintPlaceholder(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title)
{
    // A mid grey reads on the theme's light panels and on the main area's black well alike.
    const juce::Colour grey(0xff8a8a8a);
    // The frame sits 4 pixels inside the area and the title 8, which keeps the text clear of the
    // dashes.
    const juce::Rectangle<float> frame = area.toFloat().reduced(4.0f);
    g.setColour(grey.withAlpha(0.06f));
    g.fillRoundedRectangle(frame, 6.0f);
    const float dashes[] = { 6.0f, 5.0f };
    juce::Path outline;
    outline.addRoundedRectangle(frame, 6.0f);
    juce::Path dashed;
    // Dashes of 6 with gaps of 5; the lengths go in pairs, so their count must be even. The result
    // is the outline of the dashes, which is why it is filled and not stroked.
    juce::PathStrokeType(1.0f).createDashedStroke(dashed, outline, dashes, 2);
    g.setColour(grey.withAlpha(0.5f));
    g.fillPath(dashed);
    g.setColour(grey);
    // The text height is 30% of the area's, kept within 9 to 15: an area 62 high would give 18.6
    // and gets 15, one 40 high gets 12.
    g.setFont(juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(juce::jlimit(9.0f, 15.0f, area.getHeight() * 0.3f)));
    g.drawFittedText(title, area.reduced(8), juce::Justification::centred, 2);
}

MainAreaPage mainPage(RigEditorHost& host, const juce::String& name, int width, int height)
{
    // setCompact and applyTheme stay empty here, so a caller has to test them first: calling an
    // empty std::function throws.
    MainAreaPage page;
    page.view = std::make_unique<Placeholder<Ostrum::juce_ext::AudioApplicationEditor>>(host, name, width, height);
    return page;
}

std::unique_ptr<PresetBrowserPage> presetBrowser(RigEditorHost& host)
{
    return std::make_unique<Placeholder<PresetBrowserPage>>(host, "PresetBrowser", 980, 318);
}

std::unique_ptr<TraceBrowserPage> traceBrowser(RigEditorHost& host)
{
    return std::make_unique<Placeholder<TraceBrowserPage>>(host, "NeuralTraceBrowser", 980, 318);
}

std::unique_ptr<SidebarPage> sidebar(RigEditorHost& host)
{
    // The last argument is the refresh divider, 4 here and for the preset info strip, 1 for the
    // other placeholder pages.
    return std::make_unique<Placeholder<SidebarPage>>(host, "Sidebar", 182, 758, 4);
}

std::unique_ptr<PresetInfoPage> presetInfo(RigEditorHost& host)
{
    return std::make_unique<Placeholder<PresetInfoPage>>(host, "PresetInfoComponent", 1014, 62, 4);
}

std::unique_ptr<Ostrum::juce_ext::AudioApplicationEditor> overlay(RigEditorHost& host, const juce::String& name)
{
    return std::make_unique<Placeholder<Ostrum::juce_ext::AudioApplicationEditor>>(host, name, 980, 637);
}

std::unique_ptr<juce::Component> softwareUpdate() { return std::make_unique<SoftwareUpdatePlaceholder>(); }

std::unique_ptr<MiniTunerButton> miniTuner()
{
    // The themed image name is looked up once, when the button is made.
    return std::make_unique<MiniTunerButton>(
        RigvaleResourceLoader::getImage(RigvaleLookAndFeel::getInstance().themedEntryName("ButtonTuner", ".png")), 1, juce::String());
}
} // namespace EditorPlaceholders
