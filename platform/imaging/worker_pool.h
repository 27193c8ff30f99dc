// A small pool of worker threads for splitting one image operation into independent pieces.
#pragma once

#include <functional>

namespace imaging {

// The threads an image operation uses unless told otherwise: the machine's cores, at most 8 (the
// pieces are memory-bound beyond that), or the count the program set up (setUpImaging) when positive.
int defaultImageThreads();

// Runs body(i) for every i in [0, count) on at most `threads` threads (at most one per core, or the
// default when that is more), the caller being one of them, and returns when all are done. A worker
// starts when a job first needs it and ends after some idle seconds, so an idle process keeps none.
// While another caller is using the pool, this one runs its pieces by itself rather than wait.
void parallelFor(int count, int threads, const std::function<void(int)>& body);

}  // namespace imaging
