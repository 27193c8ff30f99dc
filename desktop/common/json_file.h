// The desktop's own state files in the device folder (the monitors' last photos, the screens'
// places, the shuffle decks, the pause): JSON documents read whole and replaced atomically.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/foundation/replace_file.h"

namespace desktop {

// The document the file holds: none when there is no file to read (none kept yet); a discarded value
// when its text is no JSON. What the document must hold is the caller's to check. `Json` is
// nlohmann::json, or ordered_json where the members keep their order.
template <class Json = nlohmann::json>
std::optional<Json> readJsonFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Json::parse(text, nullptr, false);
}

// Replaces the file with the document, indented and ending in a newline (replaceFile's failure, if any).
template <class Json>
[[nodiscard]] std::optional<foundation::ReplaceFailure> keepJsonFile(const std::filesystem::path& file,
                                                                  const Json& json) {
  return foundation::replaceFile(file, json.dump(2) + "\n");
}

}  // namespace desktop
