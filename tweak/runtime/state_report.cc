/*
 * Turns the tweak's state into a property-list dictionary, and puts switcher positions back from
 * one. The report walks the binding tables for the two snapshots and asks each switcher for its
 * readiness and indices. Placing takes a dictionary shaped like the report's "switchers" part, but
 * reads only the two indices and leaves the snapshots alone.
 */
#include "tweak/runtime/state_report.h"

#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "tweak/runtime/key_bindings.h"

namespace tweak {
namespace plist = foundation::plist;
namespace {

// Each bound field under its key: whole numbers as integers, an absent album name or no pending
// moments leave their key out.
template <typename Snapshot>
plist::Dictionary snapshotState(const Snapshot& snapshot, std::span<const Binding<Snapshot>> bindings) {
  // Only bound fields appear, so the derived cycleWindow is not reported, while
  // lumirollGeneralEnabled shows in both sections from each snapshot's own copy.
  plist::Dictionary out;
  for (const Binding<Snapshot>& b : bindings) {
    std::visit(
        [&](auto member) {
          const auto& field = snapshot.*member;
          using FieldType = std::remove_cvref_t<decltype(field)>;
          std::string key(b.key.name);
          if constexpr (std::is_same_v<FieldType, bool> || std::is_same_v<FieldType, std::string>) {
            out[key] = field;
          } else if constexpr (std::is_same_v<FieldType, std::int32_t>) {
            out[key] = static_cast<std::int64_t>(field);
          } else if constexpr (std::is_same_v<FieldType, std::optional<std::string>>) {
            if (field) out[key] = *field;
          } else {
            // A list that is present but empty gives an empty array, which keeps it distinct from
            // no list.
            if (field) out[key] = plist::Array(field->begin(), field->end());
          }
        },
        b.field);
  }
  return out;
}

plist::Dictionary switcherState(const Switcher& s) {
  return plist::Dictionary{{"ready", s.ready()},
                           {"homeIndex", static_cast<std::int64_t>(s.homeIndex())},
                           {"lockIndex", static_cast<std::int64_t>(s.lockIndex())}};
}

std::optional<std::int32_t> indexIn(const plist::Dictionary& d, std::string_view key) {
  auto it = d.find(key);
  if (it == d.end()) return std::nullopt;
  const std::int64_t* value = it->second.get<std::int64_t>();
  // The range is checked before narrowing: 2147483647 passes, while -1 and 2147483648 give none
  // instead of a wrapped index.
  if (!value || *value < 0 || *value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

void placeSwitcher(Switcher& s, const plist::Dictionary& switchers, std::string_view name) {
  auto it = switchers.find(name);
  const plist::Dictionary* place = it == switchers.end() ? nullptr : it->second.get<plist::Dictionary>();
  // The indices are judged separately: homeIndex 2 with lockIndex -1 calls placeAt with 2 and
  // none. An entry that is missing or not a dictionary makes no call.
  if (place) s.placeAt(indexIn(*place, "homeIndex"), indexIn(*place, "lockIndex"));
}

}  // namespace

void placeSwitchers(Tweak& tweak, const plist::Dictionary& switchers) {
  placeSwitcher(tweak.lumirollSwitcher, switchers, "lumiroll");
  placeSwitcher(tweak.tempovueSwitcher, switchers, "tempovue");
}

plist::Dictionary describeState(const Tweak& tweak) {
  return plist::Dictionary{
      {"lumiroll", snapshotState(tweak.lumiroll, lumirollBindings())},
      {"tempovue", snapshotState(tweak.tempovue, tempovueBindings())},
      {"switchers", plist::Dictionary{{"lumiroll", switcherState(tweak.lumirollSwitcher)},
                                      {"tempovue", switcherState(tweak.tempovueSwitcher)}}},
  };
}

}  // namespace tweak
