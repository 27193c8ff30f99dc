// One home-screen host per device root, with or without a session bus: the host holds an flock on a
// file in the root for as long as it runs. (On the bus the control name says so too, and names the
// holder; the lock also covers a host that runs without one.)
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/foundation/file_descriptor.h"

namespace hosts::springboard_host {

// Where the lock lies in the device root.
inline constexpr const char* kRootLockPath = "/var/run/lumiroll/home-screen.lock";

class RootLock {
 public:
  enum class Outcome { Taken, Held, Failed };
  // Takes the root's lock. Held: another host holds it; Failed: it cannot be made (`why` says why).
  static std::unique_ptr<RootLock> take(const std::filesystem::path& root, Outcome* outcome, std::string* why);
  RootLock(const RootLock&) = delete;
  RootLock& operator=(const RootLock&) = delete;

 private:
  explicit RootLock(foundation::FileDescriptor fd) : fd_(std::move(fd)) {}
  foundation::FileDescriptor fd_;  // closing it gives the lock back
};

}  // namespace hosts::springboard_host
