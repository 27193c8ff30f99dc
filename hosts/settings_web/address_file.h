// Where a running Settings web host can be found: once it listens, `lumiroll settings` writes the
// address it prints to a file of its device root under $XDG_RUNTIME_DIR/lumiroll/, so that the menu
// entry (`lumiroll desktop settings`) opens the app already serving the device instead of a second one.
//
// The file holds the address alone, exactly as printed (it may carry the app's login token, so it is
// private: mode 0600 in a 0700 folder of this user, and its contents are never logged). Its writer holds
// an flock on it for as long as it runs, taken before the file is renamed into place: a file whose lock
// can be had was left by a host that is gone, and is ignored.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/file_descriptor.h"

namespace hosts::web {

// $XDG_RUNTIME_DIR/lumiroll; none when XDG_RUNTIME_DIR is unset or empty.
std::optional<std::filesystem::path> addressFolder();
// The file of a device root in `folder`: one per canonical root ("settings-<digest>.address").
std::filesystem::path addressFileOf(const std::filesystem::path& folder, const std::filesystem::path& root);

// The address file of a running host: written atomically when made, removed when it goes (when the
// file is still its own).
class PublishedAddress {
 public:
  // Writes `address` for `root` into `folder` (made 0700 when missing; refused when it is not a folder
  // of this user's alone). None, with the reason in `why`, when it cannot be written.
  static std::unique_ptr<PublishedAddress> publish(const std::filesystem::path& folder,
                                                   const std::filesystem::path& root, const std::string& address,
                                                   std::string* why);
  ~PublishedAddress();
  PublishedAddress(const PublishedAddress&) = delete;
  PublishedAddress& operator=(const PublishedAddress&) = delete;

  const std::filesystem::path& file() const { return file_; }

 private:
  PublishedAddress(std::filesystem::path file, foundation::FileDescriptor fd)
      : file_(std::move(file)), fd_(std::move(fd)) {}
  std::filesystem::path file_;
  foundation::FileDescriptor fd_;  // holds the lock
};

// The address a running host published for `root` in `folder`; none when there is no file, its
// writer is gone, or it is not a private file of this user's.
std::optional<std::string> publishedAddress(const std::filesystem::path& folder, const std::filesystem::path& root);

}  // namespace hosts::web
