#include "Source/ui/rig/juce_ext/RigEditorPages.h"

#include "Source/ui/rig/juce_ext/PostEqComponent.h"
#include "Source/ui/rig/juce_ext/TunerComponent.h"
#include "Source/ui/rig/juce_ext/TunerDisplayButton.h"

namespace
{
// A page whose compact flag the editor sets while a browser shares the main area.
template <typename Page>
MainAreaPage compactablePage(std::unique_ptr<Page> view)
{
    Page* page = view.get();
    return MainAreaPage{ std::move(view), [page](bool compact) { page->compactLayout = compact; }, {} };
}
} // namespace

EditorPageFactory rigEditorPages(Ostrum::juce_ext::AudioApplication& processor, Ostrum::GuitarTuner& tuner)
{
    EditorPageFactory pages;
    pages.tuner = [&processor, &tuner](RigEditorHost&) { return compactablePage(std::make_unique<TunerComponent>(processor, tuner)); };
    pages.postEq = [&processor](RigEditorHost&) { return compactablePage(std::make_unique<PostEqComponent>(processor, "PostEqView")); };
    pages.miniTuner = [&tuner](RigEditorHost& host) {
        const Ostrum::Variant& status = host.getApplication().getSessionMetadata(Ostrum::String::fromUTF8("MiniTunerStatus"));
        return std::make_unique<TunerDisplayButton>(tuner, status.isBool() && status.getBool());
    };
    return pages;
}
