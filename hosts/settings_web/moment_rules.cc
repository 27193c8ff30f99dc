/*
 * Finds the time shown by the page's moment picker and looks for the same text in the stored list
 * of moments. A match gives the refusal message. Whatever is absent or of another type on the way,
 * be it picker, file or list, gives none.
 */
#include "hosts/settings_web/moment_rules.h"

#include "platform/foundation/plist.h"

namespace hosts::web {
namespace {

// The time a picker view shows, searched through a custom cell's views.
std::optional<std::string> pickerTime(const Json& view) {
  if (!view.is_object()) return std::nullopt;
  if (view.value("kind", "") == "datePicker" && view.contains("time") && view["time"].is_string())
    return view["time"].get<std::string>();
  if (view.contains("subviews") && view["subviews"].is_array()) {
    for (const Json& child : view["subviews"]) {
      if (auto time = pickerTime(child)) return time;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> repeatedMoment(const Json& page, const std::filesystem::path& preferencesFile) {
  std::optional<std::string> time;
  for (const Json& row : page.value("rows", Json::array())) {
    // Pages without this row leave time empty, and the file is then not read.
    if (row.value("id", Json()) == "momentDatePicker" && row.contains("view")) time = pickerTime(row["view"]);
  }
  if (!time) return std::nullopt;
  const auto file = foundation::plist::readDictionaryFile(preferencesFile);
  if (!file) return std::nullopt;
  const auto moments = file->find("moments");
  if (moments == file->end()) return std::nullopt;
  const auto* list = moments->second.get<foundation::plist::Array>();
  if (!list) return std::nullopt;
  for (const auto& entry : *list) {
    // Compared as exact text, so 10:00 matches a stored 10:00 alone; entries that are not text are
    // passed over.
    if (const auto* text = entry.get<std::string>(); text && *text == *time)
      return *time + " is a moment already: each time is listed once";
  }
  return std::nullopt;
}

}  // namespace hosts::web
