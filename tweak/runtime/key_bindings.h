// The binding table: which snapshot field each preference key fills, in the order the reloads visit
// them. The reloads, the snapshots' built-in values and the `state` report all read it, so a new key
// is one row in the key table and one row here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "preferences_file/keys.h"
#include "tweak/runtime/snapshots.h"

namespace tweak {

// A snapshot field, by its type: a truth, a whole number, a text, a text or none (an album name), a
// list of texts or none (the pending moments).
template <typename Snapshot>
using Field = std::variant<bool Snapshot::*, std::int32_t Snapshot::*, std::string Snapshot::*,
                           std::optional<std::string> Snapshot::*, std::optional<std::vector<std::string>> Snapshot::*>;

// What a reload does beyond storing the value it read.
enum class OnRead {
  Store,
  // The album-name rule on the mode's switcher, then the name is stored.
  AlbumName,
  // A changed value restarts the interval timer. An interval text that is no interval falls back to
  // the key's built-in value without a restart.
  RestartTimer,
};

template <typename Snapshot>
struct Binding {
  const preferences_file::Key& key;
  Field<Snapshot> field;
  OnRead onRead = OnRead::Store;
};

std::span<const Binding<LumirollSnapshot>> lumirollBindings();
// With `lumirollGeneralEnabled` first: the master switch governs Tempovue mode too.
std::span<const Binding<TempovueSnapshot>> tempovueBindings();

}  // namespace tweak
