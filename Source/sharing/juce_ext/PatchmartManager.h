#pragma once

#include "Source/sharing/PatchmartClient.h"
#include "Source/sharing/SharingJobs.h"
#include "Source/sharing/juce_ext/PatchmartPluginInterface.h"
#include "Source/sharing/juce_ext/RegisterWindow.h"
#include "Source/sharing/juce_ext/SharingDialogs.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Rigvale::Sharing
{

/** The one object through which the plug-in uses the sharing service, owned by the processor for
    the life of the plug-in instance. It owns the product's sharing interface and the client,
    makes sure every service action runs with a valid service token (signing in to the service
    with the account's access token, or registering a new user name first), runs the trace upload
    and broadcasts "Patchmart list needs update" after it.

    Everything but the jobs runs on the message thread. The jobs run on worker threads with a
    shared pointer to the client and texts copied at their start, and hand their results back
    through weak references: a result for a manager or a requesting component that is gone is
    dropped without a word. */
class PatchmartManager : public juce::ActionBroadcaster, private juce::ComponentListener
{
public:
    static constexpr const char* listNeedsUpdate = "Patchmart list needs update";

    /** The client is built from the interface's configuration; dialogs null: the editor's
        embedded windows. */
    explicit PatchmartManager(std::unique_ptr<PatchmartPluginInterface> pluginInterface, std::unique_ptr<SharingDialogs> dialogs = nullptr);

    /** Closes the user-name form and waits (a few seconds at most) for running jobs. */
    ~PatchmartManager() override;

    PatchmartPluginInterface& getPluginInterface() noexcept { return *pluginInterface; }
    PatchmartClient& getClient() noexcept { return *client; }
    /** The client for a job of a view, which must not depend on the manager's lifetime. */
    std::shared_ptr<PatchmartClient> shareClient() const noexcept { return client; }
    AccountSession* getAccountSession() const noexcept { return accountSession; }

    /** Runs the action once a valid service token exists: at once when the stored token has at
        least a minute left; else, when the account is signed in, after an "Authenticating" job
        that logs in (and, with offerRegistration, offers the user-name form when the service has
        no user for the account); else it tells the user to sign in and drops the action. */
    void runWithSession(juce::Component* requester, std::function<void()> action, bool offerRegistration);

    /** A sharing view's request: the job runs on a worker thread behind a progress window with
        the title over `over`, and returns the step that then runs on the message thread, only
        while the manager and the requesting component both exist. The job must capture by value
        what it needs (the client through shareClient), never the requesting component. */
    void runJob(juce::Component& over, juce::Component& requester, const juce::String& title, std::function<std::function<void()>()> job);

    /** Work of a view that shows no window (a profile picture's fetch): it runs on the manager's
        worker threads, which the manager waits for, and must capture by value what it needs. */
    void runInBackground(std::function<void()> job) { jobs.start(std::move(job)); }

    /** The windows the manager and the sharing views show. */
    SharingDialogs& getDialogs() noexcept { return *dialogs; }

    /** The trace upload (the action that runWithSession runs for the user-traces manager). */
    void uploadProgram(PatchmartPluginInterface::Program program, juce::Component* requester);

    /** The open user-name form, or null (tests). */
    RegisterWindow* getRegisterWindow() const noexcept { return registerWindow.get(); }
    juce::AlertWindow* getRegisterAlertWindow() const noexcept { return registerAlertWindow.get(); }

    /** The jobs still running (tests). */
    const SharingJobs& getJobs() const noexcept { return jobs; }

private:
    // What a posted step holds of the manager: the step finds it only while the manager exists
    // (both are touched on the message thread only).
    struct Presence
    {
        PatchmartManager* manager;
    };
    using Requester = juce::Component::SafePointer<juce::Component>;

    void showErrorAlert(juce::Component& over, const juce::String& text);
    /** Posts a step to the message thread: it first closes the job's progress window (when
        given), then runs only while the manager and the requesting component both exist. */
    static void post(std::weak_ptr<Presence> weak, Requester requester, std::function<void()> closeProgress,
                     std::function<void(PatchmartManager&, juce::Component&)> step);
    void showRegisterWindow(juce::Component& requester, std::function<void()> action);
    void enterRegisterModal(std::function<void()> action);
    void registerWindowClosed(int result, std::function<void()> action);
    void registrationAnswered(juce::Component& requester, const std::string& error, const PatchmartAuthResult& answer,
                              std::function<void()> action);
    void reopenRegisterWindowAfter(juce::Component& requester, const juce::String& text, std::function<void()> action);
    void closeRegisterWindow();
    void uploadFinished(juce::Component& requester, const std::string& error);
    void componentBeingDeleted(juce::Component& component) override;

    std::unique_ptr<PatchmartPluginInterface> pluginInterface;
    std::shared_ptr<PatchmartClient> client;
    std::unique_ptr<SharingDialogs> dialogs;
    std::unique_ptr<juce::AlertWindow> registerAlertWindow;
    std::unique_ptr<RegisterWindow> registerWindow;
    Requester registerParent;
    AccountSession* const accountSession;
    std::shared_ptr<Presence> presence;
    SharingJobs jobs;
};

} // namespace Rigvale::Sharing
