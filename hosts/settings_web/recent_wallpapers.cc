/*
 * Keeps the bytes of applied wallpapers in memory. heard() checks an event's path, reads the file
 * and puts bytes and facts at the front of a bounded deque, which list() and image() read by the
 * ids given there.
 */
#include "hosts/settings_web/recent_wallpapers.h"

#include <fstream>
#include <sstream>

namespace hosts::web {

void RecentWallpapers::heard(const Json& event) {
  if (!event.is_object() || event.value("event", "") != "wallpaper" || !event.contains("path") || !event["path"].is_string())
    return;
  const std::filesystem::path relative = event["path"].get<std::string>();
  // The host names the file under its root; nothing else is read.
  if (relative.is_absolute()) return;
  for (const auto& part : relative) {
    if (part == "..") return;
  }
  const std::filesystem::path file = root_ / relative;
  std::error_code ec;
  // Looks at the entry itself, not at a link's target, so a link in the file's place is passed
  // over.
  const auto status = std::filesystem::symlink_status(file, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size == 0 || size > kLargestFile) return;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) return;
  Json facts = Json::object();
  facts["id"] = next_;
  for (const char* key : {"screen", "album", "asset", "blurred", "radius", "t"}) {
    if (event.contains(key)) facts[key] = event[key];
  }
  // The id advances only here, so a skipped event uses none and facts["id"] matches Applied's id.
  kept_.push_front(Applied{next_++, std::move(facts), std::make_shared<const std::string>(bytes.str())});
  // An image already handed out outlives this, as its bytes are shared.
  if (kept_.size() > kKept) kept_.pop_back();
}

Json RecentWallpapers::list() const {
  Json out = Json::array();
  for (const auto& a : kept_) out.push_back(a.facts);
  return out;
}

std::shared_ptr<const std::string> RecentWallpapers::image(std::uint64_t id) const {
  for (const auto& a : kept_) {
    if (a.id == id) return a.bytes;
  }
  return nullptr;
}

}  // namespace hosts::web
