/*
 * Takes the per-root lock with a non-blocking flock on a file inside the device root. The lock
 * lives as long as the returned object, whose descriptor holds it, so a host that dies gives it
 * back without any cleanup of the file.
 */
#include "hosts/springboard/root_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/foundation/device_root.h"

namespace hosts::springboard_host {

std::unique_ptr<RootLock> RootLock::take(const std::filesystem::path& root, Outcome* outcome, std::string* why) {
  const std::filesystem::path file = foundation::DeviceRoot(root).resolve(kRootLockPath);
  std::error_code ec;
  // A failure here is not reported by itself; the open below then fails and supplies the reason.
  std::filesystem::create_directories(file.parent_path(), ec);
  foundation::FileDescriptor fd(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd.valid() || flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, because building the message may change errno.
    const int error = errno;
    *outcome = error == EWOULDBLOCK ? Outcome::Held : Outcome::Failed;
    *why = "cannot lock " + file.string() + ": " + std::strerror(error);
    return nullptr;
  }
  *outcome = Outcome::Taken;
  return std::unique_ptr<RootLock>(new RootLock(std::move(fd)));
}

}  // namespace hosts::springboard_host
