// The audio thread's binding lookups and MIDI learn while the control thread changes the tables.
#include "tests/application/MidiLearnTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Ostrum;
using namespace midi_test;

namespace
{
/** What an audio thread does with each block: every CC and PC message goes to learn first, and
    otherwise through the published bindings. Returns a checksum of what it read. */
double audioBlock(MidiLearnHandler& handler, int block)
{
    double sum = 0.0;
    const MidiLearnHandler::BindingsReader bindings(handler);
    for (int n = 0; n < 128; n += 3)
    {
        const int kind = (n + block) % 5 == 0 ? 1 : 0;
        if (handler.captureLearnMessage(kind, 1 + n % 16, n, (n * 7 + block) % 128))
            continue;
        const uint8_t number = static_cast<uint8_t>(n);
        if (kind == 0 ? bindings.hasCCBindings(number) : bindings.hasPCBindings(number))
        {
            const MidiBindingSet& set = kind == 0 ? bindings.getCCBindings(number) : bindings.getPCBindings(number);
            for (const MidiBinding& b : set)
                sum += b.min + b.max + b.target + (b.data.isObject() ? 1 : 0) + (b.tap ? 1 : 0);
        }
    }
    return sum;
}
} // namespace

TEST(MidiLearnConcurrency, LookupsWhileLearningRemovingAndImporting)
{
    MidiLearnHandler handler(parameterProgram(), str(freshPath("stress-global")), str("MIDI Bindings"));

    const std::string importPath = freshPath("stress-import");
    writeFile(importPath,
              "{ \"CC\" : [ { \"1\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 }, { \"4\" : \"Preset - Next\", \"Min\" : 0, \"Max\" : 1 }, "
              "{ \"10\" : \"Preset - User selected\", \"Min\" : 0, \"Max\" : 1, \"Data\" : { \"Preset\" : \"A\" } } ], "
              "\"PC\" : [ { \"5\" : \"Bass\", \"Min\" : 0.2, \"Max\" : 0.4 } ] }");
    const Variant programBindings = parse("{ \"CC\" : [ { \"1\" : \"Treble\", \"Min\" : 1, \"Max\" : 0 }, "
                                          "{ \"13\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 } ] }");

    std::atomic<bool> stop{ false };
    std::atomic<long> blocks{ 0 };
    std::atomic<double> checksum{ 0.0 };
    const auto audio = [&] {
        for (int block = 0; !stop.load(); ++block)
        {
            checksum.store(checksum.load() + audioBlock(handler, block));
            blocks.fetch_add(1);
        }
    };
    std::thread audioThread(audio);
    std::thread secondReader([&] {
        while (!stop.load())
        {
            const MidiLearnHandler::BindingsReader bindings(handler);
            for (int n = 0; n < 128; ++n)
                if (bindings.hasCCBindings(static_cast<uint8_t>(n)))
                    checksum.store(checksum.load() + bindings.getCCBindings(static_cast<uint8_t>(n)).getCount());
        }
    });

    const int targets[] = { 0, 1, 2, PresetNext, PresetPrevious, PresetUserSelected, TunerShowHide, TapTempo };
    // 300 rounds, or as many as fit in 20 s once every kind of change has had its turns (a slow,
    // loaded or instrumented build runs fewer rounds, never too few).
    constexpr int minimumRounds = 48;
    int learned = 0;
    int rounds = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < 300 && (i < minimumRounds || std::chrono::steady_clock::now() < deadline); ++i, ++rounds)
    {
        MidiBinding learn;
        learn.scope = i % 3 == 0 ? MidiBinding::ScopeProgram : MidiBinding::ScopeGlobal;
        learn.target = targets[i % 8];
        learn.data = learn.target == PresetUserSelected ? parse(i % 2 ? "{ \"Preset\" : \"A\" }" : "{ \"Preset\" : \"B\" }") : Variant();
        handler.armLearn(learn, MidiBinding());

        // The audio thread keeps the next message it meets (every block offers several); the
        // control thread finishes the learn. The wait has no time limit that a loaded machine
        // could reach: only a learn that never captures ends it (and fails).
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!handler.hasCapturedLearnMessage() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        if (!handler.hasCapturedLearnMessage())
        {
            ADD_FAILURE() << "round " << i << ": the audio thread kept no message";
            break;
        }
        if (handler.processCapturedLearn().has_value())
            ++learned;

        switch (i % 6)
        {
            case 0: handler.removeBinding(targets[(i / 6) % 8], { 0, static_cast<uint8_t>((i * 3) % 128) }); break;
            case 1: handler.setBindingLimit(targets[i % 3], 0.25f, false, i % 2); break;
            case 2: EXPECT_TRUE(handler.importFromFile(str(importPath)).ok); break;
            case 3: EXPECT_TRUE(handler.fromJson(programBindings, true).ok); break;
            case 4: handler.takeBinding(0, { 0, 1 }, true); break;
            default: dump(handler); break;
        }
    }

    stop.store(true);
    audioThread.join();
    secondReader.join();

    EXPECT_EQ(learned, rounds) << "every kept message is learned";
    EXPECT_GT(blocks.load(), 0);
    EXPECT_TRUE(handler.getLastSaveResult().ok);

    // After the readers are gone, the published bindings agree with the tables.
    const MidiLearnHandler::BindingsReader bindings(handler);
    for (int n = 0; n < 128; ++n)
    {
        const uint8_t number = static_cast<uint8_t>(n);
        ASSERT_EQ(bindings.hasCCBindings(number), handler.hasCCBindings(number)) << n;
        ASSERT_EQ(bindings.hasPCBindings(number), handler.hasPCBindings(number)) << n;
        ASSERT_EQ(bindings.getCCBindings(number).getCount(), handler.getCCBindings(number).getCount()) << n;
    }
}

TEST(MidiLearnConcurrency, ManyReadersAtOnce)
{
    MidiLearnHandler handler(parameterProgram(), str(freshPath("readers")), str("MIDI Bindings"));
    ASSERT_TRUE(handler.fromJson(parse("{ \"CC\" : [ { \"7\" : \"Gain\", \"Min\" : 0, \"Max\" : 1 } ] }"), false).ok);

    std::atomic<bool> stop{ false };
    std::atomic<long> misses{ 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < MidiLearnHandler::maximumReaders; ++t)
        readers.emplace_back([&] {
            while (!stop.load())
            {
                {
                    const MidiLearnHandler::BindingsReader bindings(handler);
                    if (!bindings.hasCCBindings(7))
                        misses.fetch_add(1);
                }
                // More readers than cores must not starve the control thread.
                std::this_thread::yield();
            }
        });
    for (int i = 0; i < 200; ++i)
        handler.setBindingLimit(0, static_cast<float>(i % 10) / 10.0f, false, 0);
    stop.store(true);
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(misses.load(), 0);
}
