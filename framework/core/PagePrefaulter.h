#pragma once

// Brings the pages of long buffers in on a thread of its own, so that neither the thread that
// allocates a buffer nor the audio thread that first writes it pays the page faults.
//
// A long buffer (AlignedBuffer's mapped ones: from 2 MiB in huge pages, a delay line's from
// 64 KiB) comes from the system already zeroed and is given pages only when touched: zeroing it on
// allocation was most of an instance's start-up, and touching it first on the audio thread would
// put page faults (of a whole huge page, for the longest) into a block. The
// prefaulter asks the system to fill the page tables (MADV_POPULATE_WRITE), which changes no
// sample, so the owner may read and write the buffer from the moment it is allocated, before,
// during or after its prefault. A system without that request leaves the faults to the first
// touch, as before.
//
// One worker for the process (or the plug-in module), started with the first request and ended
// with the program or the module; a buffer is withdrawn before it is unmapped (withdraw waits for
// at most one chunk of it to finish). A region is brought in a quarter of a second after it is
// posted, so that a buffer replaced at once costs nothing.

#include <cstddef>

namespace Ostrum::PagePrefaulter
{

/** Queues the region [start, start + bytes) to be brought in. Any configuration thread. */
void post(void* start, std::size_t bytes);

/** Returns once the region that starts at start is neither queued nor being brought in. */
void withdraw(void* start) noexcept;

/** Returns once every queued region is in (tests and benchmarks). */
void waitUntilIdle();

} // namespace Ostrum::PagePrefaulter
