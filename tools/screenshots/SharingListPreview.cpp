// The sharing browser's item list showing the test service's seed data (its answers to a search
// of the most popular items and of one user's items, written at build time), on the product's
// sharing adapter and manager; nothing is sent anywhere. The second card is shown liked and the
// third downloaded, so every state of the buttons is in the picture.

#include "tools/screenshots/Previews.h"

#include "Source/neural_mimeon/training/CaptureTraining.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/sharing/AnswerReading.h"
#include "Source/sharing/juce_ext/PatchmartManager.h"
#include "Source/sharing/juce_ext/RigvalePatchmartImpl.h"
#include "Source/sharing/juce_ext/views/ItemListViewerWithNav.h"
#include "Source/sharing/juce_ext/views/SharingBrowserView.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include "framework/core/JSON.h"

namespace Screenshots
{
namespace
{

class ListPreview : public juce::Component, public Rigvale::Sharing::SharingBrowserView
{
public:
    ListPreview(bool dark, const char* seedFile)
    {
        RigvaleLookAndFeel::getInstance().setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
        setLookAndFeel(&RigvaleLookAndFeel::getInstance());
        const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("rigvale-screenshot-traces");
        traces = std::make_unique<NeuralTraceManager>(folder.getFullPathName(), "kvntrc", "/installed/MimeonTone.wav", nullptr, nullptr,
                                                      std::make_unique<Ostrum::UnavailableCaptureTraining>(),
                                                      NeuralTraceManager::SignedInRunner());
        manager = std::make_unique<Rigvale::Sharing::PatchmartManager>(
            std::make_unique<Rigvale::Sharing::RigvalePatchmartImpl>(*traces, folder, "kvntrc"));
        list = std::make_unique<Rigvale::Sharing::ItemListViewerWithNav>(this, manager.get());
        addAndMakeVisible(*list);
        setSize(980, 493);
        list->setBounds(getLocalBounds());

        const juce::String text = juce::File(RIGVALE_SHARING_SEED_FOLDER).getChildFile(seedFile).loadFileAsString();
        Ostrum::Variant answer;
        Rigvale::Sharing::PatchmartSearchPage page;
        if (Ostrum::JSON::parse(Ostrum::String::fromUTF8(text.toRawUTF8()), answer).ok
            && Rigvale::Sharing::readSearchPage(answer, page).empty())
        {
            // The seed data likes and downloads nothing: two cards show those states too.
            if (page.items.size() > 2)
            {
                page.items[1].liked = true;
                page.items[1].like_count = 1;
                page.items[2].downloaded = true;
            }
            list->applyPage(page);
        }
    }

    ~ListPreview() override
    {
        list.reset();
        manager.reset();
        setLookAndFeel(nullptr);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff1b1b1b)); }
    void showUserItems(const std::string&) override {}
    juce::Component& getBrowserComponent() override { return *this; }

private:
    std::unique_ptr<NeuralTraceManager> traces;
    std::unique_ptr<Rigvale::Sharing::PatchmartManager> manager;
    std::unique_ptr<Rigvale::Sharing::ItemListViewerWithNav> list;
};

} // namespace

std::unique_ptr<juce::Component> sharingList(bool dark, bool ofOneUser)
{
    return std::make_unique<ListPreview>(dark, ofOneUser ? "sharing-seed-bob.json" : "sharing-seed-popular.json");
}

} // namespace Screenshots
