#include "platform/imaging/large_buffers.h"

#include <malloc.h>

namespace imaging::detail {

void keepLargeBuffers() {
#ifdef __GLIBC__
  static const bool kept = [] {
    // Blocks up to the free bytes kept come from the heap; the heap's free top is kept up to as much.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kKeptFreeBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeBytes));
    return true;
  }();
  (void)kept;
#endif
}

}  // namespace imaging::detail
