/*
 * Forwards each file call straight to the operating system, leaving results and errno untouched,
 * so short transfers and EINTR reach the caller.
 */
#include "platform/foundation/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace foundation {
namespace {

class PosixFileSystem final : public FileSystem {
 public:
  int open(const std::filesystem::path& path, int flags, mode_t mode) override {
    // The leading :: reaches the system call; mode counts only when flags ask for a file to be
    // created.
    return ::open(path.c_str(), flags, mode);
  }
  ssize_t read(int fd, void* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
  ssize_t write(int fd, const void* buffer, std::size_t size) override { return ::write(fd, buffer, size); }
  int fsync(int fd) override { return ::fsync(fd); }
  int close(int fd) override { return ::close(fd); }
  int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
  int flock(int fd, int operation) override { return ::flock(fd, operation); }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  // Fails with EEXIST when the target exists, where rename would replace it.
  int link(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return ::link(from.c_str(), to.c_str());
  }
  int unlink(const std::filesystem::path& path) override { return ::unlink(path.c_str()); }
};

}  // namespace

FileSystem& FileSystem::real() {
  // Built on the first call, thread-safely, then shared; it holds no state.
  static PosixFileSystem posix;
  return posix;
}

}  // namespace foundation
