#include "Source/neural/RigvaleCabinetV2.h"

#include "framework/core/HeapBlock.h"
#include "framework/core/JSON.h"
#include "framework/core/JsonMembers.h"
#include "framework/core/MemoryStreams.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

using Ostrum::AudioFile;
using Ostrum::HeapBlock;
using Ostrum::Result;
using Ostrum::String;
using Ostrum::Variant;
using Ostrum::ZipFile;
using IRSet = Ostrum::RadialIR4DCabinetProcessor::IRHandler;

namespace
{

const char* const noConfig = "Error retrieving Cabinet config file, content may be corrupted";
const char* const unreadableConfig = "Error reading cabinet file";
const char* const unparsableConfig = "Error parsing Cabinet config file";
const char* const incompleteConfig = "Cabinet config file is missing mandatory data";
const char* const renderOutOfRange = "Cabinet config file has rendering values out of range";
const char* const filterNotExtracted = "Error extracting Filter.wav IR, data may be corrupted";
const char* const filterNotLoaded = "Error loading Filter.wav IR, data may be corrupted";
const char* const responseNotExtracted = "Error extracting IR, data may be corrupted";
const char* const responseNotLoaded = "Error loading IR, data may be corrupted";

String text(const char* utf8) { return String::fromUTF8(utf8); }

/** A two-character field read as a stream extracts an integer: leading blanks and a sign, then
    digits up to the first other character; 0 when no number starts there. */
int twoCharacterNumber(const std::string& name, std::size_t at)
{
    std::size_t i = at;
    const std::size_t end = at + 2;
    while (i < end && std::isspace(static_cast<unsigned char>(name[i])))
        ++i;
    int sign = 1;
    if (i < end && (name[i] == '+' || name[i] == '-'))
    {
        sign = name[i] == '-' ? -1 : 1;
        ++i;
    }
    int value = 0;
    bool digits = false;
    while (i < end && std::isdigit(static_cast<unsigned char>(name[i])))
    {
        value = value * 10 + (name[i] - '0');
        digits = true;
        ++i;
    }
    return digits ? sign * value : 0;
}

bool endsWith(const std::string& s, const char* tail)
{
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

/** The member as a 32-bit integer; absent reads as 0, any other kind is no count (false). */
bool readCount(const Variant& object, const char* name, int& out)
{
    const Variant& v = Ostrum::jsonMember(object, text(name));
    if (v.isNull() || v.isInt())
    {
        out = v.getInt();
        return true;
    }
    return false;
}

double readNumber(const Variant& object, const char* name)
{
    const Variant& v = Ostrum::jsonMember(object, text(name));
    return Ostrum::isJsonNumber(v) ? Ostrum::jsonNumber(v) : 0.0;
}

/** The rendering values as the package gives them, before they become floats. */
struct RenderValues
{
    double zMin, zMax, radiusSlope, zSlope, wSlope, offset;

    /** Distances a float holds, and a level (the offset less the slopes, each axis running from 0
        to 1) that stays within the band at every microphone position, so that no position's gain
        overflows. */
    bool inRange() const
    {
        for (double d : { zMin, zMax })
            if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
                return false;
        double loudest = offset, quietest = offset;
        for (double slope : { radiusSlope, zSlope, wSlope })
        {
            if (!std::isfinite(slope))
                return false;
            loudest -= std::min(slope, 0.0);
            quietest -= std::max(slope, 0.0);
        }
        return loudest <= RigvaleCabinetV2::loudestLevelDb && quietest >= RigvaleCabinetV2::quietestLevelDb;
    }
};

/** The first n samples are numbers a response holds: finite, and at most largest in magnitude
    (a float file may carry anything, and one NaN or 1e38 would make the cabinet's output
    non-finite wherever it is heard). */
bool plausibleResponse(const float* samples, int n, float largest)
{
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(samples[i]) <= largest))
            return false;
    return true;
}

/** Extracts entry index into bytes; the byte count is what was written. */
bool extract(ZipFile& zip, uint32_t index, HeapBlock<unsigned char>& bytes, int64_t& count)
{
    Ostrum::MemoryOutputStream stream(bytes);
    if (!zip.extractEntry(index, stream).ok)
        return false;
    count = stream.getPosition();
    return true;
}

} // namespace

RigvaleCabinetV2::RigvaleCabinetV2(ZipFile& zip) { load(zip); }

RigvaleCabinetV2::~RigvaleCabinetV2() = default;

Result RigvaleCabinetV2::fail(const char* message)
{
    status = Result(false, message);
    return status;
}

Result RigvaleCabinetV2::load(ZipFile& zip)
{
    const auto& entries = zip.getEntries();

    // 1.-3. The configuration.
    int configIndex = -1;
    for (int i = 0; i < entries.getCount() && configIndex < 0; ++i)
        if (entries[i]->name == text("Config.json"))
            configIndex = i;
    if (configIndex < 0)
        return fail(noConfig);
    HeapBlock<unsigned char> bytes;
    int64_t count = 0;
    if (!extract(zip, static_cast<uint32_t>(configIndex), bytes, count))
        return fail(unreadableConfig);
    Variant root = Variant::makeEmpty(Variant::objectKind);
    {
        const String json = String::fromUTF8Bytes(reinterpret_cast<const char*>(bytes.getData()), count);
        if (!Ostrum::JSON::parse(json, root).ok || !root.isObject())
            return fail(unparsableConfig);
    }

    // 4.-6. Mandatory members, the grid's sizes and the rendering values. Sizes are checked before
    // the table is made from them.
    if (!Ostrum::hasJsonMember(root, text("IRs")) || !Ostrum::hasJsonMember(root, text("Load"))
        || !Ostrum::hasJsonMember(root, text("Render")))
        return fail(incompleteConfig);
    const Variant& irs = Ostrum::jsonMember(root, text("IRs"));
    const Variant& render = Ostrum::jsonMember(root, text("Render"));
    if (!irs.isObject() || !render.isObject())
        return fail(incompleteConfig);
    int rings = 0, angles = 0, zLayers = 0, wLayers = 0, length = 0;
    if (!readCount(irs, "nc", rings) || !readCount(irs, "na", angles) || !readCount(irs, "nd", zLayers) || !readCount(irs, "nr", wLayers)
        || !readCount(irs, "ns", length))
        return fail(incompleteConfig);
    const double rate = readNumber(irs, "sr");
    if (rings < 2 || angles < 1 || zLayers < 2 || wLayers < 2 || length < 1
        || static_cast<long long>(rings) * angles * zLayers * wLayers > maximumEntries
        || !(rate >= Ostrum::RadialIR4DCabinetProcessor::minimumSampleRate && rate <= Ostrum::RadialIR4DCabinetProcessor::maximumSampleRate)
        || length > Ostrum::RadialIR4DCabinetProcessor::maximumResponseSeconds * rate)
        return fail(incompleteConfig);
    irSet = std::make_unique<IRSet>(rings, angles, zLayers, wLayers, length, static_cast<float>(rate));
    const Variant& sdd = Ostrum::jsonMember(render, text("sdd"));
    const bool distanceDelay = sdd.isBool() && sdd.getBool();
    const RenderValues values{ readNumber(render, "zmin"), readNumber(render, "zmax"), readNumber(render, "rgl"),
                               readNumber(render, "zgl"),  readNumber(render, "wgl"),  readNumber(render, "ggv") };
    root = Variant();
    if (!values.inRange())
        return fail(renderOutOfRange);

    // 7. The responses and the filter.
    uint64_t extracted = 0;
    for (int i = 0; i < entries.getCount(); ++i)
    {
        const std::string name = entries[i]->name.toStdString();
        const bool isFilter = name == "Filter.wav";
        const bool isResponse = !isFilter && !name.empty() && name[0] == 'P' && endsWith(name, ".wav");
        if (!isFilter && !isResponse)
            continue;
        // The declared size counts before anything is inflated; the zip reader holds the entry to it.
        extracted += entries[i]->uncompressedSize;
        if (extracted > maximumExtractedBytes || !extract(zip, static_cast<uint32_t>(i), bytes, count))
            return fail(isFilter ? filterNotExtracted : responseNotExtracted);
        AudioFile* file = new AudioFile();
        audioFiles.add(file);
        const int loaded = file->loadFromMemory(bytes.getData(), static_cast<uint64_t>(count));
        const float* samples = file->getChannels() > 0 && file->isReady() ? file->getSamples() : nullptr;
        // Every response is read for `length` samples, which must be plausible.
        const bool usable = samples != nullptr && file->getFrameCount() >= static_cast<uint32_t>(length)
                            && plausibleResponse(samples, length, largestResponseSample);
        if (isFilter)
        {
            if (loaded != AudioFile::loaded || !usable)
                return fail(filterNotLoaded);
            irSet->filterResponse = samples;
            continue;
        }
        if (loaded != AudioFile::loaded || !usable || name.size() < 14 + 4)
            return fail(responseNotLoaded);
        const int z = twoCharacterNumber(name, 3);
        const int angle = (name[7] == 'R' || name[7] == 'C') ? 0 : 1;
        const int ring = twoCharacterNumber(name, 8);
        const int w = twoCharacterNumber(name, 12);
        if (z < 0 || z >= zLayers || ring < 0 || ring >= rings || w < 0 || w >= wLayers || angle >= angles)
            return fail(responseNotLoaded);
        if (ring == 0)
            for (int a = 0; a < angles; ++a)
                irSet->response(0, a, z, w) = samples;
        else
            irSet->response(ring, angle, z, w) = samples;
    }

    // 8. The rendering values; a grid with an empty entry is no cabinet.
    irSet->distanceDelay = distanceDelay;
    irSet->zMin = static_cast<float>(values.zMin);
    irSet->zMax = static_cast<float>(values.zMax);
    irSet->radiusGainSlope = static_cast<float>(values.radiusSlope);
    irSet->zGainSlope = static_cast<float>(values.zSlope);
    irSet->wGainSlope = static_cast<float>(values.wSlope);
    irSet->gainOffset = static_cast<float>(values.offset);
    if (!irSet->isUsable())
        return fail(responseNotLoaded);
    return status;
}
