// Feeds arbitrary bytes to the plug-in base's state restore as a host would hand them over. A
// chunk that is refused must leave the whole state (current program, session entries) exactly as
// it was; a chunk that is taken must leave only finite normalised values; and no truncation of a
// state the application wrote itself may be taken.
#include "framework/application/AudioApplicationCore.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace Ostrum;

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

String str(const char* s) { return String::fromUTF8(s); }

const AudioApplicationDescriptor* fuzzDescriptor()
{
    static AudioApplicationDescriptor* d = [] {
        auto* made = new AudioApplicationDescriptor(true);
        made->setName(str("FuzzApp"));
        made->setDisplayName(str("FuzzApp"));
        made->setVersionNumber(20001);
        made->setParameterCount(3);
        return made;
    }();
    return d;
}

Program defaultProgram()
{
    Program p(str("Default"), 3, str("FuzzApp"));
    p.addParameter(0, str("Gain"), 0.5f, ParameterRange(), String(), false, 1);
    p.addParameter(1, str("Tone"), 0.25f, ParameterRange(), String(), false, 1);
    p.addParameter(2, str("Mix"), 1.0f, ParameterRange(), String(), false, 1);
    p.addMetadata(str("TempoBpm"), Variant::fromDouble(120.0));
    p.addMetadata(str("Routing"), Variant::fromString(str("Stereo")));
    return p;
}

/** Host parameters as plain values; the session refuses the key "Refused" and programs of a
    negative version are refused by the upgrade. */
class FuzzApplication : public AudioApplicationCore
{
public:
    FuzzApplication() : AudioApplicationCore(fuzzDescriptor())
    {
        hostParametersCreated(3);
        loadProgramFiles(String(), str("rvup"), str("User Presets 1"), defaultProgram());
        putSessionMetadata(str("GUITheme"), Variant::fromString(str("Dark")));
    }

    int getHostParameterCount() const override { return 3; }
    float getHostParameterValue(int index) const override { return host[index]; }
    void setHostParameterValue(int index, float value) override { host[index] = value; }
    void setHostParameterValueNotifyingHost(int index, float value) override
    {
        host[index] = value;
        hostParameterChanged(index, value);
    }
    ProgrammableComponent* getMainComponent() override { return nullptr; }

    Result checkSessionMetadata(const String& key, const Variant&) override
    {
        return key == str("Refused") ? Result(false, "Refused") : Result(true, "OK");
    }

    Result migrateProgram(Program& program) override { return program.version < 0 ? Result(false, "Too old") : Result(true, "OK"); }

    float host[3] = { 0.0f, 0.0f, 0.0f };
};

std::string chunkOf(FuzzApplication& app)
{
    const std::vector<char> chunk = app.createStateChunk();
    return std::string(chunk.begin(), chunk.end());
}

void checkValues(FuzzApplication& app)
{
    const Program* program = app.getActiveProgram();
    check(program != nullptr);
    for (int i = 0; i < program->getParameterCount(); ++i)
    {
        const float v = program->getParameter(i).value;
        check(std::isfinite(v) && v >= 0.0f && v <= 1.0f);
        check(std::isfinite(app.host[i]) && app.host[i] >= 0.0f && app.host[i] <= 1.0f);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzApplication app;
    const std::string before = chunkOf(app);

    const Result restored = app.restoreState(data, size);
    const std::string after = chunkOf(app);
    if (!restored.ok)
    {
        check(after == before);
        return 0;
    }
    checkValues(app);

    // Truncations of what the application writes are never taken, and change nothing.
    const size_t cuts[] = { 0, 1, after.size() / 2, after.size() - 2, after.size() - 1 };
    for (size_t cut : cuts)
    {
        if (cut >= after.size())
            continue;
        check(!app.restoreState(after.data(), cut).ok);
        check(chunkOf(app) == after);
    }

    // The state written reads back into a fresh instance with the same values.
    FuzzApplication fresh;
    check(fresh.restoreState(after.data(), after.size()).ok);
    checkValues(fresh);
    for (int i = 0; i < 3; ++i)
        check(fresh.getActiveProgram()->getParameter(i).value == app.getActiveProgram()->getParameter(i).value);
    return 0;
}
