// A forwarding file system for tests, as leveldb's fault-injection Env: every call goes to the real
// one and is recorded, except the one call chosen to fail, which fails with the chosen errno without
// doing its work (a close still closes, so nothing leaks). A failing write may first write half.
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/file_system.h"

namespace foundation::testing {

class FaultyFileSystem final : public FileSystem {
 public:
  enum class Kind { Open, Read, Write, Fsync, Close, Fstat, Flock, Rename, Link, Unlink };
  struct Call {
    Kind kind;
    std::string path;  // for calls on a path
  };

  // Fails the call with this index (counting every call from 0) with `error`; a write first writes
  // half of what it was given when `shortFirst`.
  void failCall(std::size_t index, int error, bool shortFirst = false) {
    failAt_ = index;
    error_ = error;
    shortFirst_ = shortFirst;
  }
  const std::vector<Call>& calls() const { return calls_; }

  int open(const std::filesystem::path& path, int flags, mode_t mode) override {
    if (failing(Kind::Open, path)) return -1;
    return real().open(path, flags, mode);
  }
  ssize_t read(int fd, void* buffer, std::size_t size) override {
    if (failing(Kind::Read)) return -1;
    return real().read(fd, buffer, size);
  }
  ssize_t write(int fd, const void* buffer, std::size_t size) override {
    const bool shortFirst = shortFirst_ && calls_.size() == failAt_;
    if (failing(Kind::Write)) {
      if (shortFirst && size > 1) {
        failAt_ = calls_.size();  // the next write fails outright
        shortFirst_ = false;
        const int error = error_;
        const ssize_t n = real().write(fd, buffer, size / 2);
        errno = error;
        return n;
      }
      return -1;
    }
    return real().write(fd, buffer, size);
  }
  int fsync(int fd) override { return failing(Kind::Fsync) ? -1 : real().fsync(fd); }
  int close(int fd) override {
    if (failing(Kind::Close)) {
      const int error = errno;
      real().close(fd);
      errno = error;
      return -1;
    }
    return real().close(fd);
  }
  int fstat(int fd, struct stat* status) override { return failing(Kind::Fstat) ? -1 : real().fstat(fd, status); }
  int flock(int fd, int operation) override { return failing(Kind::Flock) ? -1 : real().flock(fd, operation); }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return failing(Kind::Rename, to) ? -1 : real().rename(from, to);
  }
  int link(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return failing(Kind::Link, to) ? -1 : real().link(from, to);
  }
  int unlink(const std::filesystem::path& path) override { return failing(Kind::Unlink, path) ? -1 : real().unlink(path); }

 private:
  static FileSystem& real() { return FileSystem::real(); }

  // Records the call; true (with errno set) when it is the one to fail.
  bool failing(Kind kind, const std::filesystem::path& path = {}) {
    const bool fail = calls_.size() == failAt_;
    calls_.push_back({kind, path.string()});
    if (fail) errno = error_;
    return fail;
  }

  std::vector<Call> calls_;
  std::size_t failAt_ = static_cast<std::size_t>(-1);
  int error_ = EIO;
  bool shortFirst_ = false;
};

}  // namespace foundation::testing
