// For tests: a tmpfs mounted over a folder for the test's length (a noexec one, a tiny full one), or
// the reason it cannot be, for the test to skip with: only root mounts.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace test_support {

class TmpfsMount {
 public:
  // `size` as mount takes it ("64k"); `flags` such as MS_NOEXEC.
  TmpfsMount(const std::filesystem::path& at, const std::string& size, unsigned long flags) : at_(at) {
    if (geteuid() != 0) {
      why_ = "mounting a tmpfs needs root, and this test runs as uid " + std::to_string(geteuid());
    } else if (::mount("tmpfs", at.c_str(), "tmpfs", flags, ("size=" + size + ",mode=0700").c_str()) != 0) {
      why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
  }
  ~TmpfsMount() {
    if (why_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  // Empty when mounted.
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path at_;
  std::string why_;
};

}  // namespace test_support
