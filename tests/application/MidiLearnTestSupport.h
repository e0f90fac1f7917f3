#pragma once

// Shared pieces of the MIDI learn tests: a parameter program, a temporary bindings file, a
// recording listener and a readable dump of the tables.

#include "framework/application/MidiLearnHandler.h"
#include "framework/core/JSON.h"

#include "tests/application/TemporaryRoots.h"
#include "tests/application/TestText.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace midi_test
{
using namespace Ostrum;

using app_text::str;
using app_text::text;

/** Host parameters 0 "Gain", 1 "Bass", 2 "Treble". */
inline Program parameterProgram()
{
    Program p(str("Host"), 3, str("Test"));
    const char* names[] = { "Gain", "Bass", "Treble" };
    for (int i = 0; i < 3; ++i)
        p.addParameter(i, str(names[i]), 0.5f, ParameterRange(), String(), false, 0);
    return p;
}

/** A fresh path in the temporary Documents folder (nothing is created). */
inline std::string freshPath(const char* stem)
{
    static std::atomic<int> counter{ 0 };
    return testing_roots::documentsRoot() + "/" + stem + "-" + std::to_string(counter++) + ".rvmb";
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

inline std::string readFile(const std::string& path)
{
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

inline Variant parse(const char* json)
{
    Variant v;
    JSON::parse(str(json), v);
    return v;
}

/** One line per binding: "P CC 7 Gain 0.2 0.8" (scope, kind, number, target name, min, max; then
    "tap" and the data's JSON when present), sorted. */
inline std::vector<std::string> dump(const MidiLearnHandler& handler)
{
    std::vector<std::string> lines;
    for (bool programScope : { true, false })
    {
        Variant object;
        handler.toJson(object, programScope);
        for (const char* kind : { "CC", "PC" })
        {
            const Variant* list = object.getObject()->getProperty(kind);
            if (!list->isArray())
                continue;
            for (const Variant& element : *list->getArray())
            {
                const NamedVariantArray& m = *element.getObject();
                char range[64];
                std::snprintf(range, sizeof range, "%g %g", m.getProperty("Min")->getDouble(), m.getProperty("Max")->getDouble());
                std::string line(programScope ? "P " : "G ");
                line.append(kind).append(" ").append(text(m[0].name)).append(" ");
                line.append(text(m[0].value.getString())).append(" ").append(range);
                if (m.getProperty("Tap")->getBool())
                    line += " tap";
                if (!m.getProperty("Data")->isNull())
                    line.append(" ").append(text(JSON::write(*m.getProperty("Data"))));
                lines.push_back(line);
            }
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

/** Records what listeners are told: "added P CC 7 0 0.2 0.8" (code, scope, kind, number, target,
    min, max). */
struct RecordingListener : MidiBindingChangeListener
{
    void programBindingChanged(MidiLearnHandler&, const MidiBinding& b, int32_t code) override { record("P", b, code); }
    void globalBindingChanged(MidiLearnHandler&, const MidiBinding& b, int32_t code) override { record("G", b, code); }
    void globalBindingsSaveFailed(MidiLearnHandler&, const Result& result) override { saveFailures.push_back(text(result.message)); }

    void record(const char* scope, const MidiBinding& b, int32_t code)
    {
        const char* codes[] = { "added", "min", "max", "?", "removed" };
        char line[160];
        std::snprintf(line, sizeof line, "%s %s %s %d %d %g %g", code >= 0 && code <= 4 ? codes[code] : "?", scope,
                      b.kind == 0 ? "CC" : (b.kind == 1 ? "PC" : "--"), b.number, b.target, b.min, b.max);
        heard.push_back(line);
    }

    std::vector<std::string> heard;
    std::vector<std::string> saveFailures;
};
} // namespace midi_test
