#pragma once

// The one check of the process for a newer release: a worker thread asks the version service
// for the current version, keeps its text, and tells the registered views, which redraw on their
// own thread. There is no periodic check: one runs when the checker is made and one on each
// request, and only one is queued or running at a time.

#include "Source/content/UpdateVersionRule.h"
#include "Source/content/VersionServiceReply.h"
#include "Source/sharing/SharingTransport.h"

#include "framework/application/PluginProperties.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SoftwareUpdateChecker
{
public:
    /** Told on the worker thread, under the checker's lock, that a check has finished: it may only
        post to its own thread (a view's asynchronous update), never wait for anything. While the
        call runs, removeListener on another thread waits, so a view cannot go in the middle of it. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void updateCheckFinished() = 0;
    };

    /** Where the checker asks and how long it waits: settings with the product's values. */
    struct Settings
    {
        /** The version service's address up to the product number; empty: nothing is asked and
            every check ends without a result. */
        std::string serviceAddress = "https://account.korvane.example/license_service/api/version/";
        int productNumber = PluginProperties::getProductNumber();
        std::string installedVersion = PluginProperties::getInstance().getVersionString(false).toUTF8();
        RigvaleUpdates::DownloadPlaces downloads;
        int32_t connectTimeoutMs = 5000;
        /** The whole query at most, redirects included (the answer has no reason to be slow). */
        int32_t timeLimitMs = 10000;
        /** A longer answer is unexpected: the service answers with a few bytes of JSON. */
        int64_t answerLimitBytes = 64 * 1024;
        int redirectsToFollow = 5;
    };

    /** Starts the worker; the first check is queued at once when checkNow is set. */
    SoftwareUpdateChecker(Settings settings, std::unique_ptr<Rigvale::Sharing::SharingTransport> transport, bool checkNow = true);

    /** Waits for a running query, which its time limit ends. */
    ~SoftwareUpdateChecker();

    SoftwareUpdateChecker(const SoftwareUpdateChecker&) = delete;
    SoftwareUpdateChecker& operator=(const SoftwareUpdateChecker&) = delete;

    /** Registers the listener unless it is registered already; when no check is running it is
        told at once (so a new view shows the last result). */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /** Queues a check unless one is queued or running. */
    void checkForUpdate();
    bool isChecking() const noexcept { return checking.load(); }

    /** The query itself, on the calling thread: sets the latest version (empty on failure) and
        returns the error text, empty on success. */
    std::string queryLatestVersion();

    /** The version text of the last answer, empty after a failed check. */
    std::string getLatestVersion() const;
    const std::string& getInstalledVersion() const noexcept { return settings.installedVersion; }
    RigvaleUpdates::Outcome getOutcome() const;

    /** The installer link of the latest version for the operating system (its type bits). */
    std::string getDownloadUrl(int operatingSystemType) const;

    /** The address the query asks: the service address followed by the product number (empty
        without a service address). */
    std::string queryAddress() const;

private:
    void runWorker();
    void notifyListeners();

    const Settings settings;
    std::unique_ptr<Rigvale::Sharing::SharingTransport> transport;

    // The lock of the listener list and the latest version (recursive: a listener may read the
    // version while it is told).
    mutable std::recursive_mutex lock;
    std::vector<Listener*> listeners;
    std::string latestVersion;

    std::atomic<bool> checking{ false };
    std::mutex workLock;
    std::condition_variable workToDo;
    bool checkQueued = false, stopping = false;
    std::thread worker;
};
