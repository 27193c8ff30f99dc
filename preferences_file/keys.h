// The preferences file: the one contract the two deliverables share. Both compile this header; neither
// links the other.
#pragma once

#include <string_view>

namespace preferences_file {

inline constexpr std::string_view kPath = "/var/mobile/Library/Preferences/com.dervaki.lumiroll.plist";

inline constexpr std::string_view kReloadLumirollNotification = "com.dervaki.lumiroll/reloadLumirollSettings";
inline constexpr std::string_view kReloadTempovueNotification = "com.dervaki.lumiroll/reloadTempovueSettings";

enum class Kind { Boolean, Integer, Number, Text, TimeOfDay, IntervalText, TextArray };
enum class Mode { Lumiroll, Tempovue };

// One row per key of the file. `builtIn` is the tweak's value while the key is missing, and also what
// the settings pages show, except where `pageShowsNothing`.
struct Key {
  std::string_view name;
  Kind kind;
  Mode mode;
  // Built-in value, written as text: "true"/"false", a number, a time, or empty for none.
  std::string_view builtIn;
  bool pageShowsNothing = false;
};

inline constexpr Key kKeys[] = {
    {"lumirollGeneralEnabled", Kind::Boolean, Mode::Lumiroll, "true"},
    {"lumirollEnabled", Kind::Boolean, Mode::Lumiroll, "true"},
    {"wallpaperModeLumiroll", Kind::Integer, Mode::Lumiroll, "0"},
    {"blurEnabledLumiroll", Kind::Boolean, Mode::Lumiroll, "false"},
    {"blurStrengthLumiroll", Kind::Number, Mode::Lumiroll, "5"},
    {"blurModeLumiroll", Kind::Integer, Mode::Lumiroll, "0"},
    {"perspectiveZoomLumiroll", Kind::Boolean, Mode::Lumiroll, "true"},
    {"shuffleLumiroll", Kind::Boolean, Mode::Lumiroll, "false"},
    {"cycleEnabledLumiroll", Kind::Boolean, Mode::Lumiroll, "false"},
    {"cycleStartTime", Kind::TimeOfDay, Mode::Lumiroll, "10:00"},
    {"cycleEndTime", Kind::TimeOfDay, Mode::Lumiroll, "20:00"},
    {"albumNameLockscreenLumiroll", Kind::Text, Mode::Lumiroll, "", true},
    {"albumNameHomescreenLumiroll", Kind::Text, Mode::Lumiroll, "", true},
    {"tempovueEnabled", Kind::Boolean, Mode::Tempovue, "false"},
    {"tempovueTime", Kind::IntervalText, Mode::Tempovue, "60", true},
    {"tempovueMomentsEnabled", Kind::Boolean, Mode::Tempovue, "false"},
    {"moments", Kind::TextArray, Mode::Tempovue, "", true},
    {"wallpaperModeTempovue", Kind::Integer, Mode::Tempovue, "0"},
    {"blurEnabledTempovue", Kind::Boolean, Mode::Tempovue, "false"},
    {"blurStrengthTempovue", Kind::Number, Mode::Tempovue, "5"},
    {"blurModeTempovue", Kind::Integer, Mode::Tempovue, "0"},
    {"perspectiveZoomTempovue", Kind::Boolean, Mode::Tempovue, "true"},
    {"shuffleTempovue", Kind::Boolean, Mode::Tempovue, "false"},
    {"albumNameLockscreenTempovue", Kind::Text, Mode::Tempovue, "", true},
    {"albumNameHomescreenTempovue", Kind::Text, Mode::Tempovue, "", true},
};

constexpr const Key* findKey(std::string_view name) {
  for (const Key& k : kKeys) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

}  // namespace preferences_file
