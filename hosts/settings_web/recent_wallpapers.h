// The last wallpapers the home-screen host applied, as applied (fitted, blurred): each `wallpaper`
// event's file is copied when the event arrives, since the next switch of that screen replaces it.
// Kept for the web host's life, so the device view shows them again after a reload.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "hosts/device_plumbing/event_stream.h"

namespace hosts::web {

class RecentWallpapers {
 public:
  static constexpr std::size_t kKept = 12;
  static constexpr std::uintmax_t kLargestFile = 4 * 1024 * 1024;  // a screen-sized JPEG is far smaller

  explicit RecentWallpapers(std::filesystem::path root) : root_(std::move(root)) {}

  // Takes one event of the home-screen host; all but `wallpaper` events, and files that cannot be
  // read as plain files under the root, are passed over.
  void heard(const Json& event);
  // Newest first: {"id", "screen", "album", "asset", "blurred", "radius"}.
  Json list() const;
  // The JPEG bytes of the wallpaper with that id, or none; shared, so an answer needs no copy.
  std::shared_ptr<const std::string> image(std::uint64_t id) const;

 private:
  struct Applied {
    std::uint64_t id;
    Json facts;
    std::shared_ptr<const std::string> bytes;
  };
  std::filesystem::path root_;
  std::deque<Applied> kept_;  // newest first
  std::uint64_t next_ = 1;
};

}  // namespace hosts::web
