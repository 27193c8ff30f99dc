// The tweak's two in-memory copies of the preferences file, one per mode. A snapshot starts at the
// built-in values of the key table, through the binding table (key_bindings.h), and changes only
// through the reloads (and the few writers named on each field).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tweak {

// What a switcher reads of its mode: shared by both snapshots. Zero until a snapshot gives its
// built-in values.
struct ModeSettings {
  std::int32_t wallpaperMode{};
  bool blurEnabled{};
  std::int32_t blurStrength{};
  std::int32_t blurMode{};
  bool perspectiveZoom{};
  bool shuffle{};
  std::optional<std::string> lockAlbum;
  std::optional<std::string> homeAlbum;
};

// The cycle window as minutes since midnight, each text that does not parse at its built-in time.
struct CycleWindow {
  int start = 0;
  int end = 0;
};

struct LumirollSnapshot : ModeSettings {
  LumirollSnapshot();  // the built-in values

  bool masterSwitch{};  // lumirollGeneralEnabled
  bool enabled{};       // lumirollEnabled; also flipped by the Activator toggle
  bool cycleEnabled{};  // cycleEnabledLumiroll
  std::string cycleStart;
  std::string cycleEnd;
  // cycleStart and cycleEnd parsed, once per reload rather than at every lock.
  CycleWindow cycleWindow;
};

struct TempovueSnapshot : ModeSettings {
  TempovueSnapshot();  // the built-in values

  // lumirollGeneralEnabled as the Tempovue reload read it: the master switch governs Tempovue mode too.
  bool masterSwitch{};
  bool enabled{};               // tempovueEnabled
  std::int32_t interval{};      // tempovueTime, seconds
  bool momentsEnabled{};        // tempovueMomentsEnabled
  // The working copy of `moments` that the moments check consumes; none until a reload finds the key.
  std::optional<std::vector<std::string>> pendingMoments;
};

}  // namespace tweak
