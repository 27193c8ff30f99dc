// An owned file descriptor, and writing a whole buffer through one.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <span>

namespace foundation {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and tells whether the close succeeded (a delayed write error shows up here).
  bool close() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
};

// Writes every byte, going on after short writes and interruptions. On failure errno tells why (EIO
// when the system wrote nothing without saying why).
bool writeAll(int fd, std::span<const std::byte> bytes);

}  // namespace foundation
