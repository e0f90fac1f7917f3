#pragma once

// Fake rigs for the router and signal-path tests: one fake unit per place of RigvaleUnits, found
// by the place's name ("tuner", "noiseGateLeft", ..., "previewPlayer").

#include "Source/processor/RigUnits.h"

#include <map>
#include <memory>
#include <string>

/** Makes a unit for every place with make (name) and wires it in. */
template <typename Fake, typename Make>
RigvaleUnits makeFakeUnits(std::map<std::string, std::unique_ptr<Fake>>& units, Make&& make)
{
    RigvaleUnits wired;
    for (const auto& role : RigvaleUnits::roles)
    {
        auto& unit = units[role.name] = make(std::string(role.name));
        wired.*role.member = RigvaleUnit::of(*unit);
    }
    return wired;
}
