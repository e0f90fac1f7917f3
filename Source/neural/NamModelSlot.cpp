#include "Source/neural/NamModelSlot.h"

#include "Source/neural/NeuralModelFile.h"
#include "framework/dsp/SincResampler.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

namespace Ostrum
{

namespace
{

constexpr int ringSlack = 30;
constexpr int ringHeadStart = 10;
// The model never sees more frames in one call than this, whatever the host block, so that a
// model's history (at most 32768 frames) and a block always fit its 65536-frame window.
constexpr double longestModelBlock = 16384.0;

} // namespace

void reportCaughtException(std::exception_ptr caught)
{
    if (!caught)
        return;
    try
    {
        std::rethrow_exception(caught);
    }
    catch (const std::exception& e)
    {
        std::cout << "Caught exception \"" << e.what() << "\"" << std::endl;
    }
    catch (...)
    {
    }
}

/** Everything one configuration plays: built whole off the audio thread, then handed over. */
struct NamModelSlot::Engine
{
    struct Channel
    {
        NamModelHandle model;
        std::unique_ptr<SincResampler> toModel; // host rate to model rate
        std::unique_ptr<SincResampler> toHost;  // model rate to host rate
        std::vector<double> ring;               // converted output, read ringHeadStart behind
        int write = ringHeadStart;
        int read = 0;
    };

    std::uint64_t generation = 0;
    int block = 0; // longest piece of a host block processed at once
    int modelBufferSize = 0;
    std::vector<double> hostBuffer;
    std::vector<double> modelBuffer;
    Channel channels[2];
};

/*
    Hands engines from the configuration side to the audio thread: three cells, one the audio
    thread plays (front), one the configuration side fills (back) and one in the middle, which
    holds either the newest engine not yet taken or the one the audio thread gave up when it
    took the newest. Publishing and taking are single atomic exchanges of the middle index, so
    neither side waits; after publishing, the configuration side frees what it received from the
    middle, which the audio thread can no longer reach.
*/
class NamModelSlot::Exchange
{
public:
    explicit Exchange(std::unique_ptr<Engine> initial) { cells[0] = std::move(initial); }

    /** Configuration side (one thread at a time). */
    void publish(std::unique_ptr<Engine> engine)
    {
        cells[back] = std::move(engine);
        const std::uint32_t previous = middle.exchange(back | freshFlag, std::memory_order_acq_rel);
        back = previous & indexMask;
        cells[back].reset();
    }

    /** Audio side: the engine to play this block, the newest one when one was published. */
    Engine& acquire() noexcept
    {
        if ((middle.load(std::memory_order_relaxed) & freshFlag) != 0)
        {
            const std::uint32_t previous = middle.exchange(front, std::memory_order_acq_rel);
            front = previous & indexMask;
        }
        return *cells[front];
    }

private:
    static constexpr std::uint32_t indexMask = 3;
    static constexpr std::uint32_t freshFlag = 4;

    std::unique_ptr<Engine> cells[3];
    std::uint32_t front = 0;                // audio side
    std::atomic<std::uint32_t> middle{ 1 }; // shared
    std::uint32_t back = 2;                 // configuration side
};

NamModelSlot::NamModelSlot()
{
    // The exchange starts empty and the first engine is published at once, so the audio
    // thread's first block takes it.
    std::lock_guard<std::mutex> lock(configLock);
    exchange = std::make_unique<Exchange>(nullptr);
    rebuild(hostRate, maxBlock, modelRate, nullptr);
}

NamModelSlot::~NamModelSlot() = default;

void NamModelSlot::rebuild(double newHostRate, int newMaxBlock, double newModelRate, std::shared_ptr<const NeuralModelDescription> newModel)
{
    auto engine = std::make_unique<Engine>();
    const bool converting = newModelRate != newHostRate;
    const double ratio = newModelRate / newHostRate;
    engine->block = std::max(1, std::min(newMaxBlock, static_cast<int>(longestModelBlock / (1.2 * std::max(1.0, ratio)))));
    engine->modelBufferSize = static_cast<int>(ratio * engine->block * 1.2);
    const int modelFrames = converting ? engine->modelBufferSize : engine->block;

    Description d;
    d.hostRate = newHostRate;
    d.modelRate = newModelRate;
    d.maxBlock = newMaxBlock;
    d.converting = converting;
    d.modelBufferSize = converting ? engine->modelBufferSize : 0;
    d.ringLength = engine->block + ringSlack;
    d.ringHeadStart = ringHeadStart;

    for (Engine::Channel& c : engine->channels)
    {
        if (newModel != nullptr)
        {
            c.model = buildNeuralModel(*newModel);
            c.model->prepareForFrames(static_cast<std::uint64_t>(std::max(1, modelFrames)));
        }
        c.ring.assign(static_cast<std::size_t>(engine->block + ringSlack), 0.0);
        if (!converting)
            continue;
        // Rings sized for what one piece pushes (the priming included), so they stay in the caches.
        c.toModel = std::make_unique<SincResampler>(static_cast<float>(newHostRate), static_cast<float>(newModelRate), engine->block + 32);
        c.toHost = std::make_unique<SincResampler>(static_cast<float>(newModelRate), static_cast<float>(newHostRate),
                                                   engine->modelBufferSize + 32);
        d.inputPriming = c.toModel->primingLength();
        d.outputPriming = c.toHost->primingLength();
        const std::vector<double> zeros(static_cast<std::size_t>(std::max(d.inputPriming, d.outputPriming)), 0.0);
        c.toModel->pushSamples(zeros.data(), d.inputPriming);
        c.toHost->pushSamples(zeros.data(), d.outputPriming);
        d.inputStep = c.toModel->getInputStep();
        d.outputStep = c.toModel->getOutputStep();
        d.reverseInputStep = c.toHost->getInputStep();
        d.reverseOutputStep = c.toHost->getOutputStep();
    }
    if (converting)
    {
        engine->hostBuffer.assign(static_cast<std::size_t>(engine->block), 0.0);
        engine->modelBuffer.assign(static_cast<std::size_t>(std::max(1, engine->modelBufferSize)), 0.0);
    }

    // Nothing can fail from here on.
    engine->generation = ++generation;
    d.generation = engine->generation;
    d.hasModel = newModel != nullptr;
    exchange->publish(std::move(engine));
    hostRate = newHostRate;
    maxBlock = newMaxBlock;
    modelRate = newModelRate;
    model = std::move(newModel);
    description = d;
}

void NamModelSlot::setHostSampleRate(double rate)
{
    std::lock_guard<std::mutex> lock(configLock);
    rebuild(rate, maxBlock, modelRate, model);
}

void NamModelSlot::setMaximumBlockSize(int frames)
{
    std::lock_guard<std::mutex> lock(configLock);
    rebuild(hostRate, std::max(1, frames), modelRate, model);
}

void NamModelSlot::setModel(const nlohmann::json& newDocument)
{
    // Read and checked before locking; the rate the converters take is the checked one.
    auto kept = std::make_shared<const NeuralModelDescription>(readNeuralModel(newDocument));
    std::lock_guard<std::mutex> lock(configLock);
    rebuild(hostRate, maxBlock, kept->sampleRate, kept);
}

void NamModelSlot::loadModelText(const std::string& text)
{
    std::exception_ptr caught;
    try
    {
        setModel(parseNeuralModelText(text));
    }
    catch (...)
    {
        caught = std::current_exception();
    }
    reportCaughtException(caught);
}

void NamModelSlot::clearModel()
{
    std::lock_guard<std::mutex> lock(configLock);
    rebuild(hostRate, maxBlock, modelRate, nullptr);
}

NamModelSlot::Description NamModelSlot::describe() const
{
    std::lock_guard<std::mutex> lock(configLock);
    return description;
}

void NamModelSlot::processChannel(Engine& engine, int channel, const double* in, double* out, int n) noexcept
{
    Engine::Channel& c = engine.channels[channel];
    const bool gate = gateOn.load(std::memory_order_relaxed);
    const float gain = inputGain.load(std::memory_order_relaxed);
    const float level = outputGain.load(std::memory_order_relaxed);
    const float threshold = gateThresholdDb.load(std::memory_order_relaxed);
    try
    {
        if (c.toModel == nullptr)
        {
            if (c.model != nullptr)
                c.model->process(in, out, static_cast<std::uint64_t>(n), activationKind, gate, gain, level, threshold);
            else if (out != in)
                std::memmove(out, in, static_cast<std::size_t>(n) * sizeof(double));
            return;
        }
        c.toModel->pushSamples(in, n);
        const int m = c.toModel->readOutput(engine.modelBuffer.data(), engine.modelBufferSize);
        if (c.model != nullptr)
            c.model->process(engine.modelBuffer.data(), engine.modelBuffer.data(), static_cast<std::uint64_t>(m), activationKind, gate,
                             gain, level, threshold);
        c.toHost->pushSamples(engine.modelBuffer.data(), m);
        const int k = c.toHost->readOutput(engine.hostBuffer.data(), n);
        const int size = static_cast<int>(c.ring.size());
        for (int j = 0; j < k; ++j)
        {
            c.ring[static_cast<std::size_t>(c.write)] = engine.hostBuffer[static_cast<std::size_t>(j)];
            c.write = c.write + 1 == size ? 0 : c.write + 1;
        }
        for (int i = 0; i < n; ++i)
        {
            out[i] = c.ring[static_cast<std::size_t>(c.read)];
            c.read = c.read + 1 == size ? 0 : c.read + 1;
        }
    }
    catch (...)
    {
        // The engine's pieces are sized so that a model never refuses its blocks; should one
        // refuse all the same, the block is silent rather than the exception leaving the audio
        // callback.
        std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(double));
    }
}

void NamModelSlot::processMono(const double* in, double* out, int n) noexcept
{
    Engine& engine = exchange->acquire();
    played.store(engine.generation, std::memory_order_release);
    for (int done = 0; done < n;)
    {
        const int k = std::min(engine.block, n - done);
        processChannel(engine, 0, in + done, out + done, k);
        done += k;
    }
}

void NamModelSlot::processStereo(const double* inLeft, const double* inRight, double* outLeft, double* outRight, int n) noexcept
{
    Engine& engine = exchange->acquire();
    played.store(engine.generation, std::memory_order_release);
    for (int done = 0; done < n;)
    {
        const int k = std::min(engine.block, n - done);
        processChannel(engine, 0, inLeft + done, outLeft + done, k);
        processChannel(engine, 1, inRight + done, outRight + done, k);
        done += k;
    }
}

} // namespace Ostrum
