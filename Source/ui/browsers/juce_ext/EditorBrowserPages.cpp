/*
 * Connects the editor's page calls to the browser views, converting strings on the way. Most of
 * the logic keeps the trace page's category tab and its view's mode equal: calls from the editor
 * push the tab into the view, and each tick copies the mode back. The information strip's page
 * listens to its view in order to pass its messages on.
 */
#include "Source/ui/browsers/juce_ext/EditorBrowserPages.h"

#include "Source/ui/browsers/juce_ext/BrowserFilterPanel.h"

namespace RigvaleBrowsers
{

PresetBrowserEditorPage::PresetBrowserEditorPage(Ostrum::juce_ext::AudioApplication& processor, BrowserHost& host)
    : EditorPageAround(processor, std::make_unique<PresetBrowserComponent>(processor, host, BrowserFilterPanel::forPresetBrowser(host)),
                       PresetBrowserComponent::designWidth, PresetBrowserComponent::designHeight)
{
}

void PresetBrowserEditorPage::showPack(const Ostrum::String& packName) { view->showPack(packName.toJuceString()); }

TraceBrowserEditorPage::TraceBrowserEditorPage(Ostrum::juce_ext::AudioApplication& processor, BrowserHost& host)
    : EditorPageAround(processor, std::make_unique<NeuralTraceBrowserComponent>(processor, host, BrowserFilterPanel::forTraceBrowser(host)),
                       NeuralTraceBrowserComponent::designWidth, NeuralTraceBrowserComponent::designHeight)
{
    // Starting from the view's own mode means the first call switches modes only if the editor has
    // written a different tab by then.
    categoryTab = view->getMode();
}

void TraceBrowserEditorPage::followTab()
{
    if (view->getMode() != categoryTab)
        view->setMode(categoryTab);
}

void TraceBrowserEditorPage::applyFilters(bool rebuild, bool keepSelection)
{
    // The editor asks for both flags when its tab changed; a new mode re-filters by itself with
    // both, so it is not filtered twice.
    if (view->getMode() != categoryTab)
        view->setMode(categoryTab);
    else
        view->applyFilters({ rebuild, keepSelection });
}

void TraceBrowserEditorPage::selectTrace(const Ostrum::String& bank, const Ostrum::String& trace, bool refilter)
{
    followTab();
    view->selectTrace(bank.toJuceString(), trace.toJuceString(), refilter);
}

void TraceBrowserEditorPage::selectTraceByUuid(const Ostrum::String& uuid)
{
    followTab();
    view->selectTraceByUuid(uuid.toJuceString());
}

void TraceBrowserEditorPage::refreshView()
{
    // The tick runs first because the mode may have changed. Copying it back overwrites the tab,
    // so a tab the editor writes takes effect only if a filter or select call follows before the
    // next tick.
    view->tickNow();
    categoryTab = view->getMode();
}

void TraceBrowserEditorPage::visibilityChanged()
{
    // The rows are read before the base class makes the view visible, so the view's own visibility
    // hook already works on the new rows.
    if (isVisible())
        view->rebuildTraceData();
    EditorPageAround::visibilityChanged();
}

PresetInfoEditorPage::PresetInfoEditorPage(Ostrum::juce_ext::AudioApplication& processor, BrowserHost& host)
    : EditorPageAround(processor, std::make_unique<PresetInfoComponent>(processor, host, "PresetInfoComponent"),
                       PresetInfoComponent::designWidth, PresetInfoComponent::designHeight)
{
    view->addActionListener(this);
}

// The listener part of this page is destroyed before the base that owns the view, so the view must
// drop its pointer here, while both still exist.
PresetInfoEditorPage::~PresetInfoEditorPage() { view->removeActionListener(this); }

} // namespace RigvaleBrowsers
