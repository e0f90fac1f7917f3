// The cabinet package reader: the fixture table of refused packages (every message, the
// malformed sizes, names and indices), what a good package gives, and the shipped packages.

#include "Source/neural/RigvaleCabinetV2.h"

#include "CabinetPackageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>

using namespace CabinetFixtures;

namespace
{

using Entries = std::vector<std::pair<std::string, Bytes>>;

std::unique_ptr<RigvaleCabinetV2> read(const Bytes& archive)
{
    Ostrum::ZipFile zip;
    zip.openFromMemory(archive.data(), archive.size());
    return std::make_unique<RigvaleCabinetV2>(zip);
}

/** The archive of the entries with the stored data of entry `damaged` changed after its CRC. */
Bytes damagedArchive(const Entries& entries, const std::string& damaged)
{
    Bytes archive = zip(entries);
    std::size_t offset = 0;
    for (const auto& [name, data] : entries)
    {
        offset += 30 + name.size();
        if (name == damaged)
        {
            archive[offset] = static_cast<char>(archive[offset] ^ 0x20);
            break;
        }
        offset += data.size();
    }
    return archive;
}

std::string configWith(const std::string& irs, const std::string& rest = R"("Load": 1, "Render": {})")
{
    return "{ \"IRs\": " + irs + ", " + rest + " }";
}

/** The small package without its first `front` and last `back` entries. */
Entries trimmed(std::size_t front, std::size_t back)
{
    const Entries all = smallPackage();
    return Entries(all.begin() + static_cast<long>(front), all.end() - static_cast<long>(back));
}

/** "Load" and a "Render" of the small package's values, some of them changed. */
std::string render(const std::map<std::string, std::string>& changes)
{
    std::map<std::string, std::string> values = { { "zmin", "0.1" }, { "zmax", "1.0" }, { "rgl", "6" },
                                                  { "zgl", "2" },    { "wgl", "1" },    { "ggv", "-3" } };
    for (const auto& [key, value] : changes)
        values[key] = value;
    std::string text = R"("Load": 1, "Render": { "sdd": true)";
    for (const auto& [key, value] : values)
        text += ", \"" + key + "\": " + value;
    return text + " }";
}

const std::string goodIRs = R"({ "nc": 2, "na": 2, "nd": 2, "nr": 2, "ns": 64, "sr": 44100 })";

} // namespace

TEST(CabinetPackage, RefusedPackagesGiveTheMessageOfTheirStep)
{
    const char* noConfig = "Error retrieving Cabinet config file, content may be corrupted";
    const char* unreadable = "Error reading cabinet file";
    const char* unparsable = "Error parsing Cabinet config file";
    const char* incomplete = "Cabinet config file is missing mandatory data";
    const char* filterExtract = "Error extracting Filter.wav IR, data may be corrupted";
    const char* filterLoad = "Error loading Filter.wav IR, data may be corrupted";
    const char* irExtract = "Error extracting IR, data may be corrupted";
    const char* irLoad = "Error loading IR, data may be corrupted";
    const char* renderRange = "Cabinet config file has rendering values out of range";

    auto withConfig = [](const std::string& config) {
        Entries e = smallPackage();
        e[0].second = config;
        return zip(e);
    };
    auto withExtra = [](const std::string& name, const Bytes& data) {
        Entries e = smallPackage();
        e.emplace_back(name, data);
        return zip(e);
    };
    const struct
    {
        const char* what;
        Bytes archive;
        const char* message;
    } cases[] = {
        { "no Config.json", zip(trimmed(1, 0)), noConfig },
        { "not a zip archive", Bytes("PK\x03\x04 nothing else"), noConfig },
        { "config damaged", damagedArchive(smallPackage(), "Config.json"), unreadable },
        { "config is an array", withConfig("[ 1, 2 ]"), unparsable },
        { "config is no JSON", withConfig("{ \"IRs\": "), unparsable },
        { "no Load", withConfig(R"({ "IRs": {}, "Render": {} })"), incomplete },
        { "IRs not an object", withConfig(configWith("[]")), incomplete },
        { "Render not an object", withConfig(configWith(goodIRs, R"("Load": 1, "Render": 3)")), incomplete },
        { "ns not an integer", withConfig(configWith(R"({ "nc": 2, "na": 2, "nd": 2, "nr": 2, "ns": 64.5, "sr": 44100 })")), incomplete },
        { "one ring", withConfig(configWith(R"({ "nc": 1, "na": 2, "nd": 2, "nr": 2, "ns": 64, "sr": 44100 })")), incomplete },
        { "no W axis", withConfig(configWith(R"({ "nc": 2, "na": 2, "nd": 2, "ns": 64, "sr": 44100 })")), incomplete },
        { "no angles", withConfig(configWith(R"({ "nc": 2, "na": 0, "nd": 2, "nr": 2, "ns": 64, "sr": 44100 })")), incomplete },
        { "huge grid", withConfig(configWith(R"({ "nc": 2000000, "na": 2000000, "nd": 2, "nr": 2, "ns": 64, "sr": 44100 })")), incomplete },
        { "no rate", withConfig(configWith(R"({ "nc": 2, "na": 2, "nd": 2, "nr": 2, "ns": 64 })")), incomplete },
        { "rate as text", withConfig(configWith(R"({ "nc": 2, "na": 2, "nd": 2, "nr": 2, "ns": 64, "sr": "44100" })")), incomplete },
        { "rate beyond a float", withConfig(configWith(R"({ "nc": 2, "na": 2, "nd": 2, "nr": 2, "ns": 64, "sr": 1e39 })")), incomplete },
        // Levels whose gain overflows a float, or far outside any cabinet's: 1000 dB of offset, a
        // slope of -1e30 dB, 50 dB at the loudest position, 130 dB down at the quietest, and a
        // distance beyond a float.
        { "level offset of 1000 dB", withConfig(configWith(goodIRs, render({ { "ggv", "1000" } }))), renderRange },
        { "radius slope of -1e30 dB", withConfig(configWith(goodIRs, render({ { "rgl", "-1e30" } }))), renderRange },
        { "loudest position above 40 dB", withConfig(configWith(goodIRs, render({ { "ggv", "30" }, { "rgl", "-20" } }))), renderRange },
        { "quietest position below -120 dB",
          withConfig(configWith(goodIRs, render({ { "ggv", "-10" }, { "zgl", "60" }, { "wgl", "60" } }))), renderRange },
        { "distance beyond a float", withConfig(configWith(goodIRs, render({ { "zmax", "1e39" } }))), renderRange },
        { "responses too long", withConfig(configWith(R"({ "nc": 2, "na": 2, "nd": 2, "nr": 2, "ns": 100000, "sr": 44100 })")),
          incomplete },
        { "filter damaged",
          damagedArchive(
              [] {
                  auto e = smallPackage();
                  e.emplace_back("Filter.wav", wav(marked(1.0f, 64)));
                  return e;
              }(),
              "Filter.wav"),
          filterExtract },
        { "filter no audio", withExtra("Filter.wav", Bytes("RIFX1234WAVE")), filterLoad },
        { "filter too short", withExtra("Filter.wav", wav(marked(1.0f, 10))), filterLoad },
        { "response damaged", damagedArchive(smallPackage(), responseName(1, 'L', 1, 1)), irExtract },
        { "response no audio", withExtra(responseName(0, 'R', 1, 0), Bytes("not audio at all")), irLoad },
        { "response too short", withExtra(responseName(0, 'R', 1, 0), wav(marked(1.0f, 63))), irLoad },
        { "name too short", withExtra("P_short.wav", wav(marked(1.0f, 64))), irLoad },
        // Samples no response holds: any of them would make every output sample non-finite.
        { "response with a NaN", withExtra(responseName(0, 'R', 1, 0), wav(marked(std::nanf(""), 64))), irLoad },
        { "response with a sample of 1e38", withExtra(responseName(1, 'C', 0, 1), wav(marked(1e38f, 64))), irLoad },
        { "filter with an infinite sample", withExtra("Filter.wav", wav(marked(INFINITY, 64))), filterLoad },
        { "Z index out of the grid", withExtra(responseName(2, 'R', 1, 0), wav(marked(1.0f, 64))), irLoad },
        { "negative ring", withExtra("PZ_00_AR-1W_00.wav", wav(marked(1.0f, 64))), irLoad },
        { "W index out of the grid", withExtra(responseName(0, 'R', 1, 7), wav(marked(1.0f, 64))), irLoad },
        { "an entry left empty", zip(trimmed(0, 1)), irLoad },
    };
    for (const auto& c : cases)
    {
        const auto cabinet = read(c.archive);
        EXPECT_FALSE(cabinet->getStatus().ok) << c.what;
        EXPECT_EQ(cabinet->getStatus().message.toStdString(), c.message) << c.what;
        EXPECT_EQ(cabinet->getStatus().code, 0) << c.what;
    }

    // The band's edges are levels a package may give.
    EXPECT_TRUE(read(withConfig(configWith(goodIRs, render({ { "ggv", "40" }, { "rgl", "160" }, { "zgl", "0" }, { "wgl", "0" } }))))
                    ->getStatus()
                    .ok);

    // One angle only: a response named for the second angle lies outside the grid.
    Entries oneAngle = smallPackage(configWith(R"({ "nc": 2, "na": 1, "nd": 2, "nr": 2, "ns": 64, "sr": 44100 })"));
    EXPECT_EQ(read(zip(oneAngle))->getStatus().message.toStdString(), irLoad);
}

TEST(CabinetPackage, AGoodPackageFillsItsGridAndKeepsTheStatusText)
{
    const auto cabinet = read(zip(smallPackage()));
    ASSERT_TRUE(cabinet->getStatus().ok);
    EXPECT_EQ(cabinet->getStatus().message.toStdString(), "Not initialized");
    const auto& set = *cabinet->getIRSet();
    EXPECT_EQ(set.rings, 2);
    EXPECT_EQ(set.wLayers, 2);
    EXPECT_EQ(set.length, 64);
    EXPECT_EQ(set.sampleRate, 44100.0f);
    EXPECT_TRUE(set.distanceDelay);
    EXPECT_FLOAT_EQ(set.zMin, 0.1f);
    EXPECT_FLOAT_EQ(set.zMax, 1.0f);
    EXPECT_FLOAT_EQ(set.radiusGainSlope, 6.0f);
    EXPECT_FLOAT_EQ(set.gainOffset, -3.0f);
    EXPECT_EQ(set.filterResponse, nullptr);
    auto& s = const_cast<Ostrum::RadialIR4DCabinetProcessor::IRHandler&>(set);
    for (int z = 0; z < 2; ++z)
        for (int w = 0; w < 2; ++w)
        {
            // The centre response fills both angles; R is angle 0, L angle 1.
            EXPECT_EQ(s.response(0, 0, z, w)[0], 1.0f + static_cast<float>(z + 10 * w));
            EXPECT_EQ(s.response(0, 1, z, w)[0], 1.0f + static_cast<float>(z + 10 * w));
            EXPECT_EQ(s.response(1, 0, z, w)[0], 100.0f + static_cast<float>(z + 10 * w));
            EXPECT_EQ(s.response(1, 1, z, w)[0], 200.0f + static_cast<float>(z + 10 * w));
        }

    // Optional values absent; "sr" as a real number; "Load" false still counts as present; names
    // read by stream extraction; a later entry for the same point wins; a letter other than R
    // and C means angle 1.
    Entries e = smallPackage(R"({ "IRs": { "nc": 2, "na": 2, "nd": 2, "nr": 2, "ns": 64, "sr": 44100.0 }, "Load": false, "Render": { } })");
    e.emplace_back("PZ_ 1_AR01W_1_.wav", wav(marked(7.0f, 64)));
    e.emplace_back("Pxx01xxQ 1xx01xx.wav", wav(marked(8.0f, 64)));
    e.emplace_back("ignored.txt", Bytes("anything"));
    const auto other = read(zip(e));
    ASSERT_TRUE(other->getStatus().ok) << other->getStatus().message.toStdString();
    auto& o = const_cast<Ostrum::RadialIR4DCabinetProcessor::IRHandler&>(*other->getIRSet());
    EXPECT_EQ(o.sampleRate, 44100.0f);
    EXPECT_FALSE(o.distanceDelay);
    EXPECT_EQ(o.gainOffset, 0.0f);
    EXPECT_EQ(o.response(1, 0, 1, 1)[0], 7.0f);
    EXPECT_EQ(o.response(1, 1, 1, 1)[0], 8.0f);
}

TEST(CabinetPackage, FilterResponseIsRead)
{
    Entries e = smallPackage();
    e.emplace_back("Filter.wav", wav(marked(0.5f, 64)));
    const auto cabinet = read(zip(e));
    ASSERT_TRUE(cabinet->getStatus().ok);
    ASSERT_NE(cabinet->getIRSet()->filterResponse, nullptr);
    EXPECT_EQ(cabinet->getIRSet()->filterResponse[0], 0.5f);
}

TEST(CabinetPackage, ShippedPackagesLoadFromTheDataRoot)
{
    const std::string folder = std::string(RIGVALE_BUILD_DATA_ROOT) + "/Korvane/Rigvale Sola/Resources/Cabinets/";
    for (const char* name : { "4x12 Cali V30 - Dyn 57.rvc", "1x12 Open Back - Dyn 57.rvc" })
    {
        std::ifstream in(folder + name, std::ios::binary);
        ASSERT_TRUE(in.good()) << name;
        const Bytes archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto cabinet = read(archive);
        ASSERT_TRUE(cabinet->getStatus().ok) << name << ": " << cabinet->getStatus().message.toStdString();
        EXPECT_TRUE(cabinet->getIRSet()->isUsable());
        EXPECT_TRUE(cabinet->getIRSet()->distanceDelay);
    }
}
