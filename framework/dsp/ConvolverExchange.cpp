#include "framework/dsp/ConvolverExchange.h"

namespace Ostrum
{

void ConvolverExchange::publish(const float* samples, int count, float threshold)
{
    std::lock_guard<std::mutex> lock(setterLock);
    publishLocked(samples, count, cells[lastPublished].getBlockSize(), threshold);
}

bool ConvolverExchange::tryPublish(const float* samples, int count, float threshold)
{
    std::unique_lock<std::mutex> lock(setterLock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    publishLocked(samples, count, cells[lastPublished].getBlockSize(), threshold);
    return true;
}

void ConvolverExchange::publish(const float* samples, int count, int blockSize, float threshold)
{
    std::lock_guard<std::mutex> lock(setterLock);
    publishLocked(samples, count, blockSize, threshold);
}

void ConvolverExchange::publishLocked(const float* samples, int count, int blockSize, float threshold)
{
    // The spare convolver is neither played nor waiting: the audio thread cannot reach it until
    // the exchange below. Rebuilding it releases the response it held before.
    cells[back].init(samples, count, blockSize, threshold);
    const std::uint32_t published = back;
    const std::uint32_t previous = middle.exchange(published | freshFlag, std::memory_order_acq_rel);
    back = previous & indexMask;
    lastPublished = published;
}

void ConvolverExchange::republish(int blockSize, float threshold)
{
    std::lock_guard<std::mutex> lock(setterLock);
    // The source (the last published convolver) is never the spare, so it stays intact while
    // the spare is rebuilt from it.
    const Convolver& source = cells[lastPublished];
    publishLocked(source.getImpulseResponse(), source.getImpulseResponseLength(), blockSize, threshold);
}

void ConvolverExchange::reserve(int maxLength)
{
    std::lock_guard<std::mutex> lock(setterLock);
    const Convolver& newest = cells[lastPublished];
    for (Convolver& cell : cells)
    {
        // Only the newest response is heard from the next block on: a convolver left at an older
        // block size may take it.
        if (&cell != &newest && cell.getBlockSize() != newest.getBlockSize())
            cell = newest;
        cell.reserve(maxLength);
    }
}

bool ConvolverExchange::fitsReservation(int count) const
{
    std::lock_guard<std::mutex> lock(setterLock);
    for (const Convolver& cell : cells)
        if (!cell.fitsInPlace(count) || cell.getBlockSize() != cells[lastPublished].getBlockSize())
            return false;
    return true;
}

} // namespace Ostrum
