// An owned file descriptor: closed when the object ends, through the file system that opened it
// (so a test's faulty file system sees the close too), or ::close for one opened directly.
//
// Any thread; one object is used by one thread at a time.
#pragma once

#include <unistd.h>

#include <utility>

#include "platform/foundation/file_system.h"

namespace foundation {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes `fd` (negative: none, as a failed open gives).
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileSystem& files, int fd) : fd_(fd), files_(&files) {}
  FileDescriptor(FileDescriptor&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), files_(std::exchange(other.files_, nullptr)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
      files_ = std::exchange(other.files_, nullptr);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and tells whether the close succeeded (a delayed write error shows up here); an empty
  // descriptor closes successfully.
  bool close() {
    if (fd_ < 0) return true;
    const int fd = std::exchange(fd_, -1);
    return (files_ ? files_->close(fd) : ::close(fd)) == 0;
  }
  // Hands the descriptor over, no longer owned.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
  FileSystem* files_ = nullptr;  // none: ::close
};

}  // namespace foundation
