#include "tweak/runtime/reloads.h"

#include <span>
#include <string_view>
#include <type_traits>

#include "tweak/runtime/key_bindings.h"
#include "tweak/triggers/interval_timer.h"
#include "tweak/triggers/lock_trigger.h"

namespace tweak {
namespace plist = foundation::plist;
namespace {

// A working copy of an array, keeping its text entries in order (equal ones too). An entry of another
// type could never equal a time text, so it is left out. None when the value is not an array.
std::optional<std::vector<std::string>> textsOf(const plist::Value& value) {
  const plist::Array* array = value.get<plist::Array>();
  if (!array) return std::nullopt;
  std::vector<std::string> texts;
  for (const plist::Value& entry : *array) {
    if (const std::string* s = entry.get<std::string>()) texts.push_back(*s);
  }
  return texts;
}

template <typename V>
void store(Tweak& tweak, V& field, V value, OnRead onRead) {
  if (onRead == OnRead::RestartTimer && field != value) {
    field = std::move(value);
    timerRestart(tweak);
    return;
  }
  field = std::move(value);
}

// One present key into its field. A value that cannot be read as the field's type leaves the field as
// it was, so a hand-edited value of another type never stops the tweak and never touches another field.
template <typename Snapshot>
void readInto(Tweak& tweak, Snapshot& snapshot, Switcher& switcher, const Binding<Snapshot>& b,
              const plist::Value& value) {
  std::visit(
      [&](auto member) {
        auto& field = snapshot.*member;
        using FieldType = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<FieldType, bool>) {
          if (auto truth = value.asBool()) store(tweak, field, *truth, b.onRead);
        } else if constexpr (std::is_same_v<FieldType, std::int32_t>) {
          if (b.key.kind == preferences_file::Kind::IntervalText) {
            std::optional<std::int32_t> interval = intervalOf(value);
            // No interval: the built-in value from the next arming on; the armed timer keeps its fire date.
            if (!interval) field = std::get<std::int32_t>(b.key.builtIn);
            else store(tweak, field, *interval, b.onRead);
          } else if (auto number = value.asInt32()) {
            store(tweak, field, *number, b.onRead);
          }
        } else if constexpr (std::is_same_v<FieldType, std::string>) {
          if (const std::string* text = value.get<std::string>()) store(tweak, field, *text, b.onRead);
        } else if constexpr (std::is_same_v<FieldType, std::optional<std::string>>) {
          const std::string* text = value.get<std::string>();
          if (!text) return;
          if (b.onRead == OnRead::AlbumName) applyAlbumName(*text, field, switcher);
          else store(tweak, field, FieldType(*text), b.onRead);
        } else {
          if (auto texts = textsOf(value)) store(tweak, field, FieldType(std::move(*texts)), b.onRead);
        }
      },
      b.field);
}

// The bindings in their order; with `only`, that key alone.
template <typename Snapshot>
void reload(Tweak& tweak, Snapshot& snapshot, Switcher& switcher, std::span<const Binding<Snapshot>> bindings,
            std::optional<std::string_view> only = std::nullopt) {
  std::optional<plist::Dictionary> file = readPreferences(tweak);
  if (!file) return;
  for (const Binding<Snapshot>& b : bindings) {
    if (only && b.key.name != *only) continue;
    auto it = file->find(b.key.name);
    if (it != file->end()) readInto(tweak, snapshot, switcher, b, it->second);
  }
}

}  // namespace

std::optional<plist::Dictionary> readPreferences(const Tweak& tweak) {
  return plist::readDictionaryFile(tweak.preferencesFile(), &tweak.env.log);
}

void applyAlbumName(const std::string& name, std::optional<std::string>& held, Switcher& switcher) {
  if (switcher.ready() && (!held || *held != name)) switcher.resetIndices();
  held = name;
}

void lumirollReload(Tweak& tweak) {
  reload(tweak, tweak.lumiroll, tweak.lumirollSwitcher, lumirollBindings());
  tweak.lumiroll.cycleWindow = cycleWindowOf(tweak.lumiroll.cycleStart, tweak.lumiroll.cycleEnd);
}

void tempovueReload(Tweak& tweak) { reload(tweak, tweak.tempovue, tweak.tempovueSwitcher, tempovueBindings()); }

void tempovueReloadKey(Tweak& tweak, std::string_view key) {
  reload(tweak, tweak.tempovue, tweak.tempovueSwitcher, tempovueBindings(), key);
}

}  // namespace tweak
