#include "hosts/springboard/root_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/foundation/device_root.h"

namespace hosts::springboard_host {

std::unique_ptr<RootLock> RootLock::take(const std::filesystem::path& root, Outcome* outcome, std::string* why) {
  const std::filesystem::path file = foundation::DeviceRoot(root).resolve(kRootLockPath);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (fd >= 0) close(fd);
    *outcome = error == EWOULDBLOCK ? Outcome::Held : Outcome::Failed;
    *why = "cannot lock " + file.string() + ": " + std::strerror(error);
    return nullptr;
  }
  *outcome = Outcome::Taken;
  return std::unique_ptr<RootLock>(new RootLock(fd));
}

RootLock::~RootLock() { close(fd_); }

}  // namespace hosts::springboard_host
