/*
 * Keeps a folder of wallpaper copies named by screen and content. Publishing hashes the bytes,
 * reuses or writes the copy of that name, then prunes the oldest copies of the same screen. The
 * file's modification time is the only record of age, so reuse has to renew it.
 */
#include "desktop/common/applied_files.h"

#include "platform/foundation/replace_file.h"

#include <glib.h>

#include <algorithm>
#include <vector>

namespace desktop {
namespace fs = std::filesystem;
namespace {

// Pruning picks its files by this prefix alone, so neither prefix may begin with the other, or one
// screen would delete the other's copies.
std::string screenPrefix(Screen screen) { return screen == Screen::Home ? "home-" : "lock-"; }

// The first 16 hex digits of the SHA-256 of the bytes: enough that two wallpapers never meet.
std::string contentHash(const std::string& bytes) {
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                              bytes.size());
  std::string hex(digest, 16);
  g_free(digest);
  return hex;
}

}  // namespace

std::optional<fs::path> AppliedFiles::publish(Screen screen, const std::string& bytes, const std::string& extension,
                                              std::string* error, int keep) {
  auto fail = [&](const std::string& why) -> std::optional<fs::path> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (bytes.empty()) return fail("the wallpaper copy is empty");
  const std::string prefix = screenPrefix(screen);
  const fs::path copy = folder_ / (prefix + contentHash(bytes) + extension);
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return fail("cannot create " + folder_.string() + ": " + ec.message());
  if (fs::exists(copy, ec)) {
    // The new time moves a reused copy to the front of the pruning order; with its old time, the
    // picture just chosen could be the one removed.
    fs::last_write_time(copy, fs::file_time_type::clock::now(), ec);
  } else {
    // A complete file or none under the new name.
    if (auto failure = foundation::replaceFile(copy, bytes)) return fail(failure->message());
  }
  prune(prefix, std::max(keep, kKeptPerScreen));
  return copy;
}

void AppliedFiles::prune(const std::string& prefix, int keep) {
  struct Entry {
    fs::path path;
    fs::file_time_type written;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0 || !entry.is_regular_file(ec)) continue;
    entries.push_back({entry.path(), entry.last_write_time(ec)});
  }
  if (entries.size() <= static_cast<std::size_t>(keep)) return;
  // Newest first, so what lies from index `keep` on is surplus: of 6 copies with keep 4, indexes 4
  // and 5 go.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.written > b.written; });
  for (std::size_t i = static_cast<std::size_t>(keep); i < entries.size(); ++i) fs::remove(entries[i].path, ec);
}

}  // namespace desktop
