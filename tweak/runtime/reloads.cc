#include "tweak/runtime/reloads.h"

#include <string_view>

#include "tweak/runtime/conversions.h"
#include "tweak/triggers/interval_timer.h"

namespace tweak {
namespace plist = foundation::plist;
namespace {

const plist::Value* find(const plist::Dictionary& dictionary, std::string_view key) {
  auto it = dictionary.find(key);
  return it == dictionary.end() ? nullptr : &it->second;
}

void readBool(const plist::Dictionary& d, std::string_view key, bool& field) {
  if (const plist::Value* v = find(d, key)) {
    if (auto b = truthOf(*v)) field = *b;
  }
}

void readInt(const plist::Dictionary& d, std::string_view key, std::int32_t& field) {
  if (const plist::Value* v = find(d, key)) {
    if (auto i = int32Of(*v)) field = *i;
  }
}

void readText(const plist::Dictionary& d, std::string_view key, std::string& field) {
  if (const plist::Value* v = find(d, key)) {
    if (auto s = textOf(*v)) field = std::move(*s);
  }
}

void readAlbum(const plist::Dictionary& d, std::string_view key, std::optional<std::string>& held, Switcher& switcher) {
  if (const plist::Value* v = find(d, key)) {
    if (auto name = textOf(*v)) applyAlbumName(*name, held, switcher);
  }
}

// The switcher's share of a snapshot: the same keys in both modes, with the mode's suffix.
void readModeSettings(const plist::Dictionary& d, std::string_view suffix, ModeSettings& s) {
  const std::string sfx(suffix);
  readInt(d, "wallpaperMode" + sfx, s.wallpaperMode);
  readBool(d, "blurEnabled" + sfx, s.blurEnabled);
  readInt(d, "blurStrength" + sfx, s.blurStrength);
  readInt(d, "blurMode" + sfx, s.blurMode);
  readBool(d, "perspectiveZoom" + sfx, s.perspectiveZoom);
  readBool(d, "shuffle" + sfx, s.shuffle);
}

}  // namespace

std::optional<plist::Dictionary> readPreferences(const Tweak& tweak) {
  return plist::readDictionaryFile(tweak.preferencesFile());
}

void applyAlbumName(const std::string& name, std::optional<std::string>& held, Switcher& switcher) {
  if (switcher.ready() && (!held || *held != name)) switcher.resetIndices();
  held = name;
}

void lumirollReload(Tweak& tweak) {
  std::optional<plist::Dictionary> file = readPreferences(tweak);
  if (!file) return;
  const plist::Dictionary& d = *file;
  LumirollSnapshot& s = tweak.lumiroll;
  readBool(d, "lumirollGeneralEnabled", s.masterSwitch);
  readBool(d, "lumirollEnabled", s.enabled);
  readModeSettings(d, "Lumiroll", s);
  readBool(d, "cycleEnabledLumiroll", s.cycleEnabled);
  readText(d, "cycleStartTime", s.cycleStart);
  readText(d, "cycleEndTime", s.cycleEnd);
  readAlbum(d, "albumNameLockscreenLumiroll", s.lockAlbum, tweak.lumirollSwitcher);
  readAlbum(d, "albumNameHomescreenLumiroll", s.homeAlbum, tweak.lumirollSwitcher);
}

void tempovueReload(Tweak& tweak) {
  std::optional<plist::Dictionary> file = readPreferences(tweak);
  if (!file) return;
  const plist::Dictionary& d = *file;
  TempovueSnapshot& s = tweak.tempovue;
  readBool(d, "lumirollGeneralEnabled", s.masterSwitch);
  if (const plist::Value* v = find(d, "tempovueEnabled")) {
    auto enabled = truthOf(*v);
    if (enabled && *enabled != s.enabled) {
      s.enabled = *enabled;
      timerRestart(tweak);
    }
  }
  if (const plist::Value* v = find(d, "tempovueTime")) {
    std::optional<std::int32_t> interval = intervalOf(*v);
    if (!interval) {
      s.interval = kDefaultInterval;  // from the next arming on; the armed timer keeps its fire date
    } else if (*interval != s.interval) {
      s.interval = *interval;
      timerRestart(tweak);
    }
  }
  readBool(d, "tempovueMomentsEnabled", s.momentsEnabled);
  if (const plist::Value* v = find(d, "moments")) {
    if (auto moments = textArrayOf(*v)) s.pendingMoments = std::move(*moments);
  }
  readModeSettings(d, "Tempovue", s);
  readAlbum(d, "albumNameLockscreenTempovue", s.lockAlbum, tweak.tempovueSwitcher);
  readAlbum(d, "albumNameHomescreenTempovue", s.homeAlbum, tweak.tempovueSwitcher);
}

}  // namespace tweak
