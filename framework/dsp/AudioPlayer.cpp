/*
 * Plays one channel of a loaded file from memory, with settings and playback free to run on
 * different threads. The setting side works under settingLock, fills the slot back and passes its
 * index through the atomic pending; read and advance pick it up in takeOver without taking the
 * lock. Start and end travel as one packed atomic word, a reset as a flag. A buffer length has to
 * be set before a file is loaded, since conversion fills at most that length and a later
 * setBufferLength copies from the previous buffer, not from the file.
 */
#include "framework/dsp/AudioPlayer.h"

#include "framework/dsp/Resampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace Ostrum
{

namespace
{

// A sample count or position computed in floating point, as a 32-bit count: NaN and negative
// values give 0, values beyond the type its largest value.
int32_t toSampleCount(double v) noexcept
{
    // Written as a negated comparison so that NaN, which compares false, also gives 0. Casting NaN
    // or an out-of-range value to an integer would be undefined.
    if (!(v > 0))
        return 0;
    if (v >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// The start and end part of SamplePlayer::clampRange, for a buffer of `length` samples.
void clampStartEnd(int32_t& start, int32_t& end, int32_t length) noexcept
{
    // The order decides the result: with length 8, start 10 and end 3, end first rises to 10, then
    // drops to 7, and start falls back to 0, so the whole buffer plays.
    if (end < start)
        end = start;
    if (end >= length)
        end = length > 0 ? length - 1 : 0;
    if (start >= length || start < 0)
        start = 0;
}

} // namespace

//==============================================================================
template <typename T>
void SamplePlayer<T>::setLength(int32_t n)
{
    n = std::max(n, 0);
    if (n != length)
    {
        // The new buffer is allocated before any member changes, so an allocation that throws
        // leaves data and length as they were.
        AlignedBuffer<T> resized(static_cast<std::size_t>(n));
        std::copy(data.data(), data.data() + std::min(n, length), resized.data());
        data = std::move(resized);
    }
    length = n;
    clampRange();
}

template <typename T>
void SamplePlayer<T>::clampRange() noexcept
{
    clampStartEnd(start, end, length);
    // One past end is the resting place of a finished player; a position further out is pulled
    // back to it.
    if (position > end)
        position = end + 1;
    if (position < start)
        position = start;
}

template <typename T>
void SamplePlayer<T>::read(T* dst, int n) noexcept
{
    if (n <= 0)
        return;
    if (length == 0)
    {
        std::fill(dst, dst + n, T(0));
        return;
    }
    const T* samples = data.data();
    // A block that includes the sample at end takes the longer path below, because the position
    // must then wrap or come to rest.
    if (int64_t(position) + n <= end)
    {
        std::copy(samples + position, samples + position + n, dst);
        position += n;
        return;
    }

    const int64_t rest = std::max<int64_t>(0, int64_t(end) - position + 1);
    std::copy(samples + position, samples + position + rest, dst);
    dst += rest;
    int64_t remaining = n - rest;
    if (!looping)
    {
        std::fill(dst, dst + remaining, T(0));
        position = end + 1;
        return;
    }
    const int64_t range = int64_t(end) - start + 1;
    // The final position is worked out before the copying. With start 2, end 5, position 4 and n
    // 9, two samples finish the pass, 7 remain, and 2 + 7 % 4 gives 5; the loop then copies pieces
    // of 4 and 3.
    position = static_cast<int32_t>(start + remaining % range);
    while (remaining > 0)
    {
        const int64_t piece = std::min(remaining, range);
        std::copy(samples + start, samples + start + piece, dst);
        dst += piece;
        remaining -= piece;
    }
}

template <typename T>
void SamplePlayer<T>::advance(int n) noexcept
{
    int64_t p = int64_t(position) + n;
    // Lands where read would for a non-empty buffer and a positive n: from position 4 with range 2
    // to 5, advancing by 9 gives 2 + 11 % 4 = 5.
    if (p > end)
        p = looping ? start + (p - start) % (int64_t(end) - start + 1) : int64_t(end) + 1;
    position = static_cast<int32_t>(p);
}

//==============================================================================
template <typename T>
AudioPlayerMono<T>::AudioPlayerMono(float playerRate, bool loop) : AudioComponent(playerRate), rate(playerRate), looping(loop)
{
    for (auto& slot : slots)
    {
        slot.player.setLooping(loop);
        slot.range.store(packRange(0, 0), std::memory_order_relaxed);
    }
    startPosition = { 0, playerRate };
    endPosition = { 0, playerRate };
    bufferLength = { 0, playerRate };
}

template <typename T>
AudioPlayerMono<T>::~AudioPlayerMono() = default;

template <typename T>
Result AudioPlayerMono<T>::loadFile(const String& path)
{
    std::lock_guard<std::mutex> lock(settingLock);
    // A failed load returns before anything is published, so the buffer in use plays on.
    if (file.loadFromFile(path, 0, false) < 0)
        return Result(false, "Error loading file");
    try
    {
        if (!prepareSamples())
            return Result(false, "Error loading file");
    }
    catch (const std::bad_alloc&)
    {
        slots[back].player.setLength(0);
        return Result(false, "Error loading file");
    }
    return Result(true, "OK");
}

template <typename T>
float AudioPlayerMono<T>::getLengthMs()
{
    std::lock_guard<std::mutex> lock(settingLock);
    // The length is that of the file at its own rate, not of the play buffer: 22050 frames at
    // 44100 Hz give 500 ms.
    if (file.getChannels() == 0 || file.getSamples() == nullptr || file.getSampleRate() == 0)
        return 0.0f;
    return float(file.getFrameCount()) * 1000.0f / float(file.getSampleRate());
}

template <typename T>
int32_t AudioPlayerMono<T>::setBufferLength(float ms)
{
    std::lock_guard<std::mutex> lock(settingLock);
    const int32_t n = toSampleCount(std::ceil(double(ms) * double(rate) / 1000.0));
    const int32_t stored = toSampleCount(std::ceil(double(ms) * double(bufferLength.rate) / 1000.0));
    bufferLength.samples = stored;

    // The audio that plays (or waits to play), cut or padded to the new length, in a new buffer:
    // the one the audio thread holds is never resized.
    const Slot& from = slots[latest];
    Slot& to = slots[back];
    try
    {
        // Going through 0 leaves the second resize no old samples to copy.
        to.player.setLength(0);
        to.player.setLength(n);
    }
    catch (const std::bad_alloc&)
    {
        to.player.setLength(0);
        return stored;
    }
    const int32_t kept = std::min(n, from.player.getLength());
    if (kept > 0)
        std::memcpy(to.player.getData(), from.player.getData(), size_t(kept) * sizeof(T));

    to.player.setLooping(looping);
    to.player.setPosition(startPosition.samples);
    to.player.setStart(startPosition.samples);
    to.player.clampRange();
    to.player.setEnd(endPosition.samples);
    to.player.clampRange();
    to.audioId = from.audioId;
    // The copy keeps the audioId of its source, so takeOver can continue at the same position if
    // the audio thread is already playing that audio.
    to.carry = Carry::sameAudio;
    publish(to.player.getStart(), to.player.getEnd());
    return stored;
}

template <typename T>
int32_t AudioPlayerMono<T>::positionFromFraction(const StoredPosition& p, float x) const
{
    // The fraction refers to the latest published buffer, so it gives 0 while that buffer is
    // empty. A fraction of 1 gives about the full length, which setRangeOfLatest then limits to
    // the last sample.
    const float length = float(slots[latest].player.getLength());
    return toSampleCount(double(std::ceil(length * 1000.0f / rate * x * p.rate / 1000.0f)));
}

template <typename T>
void AudioPlayerMono<T>::setRangeOfLatest(int32_t start, int32_t end)
{
    clampStartEnd(start, end, slots[latest].player.getLength());
    // Only the atomic word is written, as the audio thread may be using this slot's player. One
    // 64-bit store means it cannot see a new start with an old end.
    slots[latest].range.store(packRange(start, end), std::memory_order_release);
}

template <typename T>
void AudioPlayerMono<T>::setStartPosition(float x)
{
    std::lock_guard<std::mutex> lock(settingLock);
    startPosition.samples = positionFromFraction(startPosition, x);
    // The low half holds the start and the high half the end; the half not being set is kept as
    // published.
    const uint64_t r = slots[latest].range.load(std::memory_order_relaxed);
    setRangeOfLatest(startPosition.samples, int32_t(uint32_t(r >> 32)));
}

template <typename T>
void AudioPlayerMono<T>::setEndPosition(float x)
{
    std::lock_guard<std::mutex> lock(settingLock);
    endPosition.samples = positionFromFraction(endPosition, x);
    const uint64_t r = slots[latest].range.load(std::memory_order_relaxed);
    setRangeOfLatest(int32_t(uint32_t(r)), endPosition.samples);
}

template <typename T>
void AudioPlayerMono<T>::onSampleRate(float newRate)
{
    std::lock_guard<std::mutex> lock(settingLock);
    for (StoredPosition* p : { &startPosition, &endPosition, &bufferLength })
    {
        // Stored positions keep their time, not their sample number: 441 samples at 44100 Hz are
        // 10 ms, so they become 480 at 48000 Hz.
        if (p->rate > 0)
            p->samples = toSampleCount(std::ceil(double(p->samples) * 1000.0 / double(p->rate) * double(newRate) / 1000.0));
        p->rate = newRate;
    }
    rate = newRate;
    try
    {
        prepareSamples();
    }
    catch (const std::bad_alloc&)
    {
        slots[back].player.setLength(0);
    }
}

template <typename T>
void AudioPlayerMono<T>::onReset()
{
    // The play position belongs to the audio thread, so this only leaves a request; several
    // requests before the next read or advance act as one.
    resetRequested.store(true, std::memory_order_release);
}

template <typename T>
bool AudioPlayerMono<T>::prepareSamples()
{
    // The block is planar, so its first getFrameCount samples are channel 0, the only channel
    // played. Without a loaded file this returns true and publishes nothing.
    const float* source = file.getSamples();
    if (source == nullptr || file.getChannels() == 0)
        return true;

    const uint32_t frames = file.getFrameCount();
    const uint32_t fileRate = file.getSampleRate();
    const float playerRate = rate;
    const int32_t length = bufferLength.samples;

    // The converted audio goes straight into the new buffer, as far as the buffer reaches.
    Slot& to = slots[back];
    to.player.setLength(0);
    to.player.setLength(length);
    T* data = to.player.getData();

    // The fraction of the player rate is ignored: 44100.5 Hz still counts as equal to a 44100 Hz
    // file, whose samples are copied unconverted.
    if (double(fileRate) == std::trunc(double(playerRate)))
    {
        const int64_t n = std::min<int64_t>(frames, length);
        for (int64_t i = 0; i < n; ++i)
            data[i] = T(source[i]);
    }
    else
    {
        // h = trunc(frames x (player rate / file rate)) in single precision; h + 1 samples.
        const float h = float(frames) * (playerRate / float(fileRate));
        // The negated comparison also refuses NaN and infinity, so the cast below is defined.
        if (!(h <= 2147483646.0f))
        {
            to.player.setLength(0);
            return false;
        }
        // For example, 1000 frames from 22050 Hz to 44100 Hz give h = 2000 and 2001 samples, of
        // which a 441-sample buffer takes the first 441.
        const int64_t count = int64_t(h) + 1;
        const int64_t n = std::min<int64_t>(count, length);
        if (n > 0 && !resampleBuffer(source, frames, data, n, double(fileRate), double(playerRate)).ok)
        {
            to.player.setLength(0);
            return false;
        }
    }

    // Only local copies are limited; the stored positions stay as set and can apply again to a
    // longer buffer. With length 500, a start of 600 becomes 0 while an end of 200 stays.
    int32_t start = startPosition.samples >= 0 && startPosition.samples < length ? startPosition.samples : 0;
    int32_t end = std::max(endPosition.samples, start);
    end = std::min(end, length > 0 ? length - 1 : 0);
    to.player.setStart(start);
    to.player.setEnd(end);
    to.player.setPosition(start);
    to.player.setLooping(looping);
    to.audioId = nextAudioId++;
    to.carry = Carry::always;
    publish(start, end);
    return true;
}

template <typename T>
void AudioPlayerMono<T>::publish(int32_t start, int32_t end)
{
    Slot& slot = slots[back];
    slot.range.store(packRange(start, end), std::memory_order_relaxed);
    // The release half makes the filled slot and its range visible to the audio thread. If back is
    // 2 and slot 1 still waits untaken, 2 replaces it and 1 comes back for reuse.
    const uint32_t given = pending.exchange(uint32_t(back) | freshBit, std::memory_order_acq_rel);
    latest = back;
    // What comes back is a buffer the audio thread has left or never took: free its samples.
    back = int(given & 3u);
    slots[back].player.setLength(0);
}

template <typename T>
void AudioPlayerMono<T>::takeOver() noexcept
{
    if ((pending.load(std::memory_order_acquire) & freshBit) != 0)
    {
        // What is needed of the buffer being left is read before it is given back: from the
        // exchange on, the setting side may reuse it.
        const int32_t position = slots[current].player.getPosition();
        const uint64_t audioId = slots[current].audioId;
        // The index goes back without freshBit, so later calls skip this branch until the next
        // publish. If another publish came after the check above, the exchange simply takes the
        // newer slot.
        const uint32_t taken = pending.exchange(uint32_t(current), std::memory_order_acq_rel);
        current = int(taken & 3u);
        Slot& to = slots[current];
        // Otherwise the slot keeps the position it was published with.
        if (to.carry == Carry::always || to.audioId == audioId)
        {
            to.player.setPosition(position);
            to.player.clampRange();
        }
    }

    SamplePlayer<T>& player = slots[current].player;
    const uint64_t r = slots[current].range.load(std::memory_order_acquire);
    const auto start = int32_t(uint32_t(r)), end = int32_t(uint32_t(r >> 32));
    if (start != player.getStart() || end != player.getEnd())
    {
        player.setStart(start);
        player.setEnd(end);
        player.clampRange();
    }
    // The plain load spares most calls the costlier exchange, which clears the request. Coming
    // after the range update, the reset goes to the new start.
    if (resetRequested.load(std::memory_order_relaxed) && resetRequested.exchange(false, std::memory_order_acquire))
        player.setPosition(player.getStart());
}

template <typename T>
void AudioPlayerMono<T>::read(T* dst, int n) noexcept
{
    takeOver();
    slots[current].player.read(dst, n);
}

template <typename T>
void AudioPlayerMono<T>::advance(int n) noexcept
{
    takeOver();
    slots[current].player.advance(n);
}

// The template bodies are in this source file, so each sample type used elsewhere needs its
// instantiation here.
template class SamplePlayer<double>;
template class AudioPlayerMono<double>;

} // namespace Ostrum
