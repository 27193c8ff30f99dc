/*
 * Writes a whole buffer despite short or interrupted writes.
 */
#include "platform/foundation/file_descriptor.h"

#include <cerrno>

namespace foundation {

bool writeAll(int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // Zero is no error to write, so errno is set here; retrying could loop forever.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace foundation
