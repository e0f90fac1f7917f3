#pragma once

#include "Source/neural/RadialIR4DCabinetProcessor.h"

#include "framework/core/OwnedPointersArray.h"
#include "framework/core/Result.h"
#include "framework/core/ZipFile.h"
#include "framework/dsp/AudioFile.h"

#include <memory>

/*
    A cabinet package: a zip archive with "Config.json" (the grid's sizes and the rendering
    values), one WAV (or AIFF) file per microphone position and an optional "Filter.wav". Reading
    it builds the four-axis grid that the neural amplifier's cabinets play.

    Response entries are named by position: "P" at 0, the Z index in the two characters at 3-4,
    the angle letter at 7 ("R" or "C" angle 0, any other letter angle 1), the ring index at 8-9
    and the W index at 12-13, ".wav" at the end. A centre response (ring 0) fills every angle of
    its Z and W layers; of two responses for one entry the later one in the archive counts.

    A package is outside data: every count, size, index, name and rendering value is checked
    before it is used, and a package that fails a check is refused with the message of the step
    that failed (the status keeps it; a successful read leaves the status "Not initialized"). A
    refused package is not played: its grid is never complete.
*/
class RigvaleCabinetV2
{
public:
    /** Reads the package; the outcome is in getStatus. */
    explicit RigvaleCabinetV2(Ostrum::ZipFile& zip);
    virtual ~RigvaleCabinetV2();

    RigvaleCabinetV2(const RigvaleCabinetV2&) = delete;
    RigvaleCabinetV2& operator=(const RigvaleCabinetV2&) = delete;

    /** Reads the package from an open archive; returns a copy of the status. */
    Ostrum::Result load(Ostrum::ZipFile& zip);

    const Ostrum::Result& getStatus() const noexcept { return status; }

    /** The grid read (complete and usable only when the status reports success). */
    const Ostrum::RadialIR4DCabinetProcessor::IRHandler* getIRSet() const noexcept { return irSet.get(); }

    /** Most entries a package's grid may have. */
    static constexpr int maximumEntries = 4096;

    /** Most bytes the responses and the filter of one package may extract to in all (the zip
        reader caps each entry on its own): a package is decoded whole into memory. */
    static constexpr uint64_t maximumExtractedBytes = 256ull * 1024 * 1024;

    /** The band of the level a package may give at any microphone position: "ggv" less the
        slopes "rgl", "zgl" and "wgl" over their axes (each 0 to 1), in dB. */
    static constexpr double loudestLevelDb = 40.0;
    static constexpr double quietestLevelDb = -120.0;

    /** The largest magnitude of a sample of a response or the filter (60 dB above full scale); a
        larger or non-finite sample refuses the package as corrupted. */
    static constexpr float largestResponseSample = 1000.0f;

private:
    Ostrum::Result fail(const char* message);

    Ostrum::OwnedPointersArray<Ostrum::AudioFile> audioFiles;
    std::unique_ptr<Ostrum::RadialIR4DCabinetProcessor::IRHandler> irSet;
    Ostrum::Result status{ true, "Not initialized" };
};
