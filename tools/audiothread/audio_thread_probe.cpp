// rigvale_audio_thread_probe: the audio thread's work, one piece at a time, for a profiler.
//
//   rigvale_audio_thread_probe change INDEX VALUE [RATE BLOCK]
//       The default program, prepared and played past its settling (half a second of a plucked
//       string), then host parameter INDEX set to VALUE as a host's automation arrives on the
//       audio thread, and five blocks played; it prints the first block's processor time and
//       page faults, the later blocks' mean time, and the hash of the render (as below). The
//       first block after the change runs in probeFirstBlock, the others in probeLaterBlock, so
//       that a profiler counts them apart:
//         valgrind --tool=callgrind --collect-atstart=no --toggle-collect=probeFirstBlock ...
//   rigvale_audio_thread_probe storm ROUNDS [INDEX]
//       The parameter storm of the audio-thread benchmark (bench/processor/AudioThreadBench.cpp):
//       every host parameter in turn set to 0.75 (even rounds) or 0.25 (odd ones), five blocks
//       after each; prints the ten slowest first blocks after a change (processor time) and the
//       hash of the render. The first block after each change of parameter INDEX runs in
//       probeFirstBlock.
//   rigvale_audio_thread_probe blocks RATE BLOCK SECONDS [INDEX VALUE]...
//       The default program (with the host parameters given set before preparation) played for
//       SECONDS in blocks of BLOCK; the blocks after the settling run in probeSteadyBlock. The
//       last line is a 64-bit hash of every output sample's bits, to compare renders before and
//       after a change that must keep them (the hash belongs to one build and processor).
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "Source/processor/HostParameterTable.h"
#include "bench/processor/AudioThreadKit.h"
#include "tools/RenderHash.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace
{

using AudioThreadKit::threadMilliseconds;

/** The page faults the process has served without reading from a disc so far. */
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

/** The player of the benchmark, keeping a hash of everything it heard. */
struct Probe : AudioThreadKit::Player<RigvaleProfilerAudioProcessor>
{
    using Player::Player;

    void heard() override
    {
        for (int c = 0; c < 2; ++c)
            hash = RenderHash::of(buffer.getReadPointer(c), static_cast<std::size_t>(block), hash);
    }

    std::uint64_t hash = RenderHash::seed;
};

} // namespace

// Outside the anonymous namespace and never inlined, so that a profiler finds them by name.
extern "C" __attribute__((noinline)) void probeFirstBlock(Probe& probe, int index, float value)
{
    probe.automate(index, value);
    probe.play();
}
extern "C" __attribute__((noinline)) void probeOtherFirstBlock(Probe& probe, int index, float value)
{
    probe.automate(index, value);
    probe.play();
}
extern "C" __attribute__((noinline)) void probeLaterBlock(Probe& probe) { probe.play(); }
extern "C" __attribute__((noinline)) void probeSteadyBlock(Probe& probe) { probe.play(); }

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "change" && argc >= 4)
    {
        Probe probe(argc > 5 ? std::atof(argv[4]) : 48000.0, argc > 5 ? std::atoi(argv[5]) : 64);
        probe.prepare();
        probe.settle();
        const long faults = minorFaults();
        double start = threadMilliseconds();
        probeFirstBlock(probe, std::atoi(argv[2]), static_cast<float>(std::atof(argv[3])));
        const double first = threadMilliseconds() - start;
        const long firstFaults = minorFaults() - faults;
        start = threadMilliseconds();
        for (int b = 1; b < 5; ++b)
            probeLaterBlock(probe);
        const double later = (threadMilliseconds() - start) / 4.0;
        probe.processor.dispatchPendingJobs();
        std::printf("first block %.3f ms (%ld page faults), later blocks %.3f ms each\n%016llx\n", first, firstFaults, later,
                    static_cast<unsigned long long>(probe.hash));
        return 0;
    }
    if (mode == "storm" && argc >= 3)
    {
        namespace hp = RigvaleHostParameters;
        const int rounds = std::atoi(argv[2]);
        const int profiled = argc > 3 ? std::atoi(argv[3]) : -1;
        Probe probe(48000.0, 64);
        probe.prepare();
        probe.settle();
        struct Worst
        {
            double ms;
            int index, round;
        };
        std::vector<Worst> firsts;
        for (int round = 0; round < rounds; ++round)
            for (int index = 0; index < hp::count; ++index)
            {
                const float value = round % 2 == 0 ? 0.75f : 0.25f;
                const double start = threadMilliseconds();
                if (index == profiled)
                    probeFirstBlock(probe, index, value);
                else
                    probeOtherFirstBlock(probe, index, value);
                firsts.push_back({ threadMilliseconds() - start, index, round });
                for (int b = 1; b < 5; ++b)
                    probeLaterBlock(probe);
                probe.processor.dispatchPendingJobs();
            }
        std::sort(firsts.begin(), firsts.end(), [](const Worst& a, const Worst& b) { return a.ms > b.ms; });
        for (std::size_t i = 0; i < std::min<std::size_t>(10, firsts.size()); ++i)
            std::printf("parameter %d round %d: %.3f ms\n", firsts[i].index, firsts[i].round, firsts[i].ms);
        std::printf("%016llx\n", static_cast<unsigned long long>(probe.hash));
        return 0;
    }
    if (mode == "blocks" && argc >= 5 && argc % 2 == 1)
    {
        Probe probe(std::atof(argv[2]), std::atoi(argv[3]));
        for (int i = 5; i + 1 < argc; i += 2)
            probe.automate(std::atoi(argv[i]), static_cast<float>(std::atof(argv[i + 1])));
        probe.prepare();
        probe.settle();
        const long end = static_cast<long>(std::atof(argv[4]) * probe.rate);
        while (probe.played < end)
            probeSteadyBlock(probe);
        std::printf("%016llx\n", static_cast<unsigned long long>(probe.hash));
        return 0;
    }
    std::fprintf(stderr, "usage: rigvale_audio_thread_probe change INDEX VALUE [RATE BLOCK]\n"
                         "       rigvale_audio_thread_probe storm ROUNDS [INDEX]\n"
                         "       rigvale_audio_thread_probe blocks RATE BLOCK SECONDS [INDEX VALUE]...\n");
    return 2;
}
