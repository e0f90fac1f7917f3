#pragma once

#include "framework/application/units/AudioComponent.h"
#include "framework/core/AlignedBuffer.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Uncopyable.h"
#include "framework/dsp/AudioFile.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Ostrum
{

/** A buffer of samples with a play range [start, end] (end inclusive) and a position, read
    once or in a loop. position end + 1 means stopped at the end. Not thread-safe by itself:
    AudioPlayerMono gives each buffer to one thread at a time. */
template <typename T>
class SamplePlayer : private Uncopyable
{
public:
    explicit SamplePlayer(bool loop = true) : looping(loop) {}
    virtual ~SamplePlayer() = default;

    /** The data resized to n samples (freed for 0), samples gained zeroed, then clampRange. */
    void setLength(int32_t n);

    /** In this order: end < start gives end = start; end >= length gives end = length - 1 (0 for
        no samples); start >= length or start < 0 gives start = 0; position > end gives end + 1;
        position < start gives start. */
    void clampRange() noexcept;

    /** Copies n samples from the position into dst. An empty buffer gives zeros. Past the end a
        looping player wraps to start (as often as n asks), a stopped one gives zeros and stays
        at end + 1. */
    void read(T* dst, int n) noexcept;

    /** Moves the position by n: past the end a looping player goes to
        start + (position - start) mod (end - start + 1), a stopped one to end + 1. */
    void advance(int n) noexcept;

    T* getData() noexcept { return data.data(); }
    const T* getData() const noexcept { return data.data(); }
    int32_t getLength() const noexcept { return length; }
    int32_t getStart() const noexcept { return start; }
    int32_t getEnd() const noexcept { return end; }
    int32_t getPosition() const noexcept { return position; }
    bool isLooping() const noexcept { return looping; }
    void setStart(int32_t s) noexcept { start = s; }
    void setEnd(int32_t e) noexcept { end = e; }
    void setPosition(int32_t p) noexcept { position = p; }
    void setLooping(bool loop) noexcept { looping = loop; }

private:
    AlignedBuffer<T> data;
    int32_t length = 0;
    int32_t start = 0;
    int32_t end = 0;
    int32_t position = 0;
    bool looping = true;
};

/** Plays the first channel of a WAV or AIFF file, converted to the player's rate (the unit's
    sample rate), between a start and an end position, once or in a loop.

    Threads: loadFile, setBufferLength, setStartPosition, setEndPosition, getLengthMs and the
    rate change run on the setting or loading threads (serialised by a lock the audio thread
    never takes); read and advance run on the audio thread, which allocates, frees and waits for
    nothing. Every new buffer (a loaded file, a new buffer length, a rate change) is built
    completely off the audio thread in a buffer the audio thread does not hold and published
    through one atomic exchange; only the audio thread makes it current, at its next read or
    advance. The buffer it gives up is reused or freed by the setting side. Start and end
    positions reach the audio thread as one atomic word per buffer. */
template <typename T>
class AudioPlayerMono : public AudioComponent
{
public:
    AudioPlayerMono(float sampleRate, bool looping);
    ~AudioPlayerMono();

    /** Reads the whole file; "Error loading file" when it cannot be read or converted (the
        buffer that plays keeps playing), else "OK". */
    Result loadFile(const String& path);

    /** Length of the loaded file in ms; 0 when no file with samples is loaded. */
    float getLengthMs();

    /** Every buffer from now on holds ceil(ms x rate / 1000) samples: the playing audio is cut or
        padded with silence to that length. Returns the length in samples. */
    int32_t setBufferLength(float ms);

    /** Start and end of the play range as fractions 0..1 of the buffer's length. */
    void setStartPosition(float x);
    void setEndPosition(float x);

    /** Audio thread: takes a waiting buffer (keeping the play position), then copies n samples. */
    void read(T* dst, int n) noexcept;

    /** Audio thread: takes a waiting buffer (keeping the play position), then moves the position
        by n; advance(0) only takes the buffer. */
    void advance(int n) noexcept;

    const AudioFile& getFile() const noexcept { return file; }

protected:
    /** A new rate: stored positions are rescaled and the file is converted again for it. */
    void onSampleRate(float newRate) override;

    /** The position goes back to the start (done by the audio thread at its next read or
        advance, so that reset may be called from any thread). */
    void onReset() override;

private:
    struct StoredPosition
    {
        int32_t samples = 0;
        float rate = 0;
    };

    // Carry the play position of the buffer the audio thread leaves: always (read and advance
    // take-overs), or only when both hold the same audio (a new buffer length).
    enum class Carry
    {
        always,
        sameAudio,
    };

    struct Slot
    {
        SamplePlayer<T> player;
        // Start (low half) and end (high half) the setting side asks for.
        std::atomic<uint64_t> range{ 0 };
        uint64_t audioId = 0;
        Carry carry = Carry::always;
    };

    static constexpr uint32_t freshBit = 4u;

    static uint64_t packRange(int32_t s, int32_t e) noexcept { return uint64_t(uint32_t(s)) | (uint64_t(uint32_t(e)) << 32); }

    void takeOver() noexcept;
    bool prepareSamples();
    void publish(int32_t start, int32_t end);
    int32_t positionFromFraction(const StoredPosition& p, float x) const;
    void setRangeOfLatest(int32_t start, int32_t end);

    AudioFile file;
    Slot slots[3];
    // Audio thread only.
    int current = 0;
    // Index of the waiting buffer, with freshBit while the audio thread has not taken it.
    std::atomic<uint32_t> pending{ 1 };
    std::atomic<bool> resetRequested{ false };

    // Setting side only (under settingLock).
    std::mutex settingLock;
    float rate;
    int back = 2;
    int latest = 0;
    uint64_t nextAudioId = 1;
    StoredPosition startPosition;
    StoredPosition endPosition;
    StoredPosition bufferLength;
    bool looping;
};

extern template class SamplePlayer<double>;
extern template class AudioPlayerMono<double>;

} // namespace Ostrum
