// Internal to the imaging area: how the process's allocator treats the buffers of whole images.
#pragma once

namespace imaging::detail {

// From the first call on, blocks of a screen-sized image or more are kept by the allocator once
// freed, and given to the next image, rather than returned to the system and mapped afresh: a fresh
// 8 MB buffer costs a page fault (and the kernel's zeroing) every 4 KiB, a quarter of a one-thread
// blur. glibc maps every block from 128 KiB on anew; its threshold follows the largest block freed,
// but a block of that very size is mapped again. Up to kKeptFreeBytes stay with the process.
void keepLargeBuffers();

inline constexpr long kKeptFreeBytes = 64L << 20;

}  // namespace imaging::detail
