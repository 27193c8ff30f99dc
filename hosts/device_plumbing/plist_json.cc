/*
 * Turns a property-list value into JSON by visiting its variant and recursing through arrays and
 * dictionaries. The style is handed down unchanged, so a date deep inside a container is printed
 * like one at the top.
 */
#include "hosts/device_plumbing/plist_json.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace hosts {
namespace plist = foundation::plist;

Json plistJson(const plist::Value& value, PlistJsonStyle style) {
  return std::visit(
      [style](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, plist::Array>) {
          Json out = Json::array();
          for (const auto& item : v) out.push_back(plistJson(item, style));
          return out;
        } else if constexpr (std::is_same_v<T, plist::Dictionary>) {
          Json out = Json::object();
          for (const auto& [k, item] : v) out[k] = plistJson(item, style);
          return out;
        } else if constexpr (std::is_same_v<T, plist::Date>) {
          if (style == PlistJsonStyle::Plain) return v.seconds;
          // A list holding one pair that starts with a string becomes a JSON object, not an array.
          return Json{{"date", v.seconds}};
        } else if constexpr (std::is_same_v<T, plist::Data>) {
          if (style == PlistJsonStyle::Plain) return Json(v.bytes);
          std::string hex;
          char buf[3];
          for (auto b : v.bytes) {
            // Two digits and the terminator fill `buf`; the zero padding keeps byte pairs aligned,
            // so 0x0a 0xff gives "0aff".
            std::snprintf(buf, sizeof buf, "%02x", b);
            hex += buf;
          }
          return Json{{"data", hex}};
        } else if constexpr (std::is_same_v<T, plist::WideInteger>) {
          // Beyond 64 bits JSON readers lose precision anyway; unsigned 64-bit values stay exact.
          if (v.value >= 0 && v.value <= static_cast<plist::Int128>(UINT64_MAX)) {
            return Json(static_cast<std::uint64_t>(v.value));
          }
          return Json(static_cast<double>(v.value));
        } else {
          // Text is not checked for valid UTF-8 here; EventStream::emit replaces bad bytes when it
          // prints.
          return Json(v);
        }
      },
      value.storage());
}

}  // namespace hosts
