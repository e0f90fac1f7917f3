#include "Source/ui/rig/juce_ext/RigEditorPages.h"

#include "Source/ui/rig/juce_ext/AmplifierComponent.h"
#include "Source/ui/rig/juce_ext/EffectsComponent.h"
#include "Source/ui/rig/juce_ext/PostEqComponent.h"
#include "Source/ui/rig/juce_ext/StompsComponent.h"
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

// The amplifier page with the services it reads the trace slots and cabinet names through, which
// live as long as the page: the holder is a base, so it is built before the page that uses it.
struct AmpServicesHolder
{
    std::unique_ptr<AmpPageServices> ownedServices;
};

class AmplifierPage : private AmpServicesHolder, public AmplifierComponent
{
public:
    AmplifierPage(Ostrum::juce_ext::AudioApplication& processor, std::unique_ptr<AmpPageServices> s)
        : AmpServicesHolder{ std::move(s) }, AmplifierComponent(processor, *ownedServices)
    {
    }
};
} // namespace

EditorPageFactory rigEditorPages(Ostrum::juce_ext::AudioApplication& processor, const RigPageSources& sources)
{
    Ostrum::GuitarTuner& tuner = sources.tuner;
    EditorPageFactory pages;
    if (sources.ampServices)
        pages.amplifier = [&processor, makeServices = sources.ampServices](RigEditorHost&) {
            auto page = std::make_unique<AmplifierPage>(processor, makeServices());
            AmplifierPage* view = page.get();
            return MainAreaPage{ std::move(page), {}, [view] { view->applyTheme(); } };
        };
    pages.stomps = [&processor, browsers = sources.browsers](RigEditorHost&) {
        return MainAreaPage{ std::make_unique<StompsComponent>(processor, browsers, "StompsView"), {}, {} };
    };
    pages.effects = [&processor](RigEditorHost&) {
        return MainAreaPage{ std::make_unique<EffectsComponent>(processor, "EffectsView"), {}, {} };
    };
    pages.tuner = [&processor, &tuner](RigEditorHost&) { return compactablePage(std::make_unique<TunerComponent>(processor, tuner)); };
    pages.postEq = [&processor](RigEditorHost&) { return compactablePage(std::make_unique<PostEqComponent>(processor, "PostEqView")); };
    pages.miniTuner = [&tuner](RigEditorHost& host) {
        const Ostrum::Variant& status = host.getApplication().getSessionMetadata(Ostrum::String::fromUTF8("MiniTunerStatus"));
        return std::make_unique<TunerDisplayButton>(tuner, status.isBool() && status.getBool());
    };
    return pages;
}
