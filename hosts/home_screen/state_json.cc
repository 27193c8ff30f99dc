/*
 * Converts the tweak's state dictionary to JSON of a fixed shape, so readers find both modes and
 * both switchers even when the report lacks them. stateJson picks out each section, snapshotJson
 * fills a mode's section from the key table, and switcherJson does the same from a fixed list of
 * fields.
 */
#include "hosts/home_screen/state_json.h"

#include <set>
#include <string>

#include "hosts/device_plumbing/plist_json.h"
#include "preferences_file/keys.h"

namespace hosts::home_screen {
namespace plist = foundation::plist;
namespace {

// A missing name, or a value that is no dictionary, gives a shared empty dictionary, so lookups
// can be chained. Otherwise the reference points into `d`, which must outlive it.
const plist::Dictionary& section(const plist::Dictionary& d, std::string_view name) {
  static const plist::Dictionary empty;
  auto it = d.find(name);
  if (it == d.end()) return empty;
  const plist::Dictionary* inner = it->second.get<plist::Dictionary>();
  return inner ? *inner : empty;
}

// The field as JSON, or null where the dictionary holds none.
Json fieldJson(const plist::Dictionary& d, std::string_view name) {
  auto it = d.find(name);
  return it == d.end() ? Json(nullptr) : plistJson(it->second, PlistJsonStyle::Plain);
}

Json snapshotJson(const plist::Dictionary& snapshot, preferences_file::Mode mode) {
  Json out = Json::object();
  std::set<std::string, std::less<>> listed;
  for (const preferences_file::Key& key : preferences_file::kKeys) {
    if (key.mode != mode) continue;
    const std::string name(key.name);
    out[name] = fieldJson(snapshot, name);
    listed.insert(name);
  }
  // Adds the fields the key table does not list for this mode; `listed` keeps the ones above from
  // being converted twice.
  for (const auto& [name, value] : snapshot) {
    if (!listed.count(name)) out[name] = plistJson(value, PlistJsonStyle::Plain);
  }
  return out;
}

// Unlike a snapshot, a switcher passes on no further fields: a new one must be named here to
// appear.
Json switcherJson(const plist::Dictionary& switcher) {
  Json out = Json::object();
  for (const char* field : {"ready", "homeIndex", "lockIndex"}) out[field] = fieldJson(switcher, field);
  return out;
}

}  // namespace

Json stateJson(const plist::Dictionary& state) {
  const plist::Dictionary& switchers = section(state, "switchers");
  return Json{{"lumiroll", snapshotJson(section(state, "lumiroll"), preferences_file::Mode::Lumiroll)},
              {"tempovue", snapshotJson(section(state, "tempovue"), preferences_file::Mode::Tempovue)},
              {"switchers",
               {{"lumiroll", switcherJson(section(switchers, "lumiroll"))},
                {"tempovue", switcherJson(section(switchers, "tempovue"))}}}};
}

}  // namespace hosts::home_screen
