/*
 * Sets up what the sidebar needs without a network or the user's own folders. The constructor
 * makes preset and trace folders under a temporary path, lists a few packs, writes one trace file
 * and prepares an update checker with a scripted answer. services() bundles these for a sidebar,
 * and makeSidebar() builds one from that bundle. The destructor removes the folders again.
 */
#include "tests/ui/harness/SidebarBench.h"

#include "Source/neural_mimeon/training/CaptureTraining.h"

#include "framework/core/JSON.h"

namespace UiHarness
{

namespace
{
/** Answers every query with the version text, or with no answer for an empty text. */
class ScriptedVersionService : public Rigvale::Sharing::SharingTransport
{
public:
    explicit ScriptedVersionService(juce::String v) : version(std::move(v)) {}

    Rigvale::Sharing::SharingResponse send(const Rigvale::Sharing::SharingRequest&) override
    {
        Rigvale::Sharing::SharingResponse response;
        // Without a version the response goes back as constructed, with no outcome, status or body
        // set here.
        if (version.isEmpty())
            return response;
        response.outcome = Rigvale::Sharing::SharingResponse::Outcome::answered;
        response.statusCode = 200;
        // The text goes in unescaped, so it must hold no quotes or backslashes: 2.1 gives
        // {"version":"2.1"}.
        response.body = "{\"version\":\"" + version.toStdString() + "\"}";
        return response;
    }

private:
    juce::String version;
};
} // namespace

std::unique_ptr<SoftwareUpdateChecker> scriptedUpdateChecker(const juce::String& latestVersion)
{
    auto checker = std::make_unique<SoftwareUpdateChecker>(SoftwareUpdateChecker::Settings{},
                                                           std::make_unique<ScriptedVersionService>(latestVersion), false);
    checker->queryLatestVersion();
    return checker;
}

SidebarBench::SidebarBench()
{
    const juce::File root = folderHolder.getFile();
    userPresets = root.getChildFile("User Presets");
    userTraces = root.getChildFile("User Traces");
    userPresets.createDirectory();
    // createDirectory also makes missing parents, so this creates the user traces folder itself.
    userTraces.getChildFile("Amps").createDirectory();
    browsers.packs.addPack("Rigvale Sola Core").amp = true;
    browsers.packs.addPack("Blues Kit").info = "Warm amps";
    browsers.packs.addPack("Metal Wall");
    browsers.packs.addPack("Locked Pack", {}, RigvaleBrowsers::PackCatalogue::failed);
    traces =
        std::make_unique<NeuralTraceManager>(userTraces.getFullPathName(), "kvntrc", "/installed/MimeonTone.wav", nullptr, nullptr,
                                             std::make_unique<Ostrum::UnavailableCaptureTraining>(), NeuralTraceManager::SignedInRunner());
    // The trace file is a renamed copy of the manager's default trace, which is why the manager is
    // built before the file is written.
    const Ostrum::Program trace = Ostrum::Program::copyAs(traces->getDefaultTraceProgram(), Ostrum::String::fromUTF8("Plexi Crunch"));
    Ostrum::Variant json = Ostrum::Variant::makeObject(8);
    trace.toJson(json);
    userTraces.getChildFile("Amps").getChildFile("Plexi Crunch.kvntrc").replaceWithText(Ostrum::JSON::write(json).toJuceString());
    updates = scriptedUpdateChecker("2.1");
}

SidebarBench::~SidebarBench()
{
    // The manager was given a path inside the folder, so it goes first; left to member
    // destruction, it would outlive the folder.
    traces = nullptr;
    // TemporaryFile's own clean-up deletes a file or an empty folder, not a filled one.
    folderHolder.getFile().deleteRecursively();
}

SidebarServices SidebarBench::services()
{
    // The picture function captures this bench, so the bench must outlive whatever holds the
    // services. It reads packPicture when called, so a picture set after the sidebar was built
    // still reaches later calls.
    return SidebarServices{ browsers,
                            *traces,
                            *updates,
                            userPresets.getFullPathName(),
                            userTraces.getFullPathName(),
                            [this](const juce::String&) { return packPicture; } };
}

std::unique_ptr<SidebarComponent> SidebarBench::makeSidebar()
{
    auto sidebar = std::make_unique<SidebarComponent>(host, services());
    sidebar->setSize(SidebarComponent::designWidth, SidebarComponent::designHeight);
    return sidebar;
}

} // namespace UiHarness
