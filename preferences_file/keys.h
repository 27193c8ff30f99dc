// The preferences file: the one contract the two deliverables share. Both compile this header; neither
// links the other.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace preferences_file {

inline constexpr std::string_view kPath = "/var/mobile/Library/Preferences/com.dervaki.lumiroll.plist";

// The settings bundle's folder on the device: its icons, which the tweak's Activator listeners show too.
inline constexpr std::string_view kSettingsBundleFolder = "/Library/PreferenceBundles/LumirollSettings.bundle/";

inline constexpr std::string_view kReloadLumirollNotification = "com.dervaki.lumiroll/reloadLumirollSettings";
inline constexpr std::string_view kReloadTempovueNotification = "com.dervaki.lumiroll/reloadTempovueSettings";

// Which screens a switch changes, as stored under the wallpaper-mode keys. The blur-mode keys use the
// same coding for the screens whose photo is blurred.
enum class WallpaperMode : std::int32_t { LockAndHome = 0, HomeOnly = 1, LockOnly = 2 };

// The screen a photo is saved for, as the platform's wallpaper controller takes it.
enum class ScreenCode : std::int32_t { Home = 1, Lock = 2 };

constexpr std::int32_t valueOf(WallpaperMode mode) { return static_cast<std::int32_t>(mode); }
constexpr std::int32_t valueOf(ScreenCode screen) { return static_cast<std::int32_t>(screen); }

enum class Kind { Boolean, Integer, Number, Text, TimeOfDay, IntervalText, TextArray };
enum class Mode { Lumiroll, Tempovue };

// The bounds a setting's pages offer and its readers hold it to.
struct Range {
  std::int32_t min;
  std::int32_t max;
};
inline constexpr Range kBlurStrengthRange{0, 40};
// Seconds; whole numbers beyond the signed 32-bit range are no interval.
inline constexpr Range kIntervalRange{1, std::numeric_limits<std::int32_t>::max()};

// One entry of a chooser: the value stored and the title shown.
struct Choice {
  WallpaperMode value;
  std::string_view title;
};
// Both choosers list their values in the order 0, 2, 1.
inline constexpr Choice kWallpaperModeChoices[] = {
    {WallpaperMode::LockAndHome, "Lockscreen and homescreen"},
    {WallpaperMode::LockOnly, "Lockscreen only"},
    {WallpaperMode::HomeOnly, "Homescreen only"},
};
inline constexpr Choice kBlurModeChoices[] = {
    {WallpaperMode::LockAndHome, "Blur lockscreen and homescreen"},
    {WallpaperMode::LockOnly, "Blur lockscreen only"},
    {WallpaperMode::HomeOnly, "Blur homescreen only"},
};

// A key's built-in value: none, a truth, a whole number (also for the blur strengths, whose built-in
// is whole, and the interval's seconds), or a text.
using BuiltIn = std::variant<std::monostate, bool, std::int32_t, std::string_view>;

// One row per key of the file. `builtIn` is the tweak's value while the key is missing, and also what
// the settings pages show, except where `pageShowsNothing`.
struct Key {
  std::string_view name;
  Kind kind;
  Mode mode;
  BuiltIn builtIn;
  bool pageShowsNothing = false;
  std::optional<Range> range = std::nullopt;
  std::span<const Choice> choices = {};
};

inline constexpr Key kKeys[] = {
    {"lumirollGeneralEnabled", Kind::Boolean, Mode::Lumiroll, true},
    {"lumirollEnabled", Kind::Boolean, Mode::Lumiroll, true},
    {"wallpaperModeLumiroll", Kind::Integer, Mode::Lumiroll, valueOf(WallpaperMode::LockAndHome), false, std::nullopt,
     kWallpaperModeChoices},
    {"blurEnabledLumiroll", Kind::Boolean, Mode::Lumiroll, false},
    {"blurStrengthLumiroll", Kind::Number, Mode::Lumiroll, std::int32_t{5}, false, kBlurStrengthRange},
    {"blurModeLumiroll", Kind::Integer, Mode::Lumiroll, valueOf(WallpaperMode::LockAndHome), false, std::nullopt,
     kBlurModeChoices},
    {"perspectiveZoomLumiroll", Kind::Boolean, Mode::Lumiroll, true},
    {"shuffleLumiroll", Kind::Boolean, Mode::Lumiroll, false},
    {"cycleEnabledLumiroll", Kind::Boolean, Mode::Lumiroll, false},
    {"cycleStartTime", Kind::TimeOfDay, Mode::Lumiroll, std::string_view("10:00")},
    {"cycleEndTime", Kind::TimeOfDay, Mode::Lumiroll, std::string_view("20:00")},
    {"albumNameLockscreenLumiroll", Kind::Text, Mode::Lumiroll, std::monostate{}, true},
    {"albumNameHomescreenLumiroll", Kind::Text, Mode::Lumiroll, std::monostate{}, true},
    {"tempovueEnabled", Kind::Boolean, Mode::Tempovue, false},
    {"tempovueTime", Kind::IntervalText, Mode::Tempovue, std::int32_t{60}, true, kIntervalRange},
    {"tempovueMomentsEnabled", Kind::Boolean, Mode::Tempovue, false},
    {"moments", Kind::TextArray, Mode::Tempovue, std::monostate{}, true},
    {"wallpaperModeTempovue", Kind::Integer, Mode::Tempovue, valueOf(WallpaperMode::LockAndHome), false, std::nullopt,
     kWallpaperModeChoices},
    {"blurEnabledTempovue", Kind::Boolean, Mode::Tempovue, false},
    {"blurStrengthTempovue", Kind::Number, Mode::Tempovue, std::int32_t{5}, false, kBlurStrengthRange},
    {"blurModeTempovue", Kind::Integer, Mode::Tempovue, valueOf(WallpaperMode::LockAndHome), false, std::nullopt,
     kBlurModeChoices},
    {"perspectiveZoomTempovue", Kind::Boolean, Mode::Tempovue, true},
    {"shuffleTempovue", Kind::Boolean, Mode::Tempovue, false},
    {"albumNameLockscreenTempovue", Kind::Text, Mode::Tempovue, std::monostate{}, true},
    {"albumNameHomescreenTempovue", Kind::Text, Mode::Tempovue, std::monostate{}, true},
};

constexpr const Key* findKey(std::string_view name) {
  for (const Key& k : kKeys) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

// A key named in code: a name missing from the table does not compile.
// (No pointer tests here: GCC's undefined-behaviour sanitizer cannot evaluate them at compile time.)
consteval const Key& keyNamed(std::string_view name) {
  for (const Key& k : kKeys) {
    if (k.name == name) return k;
  }
  throw "no such key in the preferences file";
}

// The built-in value of a key named in code, as the type it has; any other type does not compile.
template <typename T>
consteval T builtInOf(std::string_view name) {
  const BuiltIn& value = keyNamed(name).builtIn;
  if (!std::holds_alternative<T>(value)) throw "the key's built-in value has another type";
  return std::get<T>(value);
}

// Every row's built-in value has its kind's type and lies in its range; choices belong to integers.
consteval bool builtInsFitTheirKinds() {
  for (const Key& k : kKeys) {
    switch (k.kind) {
      case Kind::Boolean:
        if (!std::holds_alternative<bool>(k.builtIn)) return false;
        break;
      case Kind::Integer:
      case Kind::Number:
      case Kind::IntervalText:
        if (!std::holds_alternative<std::int32_t>(k.builtIn)) return false;
        break;
      case Kind::TimeOfDay:
        if (!std::holds_alternative<std::string_view>(k.builtIn)) return false;
        break;
      case Kind::Text:
      case Kind::TextArray:
        if (!std::holds_alternative<std::monostate>(k.builtIn)) return false;
        break;
    }
    if (k.range) {
      if (!std::holds_alternative<std::int32_t>(k.builtIn)) return false;
      const std::int32_t n = std::get<std::int32_t>(k.builtIn);
      if (n < k.range->min || n > k.range->max) return false;
    }
    if (!k.choices.empty() && k.kind != Kind::Integer) return false;
  }
  return true;
}
static_assert(builtInsFitTheirKinds());

}  // namespace preferences_file
