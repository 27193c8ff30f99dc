// The tweak's two in-memory copies of the preferences file, one per mode. Fields start at the built-in
// values and change only through the reloads (and the few writers named on each field).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tweak {

// What a switcher reads of its mode: shared by both snapshots.
struct ModeSettings {
  std::int32_t wallpaperMode = 0;
  bool blurEnabled = false;
  std::int32_t blurStrength = 5;
  std::int32_t blurMode = 0;
  bool perspectiveZoom = true;
  bool shuffle = false;
  std::optional<std::string> lockAlbum;
  std::optional<std::string> homeAlbum;
};

struct LumirollSnapshot : ModeSettings {
  bool masterSwitch = true;   // lumirollGeneralEnabled
  bool enabled = true;        // lumirollEnabled; also flipped by the Activator toggle
  bool cycleEnabled = false;  // cycleEnabledLumiroll
  std::string cycleStart = "10:00";
  std::string cycleEnd = "20:00";
};

struct TempovueSnapshot : ModeSettings {
  // lumirollGeneralEnabled as the Tempovue reload read it: the master switch governs Tempovue mode too.
  bool masterSwitch = true;
  bool enabled = false;         // tempovueEnabled
  std::int32_t interval = 60;   // tempovueTime, seconds
  bool momentsEnabled = false;  // tempovueMomentsEnabled
  // The working copy of `moments` that the moments check consumes; none until a reload finds the key.
  std::optional<std::vector<std::string>> pendingMoments;
};

}  // namespace tweak
