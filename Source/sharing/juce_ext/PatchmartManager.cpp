/*
 * Takes each sharing action from the message thread to a worker and back, with windows shown on
 * the way. runWithSession runs an action at once on a good stored token, else signs in first; a
 * 404 there can lead to the user-name form, which carries the waiting action through each
 * reopening until registration succeeds or the form closes. Workers report through post, whose
 * steps run on the message thread and are dropped once the manager or the requester is gone.
 * uploadProgram compares the stored user id, so it relies on a token already being there.
 */
#include "Source/sharing/juce_ext/PatchmartManager.h"

#include "Source/sharing/ServiceSignIn.h"
#include "Source/sharing/juce_ext/PatchmartSetup.h"

#include <chrono>

namespace Rigvale::Sharing
{

namespace
{

// A stored token is used while it has at least this long left.
constexpr int64_t tokenMarginMs = 60000;

// How long the manager's destruction waits for running jobs; requests end on their own time
// limits, and a job that outlasts this touches nothing of the manager.
constexpr std::chrono::milliseconds jobWaitLimit{ 5000 };

juce::Component& topLevelOf(juce::Component& component)
{
    juce::Component* top = component.getTopLevelComponent();
    return top != nullptr ? *top : component;
}

/** The interface's metadata object as the client's record: each property a string, in order. */
Ostrum::Variant metadataRecord(const juce::DynamicObject::Ptr& metadata)
{
    // Null metadata still gives an object, just without properties. Other value types become text
    // too: a number 3 is sent as "3".
    Ostrum::Variant record = Ostrum::Variant::makeObject(8);
    if (metadata != nullptr)
        for (const auto& property : metadata->getProperties())
            record.getObject()->setProperty(Ostrum::String::fromUTF8(property.name.toString().toRawUTF8()),
                                            Ostrum::Variant::fromUTF8(property.value.toString().toRawUTF8()));
    return record;
}

} // namespace

// Members are initialised in declaration order: pluginInterface comes first because client and
// accountSession are read from it, so interfaceToOwn must not be null. jobs is declared last and
// therefore destroyed first, while the other members still exist.
PatchmartManager::PatchmartManager(std::unique_ptr<PatchmartPluginInterface> interfaceToOwn, std::unique_ptr<SharingDialogs> dialogsToUse)
    : pluginInterface(std::move(interfaceToOwn))
    , client(makePatchmartClient(pluginInterface->getClientConfig()))
    , dialogs(dialogsToUse != nullptr ? std::move(dialogsToUse) : SharingDialogs::makeEmbedded())
    , accountSession(pluginInterface->getAccountSession())
    , presence(std::make_shared<Presence>(Presence{ this }))
    , jobs(jobWaitLimit)
{
}

PatchmartManager::~PatchmartManager()
{
    // Steps already queued find nobody either, because each locks its weak reference only when it
    // runs. This comes before the form closes, so a modal callback that follows from the closing
    // finds no manager.
    presence.reset(); // steps posted from now on find nobody
    closeRegisterWindow();
}

// Static and given a weak reference, so a worker can call it without touching the manager, which
// may be gone by then.
void PatchmartManager::post(std::weak_ptr<Presence> weak, Requester requester, std::function<void()> closeProgress,
                            std::function<void(PatchmartManager&, juce::Component&)> step)
{
    juce::MessageManager::callAsync([weak, requester, closeProgress, work = std::move(step)] {
        if (closeProgress)
            closeProgress(); // the window goes whether or not anybody still waits for the result
        // Checked here and not on the worker: the manager or the component may be deleted between
        // the posting and this moment.
        const auto alive = weak.lock();
        if (alive == nullptr || requester == nullptr)
            return;
        work(*alive->manager, *requester);
    });
}

void PatchmartManager::showErrorAlert(juce::Component& over, const juce::String& text)
{
    dialogs->showMessage(topLevelOf(over), "Error", text, {});
}

void PatchmartManager::runWithSession(juce::Component* requester, std::function<void()> action, bool offerRegistration)
{
    const PatchmartTokenState::Snapshot token = client->getTokenState().read();
    const int64_t nowMs = juce::Time::currentTimeMillis();
    // With nowMs at 1000000, an expiry of 1060000 still passes and 1059999 does not. The user id
    // is required as well, because uploadProgram compares it with the program's.
    if (!token.serviceToken.empty() && !token.userId.empty() && token.expiryMs >= nowMs + tokenMarginMs)
    {
        // This route runs the action before the call returns, and also with a null requester,
        // since it shows no window itself.
        action();
        return;
    }
    // From here on a window is needed, and without a component there is nothing to show it over,
    // so the action is dropped.
    if (requester == nullptr)
        return;
    if (accountSession == nullptr || !accountSession->isSignedIn())
    {
        showErrorAlert(*requester, "Please log-in through the account section first.");
        return;
    }

    const Requester target(requester);
    auto closeProgress = dialogs->showProgress(*requester, "Authenticating");
    // The job holds the client and the account session (process-wide), never the manager.
    jobs.start([weak = std::weak_ptr<Presence>(presence), target, closeProgress, shared = client, session = accountSession,
                work = std::move(action), offerRegistration]() mutable {
        PatchmartAuthResult result;
        const std::string error = signInToService(*shared, session, result);
        // The worker only chooses the step; the step itself runs later on the message thread,
        // because all three may touch components.
        std::function<void(PatchmartManager&, juce::Component&)> step;
        if (error.empty())
            step = [run = std::move(work)](PatchmartManager&, juce::Component&) { run(); };
        else if (result.statusCode == 404) // the account has no service user yet
            step = [run = std::move(work), offerRegistration](PatchmartManager& manager, juce::Component& requesterNow) mutable {
                // Without offerRegistration the action ends here and no form opens.
                if (offerRegistration)
                    manager.showRegisterWindow(requesterNow, std::move(run));
            };
        else
            step = [error](PatchmartManager& manager, juce::Component& requesterNow) {
                manager.showErrorAlert(requesterNow, juce::String(error));
            };
        post(weak, target, closeProgress, std::move(step));
    });
}

// The life of requester, not of over, decides whether the returned step runs.
void PatchmartManager::runJob(juce::Component& over, juce::Component& requester, const juce::String& title,
                              std::function<std::function<void()>()> job)
{
    auto closeProgress = dialogs->showProgress(over, title);
    jobs.start([weak = std::weak_ptr<Presence>(presence), target = Requester(&requester), closeProgress, work = std::move(job)] {
        std::function<void()> step = work();
        // The job may return an empty function when nothing is left to do; post still closes the
        // progress window.
        post(weak, target, closeProgress, [done = std::move(step)](PatchmartManager&, juce::Component&) {
            if (done)
                done();
        });
    });
}

// ---- the user-name form -------------------------------------------------------------------------

void PatchmartManager::showRegisterWindow(juce::Component& requester, std::function<void()> action)
{
    // There is one set of form members, so an earlier form must go first: its listener has to
    // leave the old parent before registerParent is overwritten.
    closeRegisterWindow();
    if (!hasDisplay())
        return;
    registerAlertWindow = std::make_unique<juce::AlertWindow>("", "", juce::MessageBoxIconType::NoIcon, requester.getTopLevelComponent());
    registerWindow = std::make_unique<RegisterWindow>();
    // Sized before addCustomComponent, because the alert window lays itself out around the size it
    // finds.
    registerWindow->setSize(350, 340);
    registerAlertWindow->setDropShadowEnabled(true);
    registerAlertWindow->setAlwaysOnTop(true);
    registerAlertWindow->setOpaque(false);
    // Added hidden; enterRegisterModal makes it visible, now and after each message.
    requester.addChildComponent(registerAlertWindow.get());
    // The requester does not own its child windows, so componentBeingDeleted must close the form
    // when the requester goes first.
    requester.addComponentListener(this);
    registerParent = &requester;
    registerAlertWindow->addCustomComponent(registerWindow.get());
    enterRegisterModal(std::move(action));
}

void PatchmartManager::enterRegisterModal(std::function<void()> action)
{
    // The form may have been closed while a message was open over it; the action then ends here.
    if (registerAlertWindow == nullptr || registerParent == nullptr)
        return;
    registerAlertWindow->setVisible(true);
    // The window is a child of registerParent, so its position is in that component's local
    // coordinates.
    registerAlertWindow->setCentrePosition(registerParent->getLocalBounds().getCentre());
    // The last argument, false, keeps JUCE from deleting the window on dismissal:
    // registerAlertWindow owns it, and it may have to open again with the typed text.
    registerAlertWindow->enterModalState(
        true, juce::ModalCallbackFunction::create([weak = std::weak_ptr<Presence>(presence), run = std::move(action)](int result) {
            if (const auto alive = weak.lock())
                alive->manager->registerWindowClosed(result, run);
        }),
        false);
}

void PatchmartManager::registerWindowClosed(int result, std::function<void()> action)
{
    // Only result 1 goes on to register. Any other, such as the 0 of a cancelled modal state,
    // closes the form and drops the action.
    if (registerParent == nullptr || registerWindow == nullptr || result != 1)
    {
        closeRegisterWindow();
        return;
    }
    juce::Component& requester = *registerParent;
    const juce::String name = registerWindow->getNameEditor().getText();
    if (name.isEmpty())
    {
        // No request is sent for an empty name; the action moves on to the reopened form.
        reopenRegisterWindowAfter(requester, "Please enter user name", std::move(action));
        return;
    }
    // The request runs on a worker behind a progress window, the form hidden until its answer:
    // the host's window goes on meanwhile. The job holds the client and the account session
    // (process-wide), never the manager.
    registerAlertWindow->setVisible(false);
    auto closeProgress = dialogs->showProgress(requester, "Authenticating");
    jobs.start([weak = std::weak_ptr<Presence>(presence), target = Requester(&requester), closeProgress, shared = client,
                session = accountSession, typed = name.toStdString(), run = std::move(action)]() mutable {
        PatchmartAuthResult answer;
        // Without an account session an empty access token is passed. The name was copied when the
        // job started, because the editor belongs to the message thread.
        const std::string error = shared->registerUser(session != nullptr ? session->getAccessToken() : std::string(), typed, answer);
        post(weak, target, closeProgress, [error, answer, run = std::move(run)](PatchmartManager& manager, juce::Component& requesterNow) {
            manager.registrationAnswered(requesterNow, error, answer, run);
        });
    });
}

void PatchmartManager::registrationAnswered(juce::Component& requester, const std::string& error, const PatchmartAuthResult& answer,
                                            std::function<void()> action)
{
    // The comparison also catches a form that was closed and opened again over another component
    // while the request ran.
    if (registerWindow == nullptr || registerParent != &requester)
        return; // the form was closed meanwhile: the action goes with it
    // A conflict (409) or a bad request (400) may be cured by another name, so the form and its
    // action are kept; any other error closes the form.
    if (!error.empty() && (answer.statusCode == 409 || answer.statusCode == 400))
    {
        reopenRegisterWindowAfter(requester, juce::String(error), std::move(action));
        return;
    }
    closeRegisterWindow();
    if (!error.empty())
    {
        dialogs->showMessage(requester, "Error", juce::String(error), {});
        return;
    }
    // Stored before the action runs, so that the action finds the new token in place.
    client->getTokenState().store(answer.serviceToken);
    action();
}

void PatchmartManager::reopenRegisterWindowAfter(juce::Component& requester, const juce::String& text, std::function<void()> action)
{
    // The same form, with the typed text, opens again once the message is dismissed.
    registerAlertWindow->setVisible(false);
    dialogs->showMessage(requester, "Error", text, [weak = std::weak_ptr<Presence>(presence), run = std::move(action)] {
        if (const auto alive = weak.lock())
            alive->manager->enterRegisterModal(run);
    });
}

// With no form open this changes nothing, so callers need not check first. registerParent is
// already null when the component has been deleted.
void PatchmartManager::closeRegisterWindow()
{
    if (registerParent != nullptr)
        registerParent->removeComponentListener(this);
    registerParent = nullptr;
    registerWindow.reset();
    registerAlertWindow.reset();
}

void PatchmartManager::componentBeingDeleted(juce::Component& component)
{
    // JUCE calls this at the start of the component's destruction, while registerParent still
    // points to it, so the comparison holds.
    if (registerAlertWindow != nullptr && registerParent == &component)
        closeRegisterWindow();
}

// ---- the upload ---------------------------------------------------------------------------------

void PatchmartManager::uploadProgram(PatchmartPluginInterface::Program program, juce::Component* requester)
{
    if (requester == nullptr || program == nullptr)
        return;
    juce::Component& over = *requester;
    const std::string userId = client->getTokenState().read().userId;
    const std::string madeBy = program->getUserId();
    // A program without a user id may be uploaded by anybody; one marked "7" is refused when the
    // stored id is "9".
    if (!madeBy.empty() && madeBy != userId)
    {
        showErrorAlert(over, "Cannot upload Trace - it was originally made by another user.");
        return;
    }
    program->setUserId(userId); // the adapter's copy: the stored trace stays as it is
    if (const juce::String refusal = pluginInterface->getUploadError(*program); refusal.isNotEmpty())
    {
        showErrorAlert(over, refusal);
        return;
    }
    // Warning and entity type come from the original program; the bytes, name and metadata below
    // come from what prepareForUpload returns, which may be another one.
    const std::optional<std::string> warning = pluginInterface->getUploadWarning(*program);
    const std::string entityType = pluginInterface->getEntityType(*program);

    PatchmartPluginInterface::Program uploaded = pluginInterface->prepareForUpload(program);
    const std::optional<juce::MemoryBlock> bytes =
        uploaded != nullptr ? pluginInterface->serializeProgram(*uploaded) : std::optional<juce::MemoryBlock>();
    // A null from prepareForUpload and a failed serialization both end here with the same message.
    if (!bytes.has_value())
    {
        showErrorAlert(over, "Cannot upload file - error during serialization.");
        return;
    }
    PatchmartUploadRequest request;
    request.entityType = entityType;
    const auto* data = static_cast<const uint8_t*>(bytes->getData());
    // The bytes are copied into the request because the local block ends with this call, while
    // launch may run only after the user's answer.
    request.fileData.assign(data, data + bytes->getSize());
    request.name = pluginInterface->getProgramName(*uploaded);
    request.fileName = request.name + ".ph";
    request.entityMetadata = metadataRecord(pluginInterface->getEntityMetadata(*uploaded));

    // May run long after this call has returned, so it holds weak references and looks for the
    // manager and requester again. It moves the request into the job, so it serves for a single
    // launch.
    auto launch = [weak = std::weak_ptr<Presence>(presence), target = Requester(&over), shared = client,
                   upload = std::move(request)]() mutable {
        auto alive = weak.lock();
        if (alive == nullptr || target == nullptr)
            return;
        PatchmartManager& manager = *alive->manager;
        auto closeProgress = manager.dialogs->showProgress(topLevelOf(*target), "Uploading");
        manager.jobs.start([weak, target, closeProgress, shared, upload = std::move(upload)] {
            int32_t status = 0;
            const std::string error = shared->uploadItem(upload, &status);
            post(weak, target, closeProgress,
                 [error](PatchmartManager& managerNow, juce::Component& requesterNow) { managerNow.uploadFinished(requesterNow, error); });
        });
    };
    if (warning.has_value())
        dialogs->askYesNo(topLevelOf(over), "Warning", juce::String(*warning), "Yes", "No", [go = std::move(launch)](bool yes) mutable {
            // On "No" nothing is sent and no further message appears.
            if (yes)
                go();
        });
    else
        launch();
}

void PatchmartManager::uploadFinished(juce::Component& requester, const std::string& error)
{
    if (!error.empty())
    {
        showErrorAlert(requester, juce::String(error));
        return;
    }
    dialogs->showMessage(topLevelOf(requester), "Success", "Trace uploaded successfully.", {});
    // Sent on success only: a failed upload leaves the service's list as it was for the listeners.
    // JUCE delivers action messages asynchronously, so listeners run after this method has
    // returned.
    sendActionMessage(listNeedsUpdate);
}

} // namespace Rigvale::Sharing
