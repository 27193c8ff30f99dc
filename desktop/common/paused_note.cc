#include "desktop/common/paused_note.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "desktop/common/xdg_places.h"
#include "platform/foundation/replace_file.h"

namespace desktop {
namespace fs = std::filesystem;

std::optional<PausedNote> readPausedNote(const fs::path& root) {
  std::ifstream in(pausedNoteFile(root), std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("desktop") || !json["desktop"].is_string()) return std::nullopt;
  return PausedNote{json["desktop"].get<std::string>(), json.value("why", std::string())};
}

bool writePausedNote(const fs::path& root, const PausedNote& note) {
  const nlohmann::json json{{"desktop", note.desktop}, {"why", note.why}};
  return !foundation::replaceFile(pausedNoteFile(root), json.dump(2) + "\n");
}

bool removePausedNote(const fs::path& root) {
  std::error_code ec;
  fs::remove(pausedNoteFile(root), ec);
  return !ec;
}

}  // namespace desktop
