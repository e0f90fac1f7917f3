#pragma once

// A test application over the toolkit-free plug-in base: host parameters are plain atomics, every
// hook records its call, and a fresh folder below the temporary Documents root holds the files a
// test writes.

#include "framework/application/AudioApplicationCore.h"
#include "framework/core/JSON.h"

#include "tests/application/MidiLearnTestSupport.h"
#include "tests/application/TemporaryRoots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace app_test
{
using namespace Ostrum;

// The text helpers of the MIDI learn tests: str makes framework text, text gives it back.
using midi_test::readFile;
using midi_test::str;
using midi_test::text;

inline Variant json(const std::string& source)
{
    Variant v;
    const Result r = JSON::parse(str(source), v);
    EXPECT_TRUE(r.ok) << text(r.message) << " in " << source;
    return v;
}

/** The descriptor of the test application: "TestApp" by "Korvane", version 2.0.1, 4 parameters. */
inline const AudioApplicationDescriptor* testDescriptor()
{
    static const std::unique_ptr<AudioApplicationDescriptor> descriptor = [] {
        auto d = std::make_unique<AudioApplicationDescriptor>(true);
        d->setName(str("TestApp"));
        d->setDisplayName(str("TestApp"));
        d->setManufacturer(str("Korvane"));
        d->setVersionNumber(20001);
        d->setParameterCount(4);
        return d;
    }();
    return descriptor.get();
}

/** The "Default" program: 0 "Gain", 1 "Drive", 2 "Mix", 3 "Switch" (default 0.5, 0.25, 1, 0) and
    the metadata "TempoBpm" 120.0, "Routing" "Stereo" and "MIDI Bindings" null. */
inline Program defaultProgram()
{
    Program p(str("Default"), 4, str("TestApp"));
    const char* names[] = { "Gain", "Drive", "Mix", "Switch" };
    const float defaults[] = { 0.5f, 0.25f, 1.0f, 0.0f };
    for (int i = 0; i < 4; ++i)
        p.addParameter(i, str(names[i]), defaults[i], ParameterRange(), String(), false, 1);
    p.addMetadata(str("TempoBpm"), Variant::fromDouble(120.0));
    p.addMetadata(str("Routing"), Variant::fromString(str("Stereo")));
    p.addMetadata(str("MIDI Bindings"), Variant());
    return p;
}

/** A fresh folder for one test below the temporary Documents root. */
inline std::string freshFolder(const char* stem)
{
    static std::atomic<int> counter{ 0 };
    const std::string path = testing_roots::documentsRoot() + "/" + stem + "-" + std::to_string(counter++);
    std::filesystem::create_directories(path);
    return path;
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

/** The JSON text of a program named name in bank bank with the given values (Gain, Drive, Mix,
    Switch). */
inline std::string programJson(const std::string& name, const std::string& bank, float gain = 0.5f, float drive = 0.25f, float mix = 1.0f,
                               float sw = 0.0f)
{
    Program p = defaultProgram();
    p.setName(str(name));
    p.bank = str(bank);
    p.setValue(0, gain);
    p.setValue(1, drive);
    p.setValue(2, mix);
    p.setValue(3, sw);
    Variant object = Variant::makeEmpty(Variant::objectKind);
    p.toJson(object);
    return text(JSON::write(object));
}

/** A bank named bankName holding programs named as given (written as a list, so that names
    that differ only in letter case both stay). */
inline std::string bankJson(const std::string& bankName, const std::vector<std::string>& programs)
{
    ProgramBank bank(str(bankName), defaultProgram(), testDescriptor());
    Variant object = Variant::makeEmpty(Variant::objectKind);
    bank.toJson(object);
    std::string list;
    for (const std::string& name : programs)
        list += (list.empty() ? "" : ", ") + programJson(name, bankName);
    Variant programsList;
    JSON::parse(str("[ " + list + " ]"), programsList);
    object.getObject()->setProperty(str("Programs"), programsList);
    object.getObject()->setProperty(str("Default Program"), Variant(0));
    return text(JSON::write(object));
}

/** The test application. */
class TestApplication : public AudioApplicationCore
{
public:
    explicit TestApplication(int parameterCount = 4) : AudioApplicationCore(testDescriptor()), host(static_cast<size_t>(parameterCount))
    {
        for (auto& v : host)
            v.store(0.0f);
        hostParametersCreated(parameterCount);
        // A turn runs every waiting job however slowly the test machine goes; the tests of the
        // turn's budget set it back.
        setJobTurnBudget(std::chrono::hours(1));
    }

    int getHostParameterCount() const override { return static_cast<int>(host.size()); }
    float getHostParameterValue(int index) const override { return host[static_cast<size_t>(index)].load(); }

    void setHostParameterValue(int index, float value) override
    {
        host[static_cast<size_t>(index)].store(value);
        ++silentSets;
    }

    void setHostParameterValueNotifyingHost(int index, float value) override
    {
        host[static_cast<size_t>(index)].store(value);
        ++notifiedSets;
        hostParameterChanged(index, value);
    }

    ProgrammableComponent* getMainComponent() override { return nullptr; }

    void applyHostParameter(int index, float value) override
    {
        if (recordCalls)
            applied.emplace_back(index, value);
        lastApplied[static_cast<size_t>(std::min<int>(index, 15))].store(value);
    }

    Result checkProgramMetadata(const String& key, const Variant& value) override
    {
        // TempoBpm must be a number from 2 to 960.
        if (key == str("TempoBpm"))
        {
            const double bpm = value.isDouble() ? value.getDouble() : static_cast<double>(value.getInt());
            if ((!value.isDouble() && !value.isInt()) || bpm < 2.0 || bpm > 960.0)
                return Result(false, "Tempo out of range");
        }
        return Result(true, "OK");
    }

    void programMetadataChanged(const String& key, const Variant& value) override
    {
        metadataChanges.emplace_back(text(key), text(JSON::write(value)));
    }

    Result checkSessionMetadata(const String& key, const Variant&) override
    {
        if (key == str("Refused"))
            return Result(false, "Refused key");
        return Result(true, "OK");
    }

    void sessionMetadataChanged(const String& key, const Variant& value) override
    {
        sessionChanges.emplace_back(text(key), text(JSON::write(value)));
    }

    void currentProgramChanged() override { ++programChanges; }

    void globalActionJob(int32_t target, const Variant& data) override
    {
        actionJobs.push_back(target);
        AudioApplicationCore::globalActionJob(target, data);
    }

    Result migrateProgram(Program& program) override
    {
        if (program.version < 0)
            return Result(false, "Too old");
        return Result(true, "OK");
    }

    /** Loads the default bank and a MIDI learn handler whose bindings file lies in folder. */
    void start(const std::string& folder)
    {
        const Program defaults = defaultProgram();
        loadProgramFiles(str(folder + "/presets"), str("rvup"), str("User Presets 1"), defaults);
        setMidiLearnHandler(std::make_unique<MidiLearnHandler>(defaults, str(folder + "/bindings.rvmb"), str("MIDI Bindings")));
    }

    std::string currentName() { return getActiveProgram() != nullptr ? text(getActiveProgram()->name) : "<none>"; }
    std::string currentBankName() { return getActiveBank() != nullptr ? text(getActiveBank()->name) : "<none>"; }

    std::vector<std::atomic<float>> host;
    /** Off in the concurrency tests, where the audio thread applies parameters too. */
    bool recordCalls = true;
    std::atomic<float> lastApplied[16]{};
    std::atomic<int> silentSets{ 0 };
    std::atomic<int> notifiedSets{ 0 };
    std::vector<std::pair<int, float>> applied;
    std::vector<std::pair<std::string, std::string>> metadataChanges;
    std::vector<std::pair<std::string, std::string>> sessionChanges;
    std::vector<int32_t> actionJobs;
    int programChanges = 0;
};

} // namespace app_test
