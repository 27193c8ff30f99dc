/*
 * Keeps the paused note as a small JSON object under the device root, through the shared JSON file
 * helpers.
 */
#include "desktop/common/paused_note.h"

#include <nlohmann/json.hpp>

#include "desktop/common/json_file.h"
#include "desktop/common/xdg_places.h"

namespace desktop {
namespace fs = std::filesystem;

std::optional<PausedNote> readPausedNote(const fs::path& root) {
  const std::optional<nlohmann::json> json = readJsonFile(pausedNoteFile(root));
  // Without a text `desktop` there is no note; a missing `why` merely reads as empty.
  if (!json || !json->is_object() || !json->contains("desktop") || !(*json)["desktop"].is_string()) return std::nullopt;
  return PausedNote{(*json)["desktop"].get<std::string>(), json->value("why", std::string())};
}

bool writePausedNote(const fs::path& root, const PausedNote& note) {
  const nlohmann::json json{{"desktop", note.desktop}, {"why", note.why}};
  return !keepJsonFile(pausedNoteFile(root), json);
}

bool removePausedNote(const fs::path& root) {
  std::error_code ec;
  // Removing a file that does not exist sets no error, so it counts as success.
  fs::remove(pausedNoteFile(root), ec);
  return !ec;
}

}  // namespace desktop
