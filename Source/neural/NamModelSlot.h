#pragma once

#include "Source/neural/NamModel.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace Ostrum
{

struct NeuralModelDescription;

/** Prints a caught exception of the standard kind to the standard output as
    Caught exception "<message>" and a line end; an empty pointer prints nothing. */
void reportCaughtException(std::exception_ptr caught);

/*
    The model pair of a neural player: two models built from one document (left or mono, and
    right), played at the model's own rate behind sinc rate converters when the host runs at
    another rate, with an output ring that lets the converted stream run 10 samples behind the
    converters.

    Everything the audio thread plays (models, converters, buffers) is one engine, built whole on
    the calling thread whenever the model, the host rate or the block size changes, and handed to
    the audio thread through a lock-free exchange: the audio thread takes a new engine at the
    start of its next block and never waits, allocates or frees; the engine it gave up is freed
    by the next configuration call. A document that fails to load changes nothing: the models
    that play keep playing at their rate. The slot keeps what the document describes, checked,
    to build the models again after a rate or block-size change, never the document itself.

    Threads: configuration calls (setHostSampleRate, setMaximumBlockSize, setModel,
    loadModelText) from any thread, serialised among themselves by a lock the audio thread never
    takes; processMono and processStereo on one audio thread; the owner's settings (input gain,
    gate) from any thread.
*/
class NamModelSlot
{
public:
    NamModelSlot();
    ~NamModelSlot();
    NamModelSlot(const NamModelSlot&) = delete;
    NamModelSlot& operator=(const NamModelSlot&) = delete;

    // ---- configuration -------------------------------------------------------------------

    /** The host's rate; converters are rebuilt (their history is lost) and the models restart. */
    void setHostSampleRate(double rate);

    /** The longest host block the owner passes (longer blocks are processed in parts). */
    void setMaximumBlockSize(int frames);

    /** Installs two models built from the document, at the rate its "samplerate" gives (48000
        without it). Throws the loader's exception on failure, with nothing changed (the rate
        too is checked before the slot uses it). */
    void setModel(const nlohmann::json& document);

    /** Parses the text as a model file (parseNeuralModelText: its size and nesting are limited)
        and installs its models; never throws: a failure is printed by reportCaughtException and
        the models that play stay. */
    void loadModelText(const std::string& text);

    /** Releases both models: the slot passes its input until the next model. */
    void clearModel();

    /** The owner's deleter of a slot. */
    static void destroy(NamModelSlot* slot) noexcept { delete slot; }

    // ---- owner's settings (any thread) -----------------------------------------------------

    void setInputGain(float linearGain) noexcept { inputGain.store(linearGain, std::memory_order_relaxed); }
    void setGateOn(bool on) noexcept { gateOn.store(on, std::memory_order_relaxed); }
    void setGateThresholdDb(float dB) noexcept { gateThresholdDb.store(dB, std::memory_order_relaxed); }

    // ---- audio thread ------------------------------------------------------------------------

    /** The left (mono) path. in and out may be the same buffer. */
    void processMono(const double* in, double* out, int n) noexcept;
    /** The left path, then the right path. */
    void processStereo(const double* inLeft, const double* inRight, double* outLeft, double* outRight, int n) noexcept;

    // ---- what the configuration built (configuration side) -------------------------------

    struct Description
    {
        double hostRate = 48000.0;
        double modelRate = 48000.0;
        int maxBlock = 512;
        bool converting = false;
        int inputStep = 0, outputStep = 0;               // L and M of the host-to-model converters
        int reverseInputStep = 0, reverseOutputStep = 0; // of the model-to-host converters
        int inputPriming = 0, outputPriming = 0;         // zeros pushed into new converters
        int ringLength = 0, ringHeadStart = 0;           // output ring: maxBlock + 30, 10 ahead
        int modelBufferSize = 0;
        bool hasModel = false;
        std::uint64_t generation = 0; // counts the engines published
    };
    Description describe() const;

    /** The generation of the engine the audio thread played last (for tests of the hand-over). */
    std::uint64_t playingGeneration() const noexcept { return played.load(std::memory_order_acquire); }

    struct Engine;

private:
    class Exchange;

    /** Builds an engine for the given settings (and models of the description, if any), then
        publishes it. Throws before anything changes. Callers hold configLock. */
    void rebuild(double newHostRate, int newMaxBlock, double newModelRate, std::shared_ptr<const NeuralModelDescription> newModel);

    void processChannel(Engine& engine, int channel, const double* in, double* out, int n) noexcept;

    // Configuration side, under configLock.
    mutable std::mutex configLock;
    double hostRate = 48000.0;
    int maxBlock = 512;
    double modelRate = 48000.0;
    std::shared_ptr<const NeuralModelDescription> model;
    std::uint64_t generation = 0;
    Description description;

    std::unique_ptr<Exchange> exchange;

    // The owner's settings and what the audio thread reports.
    std::atomic<float> inputGain{ 1.0f };
    std::atomic<float> outputGain{ 1.0f };
    std::atomic<bool> gateOn{ true };
    std::atomic<float> gateThresholdDb{ -92.0f };
    std::atomic<std::uint64_t> played{ 0 };
    static constexpr std::int32_t activationKind = FastTanh;
};

} // namespace Ostrum
