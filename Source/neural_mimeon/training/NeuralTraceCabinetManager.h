#pragma once

// The cabinet packages the neural amplifier plays as its internal cabinets, served by name.
//
// The names are those of the package files in the cabinets folder when the manager is made
// (one file "<name>.<extension>" per cabinet); a name that is not among them is never looked up
// on disk, so a name that comes from a preset cannot reach any other file. A package is read on
// the first request for its name and kept until the manager goes; a package that is missing by
// then or refused by the package reader stays unavailable for the manager's life, and every
// later request for it answers at once. The impulse-response sets handed out belong to the
// manager: they stay valid as long as it lives, so it must outlive every unit that plays them.
//
// Requests may come from any thread (the message thread, a host's state-loading thread); they
// are served one at a time.

#include "Source/neural/RadialIR4DCabinetProcessor.h"
#include "Source/neural/RigvaleCabinetV2.h"

#include "framework/core/File.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class NeuralTraceCabinetManager
{
public:
    /** Package files above this size are refused unread. */
    static constexpr int64_t maximumPackageBytes = int64_t{ 64 } << 20;

    /** Lists the folder's package files (extension without its dot, compared with case; hidden
        files passed over); nothing is loaded yet. */
    NeuralTraceCabinetManager(const Ostrum::String& cabinetsFolder, const Ostrum::String& packageExtension);
    virtual ~NeuralTraceCabinetManager();

    NeuralTraceCabinetManager(const NeuralTraceCabinetManager&) = delete;
    NeuralTraceCabinetManager& operator=(const NeuralTraceCabinetManager&) = delete;

    /** The impulse-response set of the cabinet of exactly that name (letter case counts), its
        package read on the first request; null when the name is not a cabinet or its package is
        unavailable. */
    const Ostrum::RadialIR4DCabinetProcessor::IRHandler* getCabinet(const Ostrum::String& name);

    /** The position of the cabinet of exactly that name, or -1. */
    int indexOfCabinet(const Ostrum::String& name) const;

    /** The cabinet names, in the folder's order (ignoring case). */
    const std::vector<Ostrum::String>& getNames() const noexcept { return names; }

    /** Why a cabinet is unavailable: a failure naming the reason once its package was refused;
        success while it is loaded or not requested yet, and for a name that is no cabinet. */
    Ostrum::Result getCabinetStatus(const Ostrum::String& name) const;

private:
    enum class State
    {
        notLoaded = 0,
        loaded = 1,
        unavailable = 3
    };

    struct CabinetEntry
    {
        State state = State::notLoaded;
        int cabinetIndex = -1;
        Ostrum::Result refusal{ true, "OK" };
    };

    void loadCabinet(int index);

    const Ostrum::File folder;
    const Ostrum::String extension;
    std::vector<Ostrum::String> names; // fixed at construction
    std::vector<CabinetEntry> entries; // one per name, changed under the lock
    std::vector<std::unique_ptr<RigvaleCabinetV2>> cabinets;
    mutable std::mutex lock;
};
