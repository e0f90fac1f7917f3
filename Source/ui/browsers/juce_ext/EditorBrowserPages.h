#pragma once

// The preset browser, the trace browser and the preset information strip as the main editor holds
// them: each page base of the editor (EditorPages.h) around the view that fills it. The page hands
// the editor's ticks, calls and theme changes on to its view and shows the view while it is shown
// itself, so the view's own visibility hooks run as they would in any parent. The pages share the
// editor's browser host, which outlives them.

#include "Source/ui/browsers/juce_ext/BrowserHost.h"
#include "Source/ui/browsers/juce_ext/NeuralTraceBrowserComponent.h"
#include "Source/ui/browsers/juce_ext/PresetBrowserComponent.h"
#include "Source/ui/browsers/juce_ext/PresetInfoComponent.h"
#include "Source/ui/shell/juce_ext/EditorPages.h"

#include <memory>

namespace RigvaleBrowsers
{

/** A page base of the editor around the view that fills it. The page hands on every tick; the
    view's own divider says which of them refresh it. */
template <typename Page, typename View>
class EditorPageAround : public Page
{
public:
    EditorPageAround(Ostrum::juce_ext::AudioApplication& processor, std::unique_ptr<View> shown, int width, int height)
        : Page(processor, shown->getName()), view(std::move(shown))
    {
        this->addAndMakeVisible(*view);
        this->setDesignSize(width, height);
    }

    View& getView() noexcept { return *view; }

    void refreshView() override { view->tickNow(); }
    void layoutComponents() override { view->setBounds(this->getLocalBounds()); }
    void updateTheme() override { view->updateTheme(); }

    /** The view follows the page, so its own refresh on showing runs once, from its own hook. */
    void visibilityChanged() override { view->setVisible(this->isVisible()); }

protected:
    std::unique_ptr<View> view;
};

class PresetBrowserEditorPage : public EditorPageAround<PresetBrowserPage, PresetBrowserComponent>
{
public:
    PresetBrowserEditorPage(Ostrum::juce_ext::AudioApplication& processor, BrowserHost& host);

    void resetFilterSelection() override { view->resetFilterSelection(); }
    void showPack(const Ostrum::String& packName) override;
    void actionListenerCallback(const juce::String& message) override { view->actionListenerCallback(message); }
};

/** The editor writes the page's category tab and then calls it; the browser may change its mode
    itself (a step from the information strip), which the tab follows on the next tick. */
class TraceBrowserEditorPage : public EditorPageAround<TraceBrowserPage, NeuralTraceBrowserComponent>
{
public:
    TraceBrowserEditorPage(Ostrum::juce_ext::AudioApplication& processor, BrowserHost& host);

    void applyFilters(bool rebuild, bool keepSelection) override;
    void selectTrace(const Ostrum::String& bank, const Ostrum::String& trace, bool refilter) override;
    void selectTraceByUuid(const Ostrum::String& uuid) override;
    void actionListenerCallback(const juce::String& message) override { view->actionListenerCallback(message); }
    void refreshView() override;

    /** The user traces may have been registered or changed while the page was hidden: the rows
        are read again from the published banks each time it is shown. */
    void visibilityChanged() override;

private:
    void followTab();
};

/** The strip's steps reach the browsers through the page's broadcaster. */
class PresetInfoEditorPage : public EditorPageAround<PresetInfoPage, PresetInfoComponent>, private juce::ActionListener
{
public:
    PresetInfoEditorPage(Ostrum::juce_ext::AudioApplication& processor, BrowserHost& host);
    ~PresetInfoEditorPage() override;

private:
    void actionListenerCallback(const juce::String& message) override { getBroadcaster().sendActionMessage(message); }
};

} // namespace RigvaleBrowsers
