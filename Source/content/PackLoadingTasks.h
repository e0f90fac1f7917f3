#pragma once

// The bodies of the profiles manager's loading threads.

#include "Source/content/RigvaleProfilesManager.h"

#include "framework/core/Thread.h"

#include <atomic>

/** Loads one pack's bank on the pack's own thread. */
class RigvaleProfilesManager::ProfilePackLoadTask : public Ostrum::Runnable
{
public:
    ProfilePackLoadTask(RigvaleProfilesManager* owner, int index) : manager(owner), packIndex(index) {}

    void run() override { (void)manager->ensurePackLoaded(packIndex); }

    RigvaleProfilesManager* const manager;
    const int32_t packIndex;
};

/** Loads every pack's preset index, once per manager. */
class RigvaleProfilesManager::ProfilePackIndexesLoadTask : public Ostrum::Runnable
{
public:
    explicit ProfilePackIndexesLoadTask(RigvaleProfilesManager* owner) : manager(owner) {}

    void run() override
    {
        manager->indexesState.store(Loading, std::memory_order_release);
        const bool loaded = manager->loadPackIndexes().ok;
        manager->indexesState.store(loaded ? Loaded : Damaged, std::memory_order_release);
        finished.store(true, std::memory_order_release);
    }

    RigvaleProfilesManager* const manager;
    std::atomic<bool> finished{ false };
};
