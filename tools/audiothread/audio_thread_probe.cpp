// rigvale_audio_thread_probe: the audio thread's work, one piece at a time, for a profiler.
//
//   rigvale_audio_thread_probe change INDEX VALUE [RATE BLOCK]
//       The default program, prepared and played past its settling (half a second of a plucked
//       string), then host parameter INDEX set to VALUE as a host's automation arrives on the
//       audio thread, and five blocks played; it prints the first block's processor time and
//       page faults, the later blocks' mean time, and the hash of the render (as below). The first block after the change runs in
//       probeFirstBlock, the others in probeLaterBlock, so that a profiler counts them apart:
//         valgrind --tool=callgrind --collect-atstart=no --toggle-collect=probeFirstBlock ...
//   rigvale_audio_thread_probe storm ROUNDS [INDEX]
//       The parameter storm of the audio-thread benchmark (bench/processor/AudioThreadBench.cpp):
//       every host parameter in turn set to 0.75 (even rounds) or 0.25 (odd ones), five blocks
//       after each; prints the ten slowest first blocks after a change (processor time) and the
//       hash of the render. The
//       first block after each change of parameter INDEX runs in probeFirstBlock.
//   rigvale_audio_thread_probe blocks RATE BLOCK SECONDS [INDEX VALUE]...
//       The default program (with the host parameters given set before preparation) played for
//       SECONDS in blocks of BLOCK; the blocks after the settling run in probeSteadyBlock. The
//       last line is a 64-bit hash of every output sample's bits, to compare renders before and
//       after a change that must keep them (the hash belongs to one build and processor).
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "Source/processor/HostParameterTable.h"
#include "framework/core/PagePrefaulter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace
{

/** A plucked 110 Hz string on both channels (as the audio-thread benchmark plays). */
void fillPluck(juce::AudioBuffer<float>& buffer, int n, double rate, long offset)
{
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(offset + i) / rate;
        const float x = static_cast<float>(0.25 * std::exp(-3.0 * std::fmod(t, 1.0)) * std::sin(2.0 * M_PI * 110.0 * t));
        buffer.setSample(0, i, x);
        buffer.setSample(1, i, x);
    }
}

/** The calling thread's processor time in milliseconds. */
double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1000.0 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

/** The page faults the process has served without reading from a disc so far. */
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Probe
{
    Probe(double rateToUse, int blockToUse) : rate(rateToUse), block(blockToUse), buffer(2, blockToUse) {}

    void prepare()
    {
        processor.setPlayConfigDetails(2, 2, rate, block);
        processor.prepareToPlay(rate, block);
    }

    void play()
    {
        fillPluck(buffer, block, rate, played);
        processor.processBlock(buffer, midi);
        played += block;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
            {
                const float v = buffer.getSample(c, i);
                std::uint32_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                for (int b = 0; b < 4; ++b)
                    hash = (hash ^ ((bits >> (8 * b)) & 0xffu)) * 1099511628211ull;
            }
    }

    /** Past the settling of the default program, and past the bringing in of the long lines'
        pages, which a session does in its first quarter second. */
    void settle()
    {
        while (played < static_cast<long>(rate / 2))
            play();
        Ostrum::PagePrefaulter::waitUntilIdle();
    }

    /** A host's automation as it arrives on the audio thread: the value, then the listener. */
    void automate(int index, float value)
    {
        processor.getParameters()[index]->setValue(value);
        static_cast<juce::AudioProcessorParameter::Listener&>(processor).parameterValueChanged(index, value);
    }

    const juce::ScopedJuceInitialiser_GUI toolkit;
    RigvaleProfilerAudioProcessor processor;
    double rate;
    int block;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    long played = 0;
    std::uint64_t hash = 14695981039346656037ull;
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
