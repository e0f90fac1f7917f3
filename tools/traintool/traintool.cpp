// rigvale_traintool --train <reference.wav> <processed.wav> [epochs] [threads] [config name]
//
// Trains a network on a capture as the product does on the processor (48 kHz, 16 segments of
// 8192 samples per batch, shuffled segments, Adam with a learning rate of 0.004 decaying by 0.993
// per epoch) and prints, per epoch, the validation error-to-signal ratio, the seconds per
// training step (wall clock and process CPU time) and the peak resident size. It is a
// measuring tool: the product's training runs in the training session.

#include "Source/neural_mimeon/training/CaptureLevels.h"
#include "Source/neural_mimeon/training/TensorSampleView.h"
#include "Source/neural_mimeon/training/TrainingWrapper.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <random>
#include <string>

namespace
{
using namespace Ostrum;

constexpr int64_t batchSize = 16;

// CPU time summed over the threads of the process, so only the difference between two calls means
// anything, and with several busy threads it can exceed the wall-clock time.
double processSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

/** The error-to-signal ratio of the network over a dataset, segment by segment. */
double validationEsr(TrainingWrapper& engine, const CaptureDataset& data, int64_t length)
{
    // Rounds up so that a partial last segment still counts: 20000 samples at a length of 8192
    // give 3 segments.
    const int64_t segments = (data.size() + length - 1) / length;
    double error = 0.0, signal = 0.0;
    for (int64_t first = 0; first < segments; first += batchSize)
    {
        // A batch has 16 slots to fill even when fewer segments remain, so the spare slots repeat
        // the last segment. With 20 segments the second batch starts at 16, and slots 4 to 15 hold
        // segment 19 again.
        for (int64_t slot = 0; slot < batchSize; ++slot)
            copy_training_batch(data, tensorSampleView(engine.input()), tensorSampleView(engine.target()), slot,
                                std::min(first + slot, segments - 1));
        engine.computeLoss();
        const SampleView y = tensorSampleView(engine.output()), target = tensorSampleView(engine.target());
        // Leaves out the repeated slots and the positions past the end of the data, so each sample
        // is summed once. Of 20000 samples, the third segment contributes 3616.
        for (int64_t slot = 0; slot < batchSize && first + slot < segments; ++slot)
            for (int64_t t = 0; t < length && (first + slot) * length + t < data.size(); ++t)
            {
                const double d = y.at(t, 0, slot) - target.at(t, 0, slot);
                error += d * d;
                signal += static_cast<double>(target.at(t, 0, slot)) * target.at(t, 0, slot);
            }
    }
    // An empty or silent target has no energy to divide by and yields 0.
    return signal > 0.0 ? error / signal : 0.0;
}

// Returns the exit code. Training and validation share the engine's input and target buffers, so
// each step has to refill all the slots before it runs.
int train(const std::string& reference, const std::string& processed, int epochs, int threads, const std::string& configName)
{
    constexpr int64_t length = 8192;
    const std::unique_ptr<CaptureData> data = check_capture_levels(reference, processed, length, 48000);
    if (!data->report.ok)
    {
        std::fprintf(stderr, "%s\n", data->report.message.c_str());
        return 1;
    }
    TrainingWrapper engine(nlohmann::json{ { "config", predefinedConfigJson(predefinedConfigIndex(configName)) } }, length, batchSize,
                           false, threads);
    // Rounds down, unlike validation: a tail shorter than a segment is not trained on.
    const int64_t segments = data->training->size() / length;
    std::vector<int64_t> order(static_cast<size_t>(segments));
    std::iota(order.begin(), order.end(), 0);
    // The fixed seed, set once outside the epoch loop, repeats the same series of shuffles on each
    // run with the same standard library.
    std::mt19937 shuffle(5489u);
    // Counts steps across all epochs; resetting it per epoch would restart Adam's bias correction.
    int64_t t = 0;
    std::printf("epoch,validation_esr,seconds_per_step,cpu_seconds_per_step,peak_rss_mib\n");
    for (int epoch = 0; epoch < epochs; ++epoch)
    {
        std::shuffle(order.begin(), order.end(), shuffle);
        // Segments that don't fill a batch sit out the epoch: 100 segments make 6 batches and
        // leave 4, which the next shuffle picks anew.
        const int64_t batches = segments / batchSize;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processSeconds();
        for (int64_t b = 0; b < batches; ++b)
        {
            for (int64_t slot = 0; slot < batchSize; ++slot)
                copy_training_batch(*data->training, tensorSampleView(engine.input()), tensorSampleView(engine.target()), slot,
                                    order[static_cast<size_t>(b * batchSize + slot)]);
            // Incremented before use, since at t = 0 both divisors below would be zero.
            ++t;
            const float decay = std::pow(0.993f, static_cast<float>(epoch));
            // Both moment corrections are folded into the factors: at t = 1 in the first epoch
            // they are about 0.004 / 0.1 = 0.04 and 1 / 0.001 = 1000, and the second approaches 1
            // as t grows.
            engine.setAdamParameters(0.004f * decay / (1.0f - std::pow(0.9f, static_cast<float>(t))),
                                     1.0f / (1.0f - std::pow(0.999f, static_cast<float>(t))), 1.0f);
            engine.computeTrainingStep();
        }
        // Both clocks are read before validation runs, which keeps its cost out of the time per
        // step.
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = processSeconds() - cpuStart;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // The divisor is at least 1 because fewer than 16 segments give no batches. Linux reports
        // ru_maxrss in KiB, hence the division by 1024; it is a peak over the process's life and
        // never falls between rows.
        std::printf("%d,%.6f,%.4f,%.4f,%.1f\n", epoch + 1, validationEsr(engine, *data->validation, length),
                    wall / static_cast<double>(std::max<int64_t>(batches, 1)), cpu / static_cast<double>(std::max<int64_t>(batches, 1)),
                    static_cast<double>(usage.ru_maxrss) / 1024.0);
        // Lets each row appear as its epoch ends, even when the output goes to a pipe or file.
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || std::string(argv[1]) != "--train")
    {
        std::fprintf(stderr, "usage: %s --train <reference.wav> <processed.wav> [epochs] [threads] [config name]\n", argv[0]);
        return 2;
    }
    // atoi turns text that isn't a number into 0, which the lower bound raises to 1.
    const int epochs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 20;
    const int threads = argc > 5 ? std::max(1, std::atoi(argv[5])) : 4;
    try
    {
        return train(argv[2], argv[3], epochs, threads, argc > 6 ? argv[6] : "EWA_STANDARD");
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
