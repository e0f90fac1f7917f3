#include "Source/processor/juce_ext/EditorSharingPage.h"

#include "Source/processor/juce_ext/EditorTraceViews.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/sharing/juce_ext/PatchmartManager.h"
#include "Source/sharing/juce_ext/RigvalePatchmartImpl.h"
#include "Source/sharing/juce_ext/views/SharingEditorPage.h"
#include "Source/ui/browsers/juce_ext/TraceManagerLinks.h"

namespace
{
// The trace views are built before the page and handed back to the adapter after it is gone, so
// no download the page started finds them half destroyed.
struct TraceViewsHolder
{
    TraceViewsHolder(RigvaleProfilerAudioProcessor& processor, RigEditorHost& editors)
        : traces(makeUnshownTracesManager(processor))
        , links(*traces, [&editors] { rebuildEditorTraceBrowser(editors); })
        , adapter(dynamic_cast<Rigvale::Sharing::RigvalePatchmartImpl*>(&processor.getPatchmartManager().getPluginInterface()))
    {
        if (adapter != nullptr)
            adapter->setViewLinks(&links);
    }

    ~TraceViewsHolder()
    {
        if (adapter != nullptr)
            adapter->setViewLinks(nullptr);
    }

    std::unique_ptr<RigvaleBrowsers::TracesManagerComponent> traces;
    RigvaleBrowsers::TraceManagerLinks links;
    Rigvale::Sharing::RigvalePatchmartImpl* const adapter;
};

class ProductSharingPage : private TraceViewsHolder, public Rigvale::Sharing::SharingEditorPage
{
public:
    ProductSharingPage(RigvaleProfilerAudioProcessor& processor, RigEditorHost& editors)
        : TraceViewsHolder(processor, editors), SharingEditorPage(processor, processor.getPatchmartManager())
    {
    }
};
} // namespace

std::unique_ptr<Ostrum::juce_ext::AudioApplicationEditor> makeEditorSharingPage(RigvaleProfilerAudioProcessor& processor,
                                                                                RigEditorHost& editors)
{
    return std::make_unique<ProductSharingPage>(processor, editors);
}
