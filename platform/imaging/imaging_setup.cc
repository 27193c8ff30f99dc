/*
 * Keeps one process-wide setup under a mutex, replaced whole by the setter and read back by value.
 */
#include "platform/imaging/imaging_setup.h"

#include <errno.h>  // program_invocation_short_name

#include <mutex>

namespace imaging {
namespace {

std::mutex guard;
// Call only with guard held: the reference returned is to the shared setup itself.
ImagingSetup& current() {
  static ImagingSetup setup;
  return setup;
}

}  // namespace

void setUpImaging(const ImagingSetup& setup) {
  std::lock_guard lock(guard);
  current() = setup;
}

namespace detail {

std::string programName() {
  std::lock_guard lock(guard);
  if (!current().programName.empty()) return current().programName;
  return program_invocation_short_name;
}

int configuredThreads() {
  std::lock_guard lock(guard);
  // Returned unresolved: 0, also the value before any setup, names no usable count.
  return current().threads;
}

}  // namespace detail
}  // namespace imaging
