// The sharing browser on the test service's seed data (one user's items under the user's
// profile), and a board of the profile editor with a chosen picture beside a followers list;
// built on the product's sharing adapter and manager, nothing is sent anywhere.

#include "tools/screenshots/Previews.h"

#include "Source/neural_mimeon/training/CaptureTraining.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/sharing/AnswerReading.h"
#include "Source/sharing/juce_ext/PatchmartManager.h"
#include "Source/sharing/juce_ext/RigvalePatchmartImpl.h"
#include "Source/sharing/juce_ext/views/PatchmartMainComponent.h"
#include "Source/sharing/juce_ext/views/UserProfileEditor.h"
#include "Source/sharing/juce_ext/views/UserProfilesList.h"

#include "framework/core/JSON.h"
#include "tests/ui/harness/SamplePictures.h"

namespace Screenshots
{
namespace
{

using namespace Rigvale::Sharing;

/** Windows nobody sees: the browser, shown without an account, would say to sign in first. */
class SilentDialogs : public SharingDialogs
{
public:
    void showAlert(juce::Component&, const Alert&, std::function<void()>) override {}
    void askYesNo(juce::Component&, const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                  std::function<void(bool)>) override
    {
    }
    std::function<void()> showProgress(juce::Component&, const juce::String&) override
    {
        return [] {};
    }
};

/** The trace manager and the sharing manager the views are built on. */
struct SharingStage
{
    SharingStage()
    {
        const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("rigvale-screenshot-traces");
        traces = std::make_unique<NeuralTraceManager>(folder.getFullPathName(), "kvntrc", "/installed/MimeonTone.wav", nullptr, nullptr,
                                                      std::make_unique<Ostrum::UnavailableCaptureTraining>(),
                                                      NeuralTraceManager::SignedInRunner());
        manager = std::make_unique<PatchmartManager>(std::make_unique<RigvalePatchmartImpl>(*traces, folder, "kvntrc"),
                                                     std::make_unique<SilentDialogs>());
    }

    std::unique_ptr<NeuralTraceManager> traces;
    std::unique_ptr<PatchmartManager> manager;
};

PatchmartUserInfo user(const char* name, const char* type, int followers, int followees, const char* bio, std::optional<bool> following)
{
    return { name, type, followers, followees, "", bio, "", following };
}

class BrowserPreview : public juce::Component
{
public:
    BrowserPreview()
    {
        browser = std::make_unique<PatchmartMainComponent>(*stage.manager, nullptr);
        // Shown, it asks for its list (without an account nothing is sent), then shows the seed page.
        addAndMakeVisible(*browser);
        setSize(PatchmartMainComponent::designWidth, PatchmartMainComponent::designHeight);
        browser->setBounds(getLocalBounds());
        const juce::String text = juce::File(RIGVALE_SHARING_SEED_FOLDER).getChildFile("sharing-seed-bob.json").loadFileAsString();
        Ostrum::Variant answer;
        PatchmartSearchPage page;
        if (Ostrum::JSON::parse(Ostrum::String::fromUTF8(text.toRawUTF8()), answer).ok && readSearchPage(answer, page).empty())
        {
            if (page.user_info != nullptr)
                page.user_info->bio = "Amp collector. Clean tones with edge, fuzz when it counts.";
            browser->getItemList().applyPage(page);
        }
    }

    ~BrowserPreview() override { browser.reset(); }

private:
    SharingStage stage;
    std::unique_ptr<PatchmartMainComponent> browser;
};

class ProfileBoard : public juce::Component
{
public:
    ProfileBoard()
        : editor(user("alice", "regular", 12, 3, "Tone chaser. Plays loud, records quiet.", std::nullopt), nullptr, stage.manager.get())
        , list("Followers",
               { user("bob", "verified", 1, 1, "", true), user("dee dee", "regular", 0, 2, "", false),
                 user("carmen", "partner", 40, 8, "", std::nullopt) },
               nullptr, stage.manager.get())
    {
        // A chosen picture of 400 x 300, of which the editor keeps the centred square.
        juce::TemporaryFile file(".png");
        UiHarness::writePortraitFile(UiHarness::samplePortrait(), file.getFile());
        editor.imageChosen(file.getFile());
        addAndMakeVisible(editor);
        addAndMakeVisible(list);
        setSize(20 + 410 + 20 + 384 + 20, 20 + 456 + 20);
        editor.setTopLeftPosition(20, 20);
        list.setTopLeftPosition(450, 20);
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xff101010));
        g.setColour(juce::Colour(0xff242424));
        g.fillRoundedRectangle(editor.getBounds().expanded(8).toFloat(), 10.0f);
        g.fillRoundedRectangle(list.getBounds().expanded(8).toFloat(), 10.0f);
    }

private:
    SharingStage stage;
    UserProfileEditor editor;
    UserProfilesList list;
};

} // namespace

std::unique_ptr<juce::Component> sharingBrowser() { return std::make_unique<BrowserPreview>(); }

std::unique_ptr<juce::Component> profileBoard() { return std::make_unique<ProfileBoard>(); }

} // namespace Screenshots
