/*
 * Checks the stored array entry by entry, so a single non-text entry rejects the whole array and
 * callers may dereference each entry's string without testing it.
 */
#include "settings/cells/stored_moments.h"

namespace settings {

std::optional<foundation::plist::Array> storedMoments(const foundation::plist::Dictionary* file) {
  if (!file) return foundation::plist::Array{};
  auto it = file->find("moments");
  if (it == file->end()) return foundation::plist::Array{};
  const auto* array = it->second.get<foundation::plist::Array>();
  if (!array) return std::nullopt;
  for (const auto& entry : *array) {
    if (!entry.is<std::string>()) return std::nullopt;
  }
  return *array;
}

}  // namespace settings
