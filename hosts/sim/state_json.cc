/*
 * Converts the tweak's state dictionary into JSON of a fixed shape. Each mode's section is laid
 * out by the key table and each switcher by a short field list, with null for what is absent.
 * Values of any depth go through one recursive conversion.
 */
#include "hosts/sim/state_json.h"

#include <set>
#include <string>

#include "preferences_file/keys.h"

namespace hosts::sim {
namespace plist = foundation::plist;
namespace {

// A missing entry and one that is not a dictionary both read as empty, so lookups can be chained
// without checks. Otherwise the result refers into the argument, which must outlive it.
const plist::Dictionary& section(const plist::Dictionary& d, std::string_view name) {
  static const plist::Dictionary empty;
  auto it = d.find(name);
  if (it == d.end()) return empty;
  const plist::Dictionary* inner = it->second.get<plist::Dictionary>();
  return inner ? *inner : empty;
}

Json snapshotJson(const plist::Dictionary& snapshot, preferences_file::Mode mode) {
  Json out = Json::object();
  std::set<std::string, std::less<>> listed;
  for (const preferences_file::Key& key : preferences_file::kKeys) {
    if (key.mode != mode) continue;
    const std::string name(key.name);
    auto it = snapshot.find(name);
    // Null marks a key the tweak does not hold, as distinct from one that is false or zero.
    out[name] = it == snapshot.end() ? Json(nullptr) : toJson(it->second);
    listed.insert(name);
  }
  for (const auto& [name, value] : snapshot) {
    // Fields outside this mode's table are kept, after the listed ones, so that nothing in the
    // snapshot is lost.
    if (!listed.count(name)) out[name] = toJson(value);
  }
  return out;
}

Json switcherJson(const plist::Dictionary& switcher) {
  Json out = Json::object();
  for (const char* field : {"ready", "homeIndex", "lockIndex"}) {
    auto it = switcher.find(field);
    out[field] = it == switcher.end() ? Json(nullptr) : toJson(it->second);
  }
  return out;
}

}  // namespace

Json toJson(const plist::Value& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        // Dates and data are structs, so their contents are passed on; the two containers recurse,
        // and plain values convert directly, an integer staying an integer.
        if constexpr (std::is_same_v<T, plist::Date>) {
          return v.seconds;
        } else if constexpr (std::is_same_v<T, plist::Data>) {
          return Json(v.bytes);
        } else if constexpr (std::is_same_v<T, plist::Array>) {
          Json a = Json::array();
          for (const auto& item : v) a.push_back(toJson(item));
          return a;
        } else if constexpr (std::is_same_v<T, plist::Dictionary>) {
          Json o = Json::object();
          for (const auto& [k, item] : v) o[k] = toJson(item);
          return o;
        } else {
          return Json(v);
        }
      },
      value.storage());
}

Json stateJson(const plist::Dictionary& state) {
  const plist::Dictionary& switchers = section(state, "switchers");
  // A braced list whose elements are all pairs starting with a string becomes a JSON object, not
  // an array.
  return Json{{"lumiroll", snapshotJson(section(state, "lumiroll"), preferences_file::Mode::Lumiroll)},
              {"tempovue", snapshotJson(section(state, "tempovue"), preferences_file::Mode::Tempovue)},
              {"switchers",
               {{"lumiroll", switcherJson(section(switchers, "lumiroll"))},
                {"tempovue", switcherJson(section(switchers, "tempovue"))}}}};
}

}  // namespace hosts::sim
