// Reading and writing a bank-like JSON document of about 1 MB: the framework's reader and writer
// against nlohmann-json in the same run. Compare each Ostrum figure with its Nlohmann neighbour.
#include "framework/core/JSON.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

namespace
{
using Ostrum::String;
using Ostrum::Variant;

String text(const std::string& s) { return String::fromUTF8(s.c_str()); }

/** 180 parameter names, as a program of the product has them. */
std::vector<std::string> parameterNames()
{
    const char* const sections[] = { "Input",     "Gate",      "Wah",   "Comp",  "Drive A", "Drive B", "Octaver", "Pre EQ", "Preamp",
                                     "Tonestack", "Power Amp", "Cab L", "Cab R", "Post EQ", "Delay",   "Reverb",  "Chorus", "Flanger" };
    const char* const controls[] = { "Gain", "Level", "Tone", "Mix", "Time L", "Time R", "Feedback", "Rate", "Depth", "Status" };
    std::vector<std::string> names;
    for (const char* section : sections)
        for (const char* control : controls)
            names.push_back(std::string(section) + " " + control);
    return names;
}

Variant program(int index, const std::vector<std::string>& names, std::mt19937& random)
{
    std::uniform_real_distribution<float> normalised(0.0f, 1.0f);

    Variant p = Variant::makeEmpty(Variant::objectKind);
    auto& members = *p.getObject();
    members.setProperty(text("Model"), Variant::fromUTF8("Rigvale Sola"));
    members.setProperty(text("Name"), Variant::fromUTF8(("Cr\xC3\xA8me Lead " + std::to_string(index)).c_str()));

    Variant attributes = Variant::makeEmpty(Variant::objectKind);
    attributes.getObject()->setProperty(text("Read Only"), Variant::fromBool(false));
    attributes.getObject()->setProperty(text("Copyable"), Variant::fromBool(true));
    attributes.getObject()->setProperty(text("Bank"), Variant::fromUTF8("Factory Bank"));
    attributes.getObject()->setProperty(text("Version"), Variant(20001));
    members.setProperty(text("Attributes"), attributes);

    Variant parameters = Variant::makeEmpty(Variant::arrayKind);
    for (const auto& name : names)
    {
        Variant entry = Variant::makeEmpty(Variant::objectKind);
        entry.getObject()->setProperty(text(name), Variant::fromDouble(static_cast<double>(normalised(random))));
        parameters.getArray()->add(entry);
    }
    members.setProperty(text("Parameters"), parameters);

    Variant metadata = Variant::makeEmpty(Variant::objectKind);
    metadata.getObject()->setProperty(text("Routing"), Variant(2));
    metadata.getObject()->setProperty(text("Reverb Algorithm"), Variant(1));
    metadata.getObject()->setProperty(text("Tempo"), Variant::fromDouble(120.0));
    metadata.getObject()->setProperty(text("Amp Type"), Variant::fromUTF8("Neural"));
    metadata.getObject()->setProperty(text("Trace"), Variant::fromUTF8("Plexi \xE2\x80\x93 Bright \xC3\x9C"));
    members.setProperty(text("Metadata"), metadata);
    return p;
}

/** A bank of programs whose text is about 1 MB. */
const Variant& bankDocument()
{
    static const Variant bank = [] {
        const auto names = parameterNames();
        std::mt19937 random(7);
        Variant b = Variant::makeEmpty(Variant::objectKind);
        b.getObject()->setProperty(text("Name"), Variant::fromUTF8("Factory Bank"));
        Variant application = Variant::makeEmpty(Variant::objectKind);
        application.getObject()->setProperty(text("Name"), Variant::fromUTF8("Rigvale Sola"));
        b.getObject()->setProperty(text("Application"), application);
        Variant programs = Variant::makeEmpty(Variant::arrayKind);
        size_t size = 0;
        for (int i = 0; size < 1000000; ++i)
        {
            programs.getArray()->add(program(i, names, random));
            size += Ostrum::JSON::write((*programs.getArray())[i]).getSizeInBytes();
        }
        b.getObject()->setProperty(text("Programs"), programs);
        b.getObject()->setProperty(text("Default Program"), Variant(0));
        return b;
    }();
    return bank;
}

const String& bankText()
{
    static const String t = Ostrum::JSON::write(bankDocument());
    return t;
}

const std::string& bankStdText()
{
    static const std::string t = bankText().toStdString();
    return t;
}

void ReadOstrum(benchmark::State& state)
{
    const String& t = bankText();
    for (auto _ : state)
    {
        Variant v;
        const Ostrum::Result result = Ostrum::JSON::parse(t, v);
        benchmark::DoNotOptimize(result.ok);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * t.getSizeInBytes());
    state.SetLabel(std::to_string(t.getSizeInBytes()) + " bytes");
}

void ReadNlohmann(benchmark::State& state)
{
    const std::string& t = bankStdText();
    for (auto _ : state)
    {
        nlohmann::json j = nlohmann::json::parse(t);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}

void WriteOstrum(benchmark::State& state)
{
    const Variant& bank = bankDocument();
    for (auto _ : state)
    {
        String t = Ostrum::JSON::write(bank);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bankText().getSizeInBytes());
}

void WriteNlohmann(benchmark::State& state)
{
    const nlohmann::json j = nlohmann::json::parse(bankStdText());
    for (auto _ : state)
    {
        std::string t = j.dump();
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bankStdText().size()));
}

} // namespace

BENCHMARK(ReadOstrum)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteOstrum)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteNlohmann)->Unit(benchmark::kMillisecond);
