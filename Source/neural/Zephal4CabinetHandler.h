#pragma once

#include "Source/neural/RadialIR4DCabinetProcessor.h"

#include "framework/core/OwnedPointersArray.h"
#include "framework/core/Result.h"
#include "framework/dsp/AudioFile.h"

#include <memory>

namespace Ostrum
{

/*
    The process-wide "Transparent Cabinet": the grid the neural amplifier's cabinets play when no
    cabinet package is chosen. Two of everything (rings, angles, Z and W layers), every entry the
    64-sample unit impulse at 44.1 kHz, no filter response, no distance delay, no level slopes:
    every blend is the unit impulse, so the cabinet passes the signal through its own stages
    only.

    It has the members of a read cabinet package (the decoded files, none here; the grid; the
    status, whose text names the cabinet), so that owners treat both alike. Created on first use
    (safely when two threads ask at once) and kept until the process ends.
*/
class Zephal4CabinetHandler
{
public:
    static Zephal4CabinetHandler& getInstance();

    virtual ~Zephal4CabinetHandler();
    Zephal4CabinetHandler(const Zephal4CabinetHandler&) = delete;
    Zephal4CabinetHandler& operator=(const Zephal4CabinetHandler&) = delete;

    const RadialIR4DCabinetProcessor::IRHandler& getIRSet() const noexcept { return *irSet; }
    const Result& getStatus() const noexcept { return status; }

private:
    Zephal4CabinetHandler();

    OwnedPointersArray<AudioFile> audioFiles;
    std::unique_ptr<RadialIR4DCabinetProcessor::IRHandler> irSet;
    Result status;
};

} // namespace Ostrum
