#include "tweak/runtime/state_report.h"

#include <string>

namespace tweak {
namespace plist = foundation::plist;
namespace {

void putModeSettings(plist::Dictionary& d, const std::string& suffix, const ModeSettings& s) {
  d["wallpaperMode" + suffix] = static_cast<std::int64_t>(s.wallpaperMode);
  d["blurEnabled" + suffix] = s.blurEnabled;
  d["blurStrength" + suffix] = static_cast<std::int64_t>(s.blurStrength);
  d["blurMode" + suffix] = static_cast<std::int64_t>(s.blurMode);
  d["perspectiveZoom" + suffix] = s.perspectiveZoom;
  d["shuffle" + suffix] = s.shuffle;
  if (s.lockAlbum) d["albumNameLockscreen" + suffix] = *s.lockAlbum;
  if (s.homeAlbum) d["albumNameHomescreen" + suffix] = *s.homeAlbum;
}

plist::Dictionary switcherState(const Switcher& s) {
  return plist::Dictionary{{"ready", s.ready()},
                           {"homeIndex", static_cast<std::int64_t>(s.homeIndex())},
                           {"lockIndex", static_cast<std::int64_t>(s.lockIndex())}};
}

}  // namespace

plist::Dictionary describeState(const Tweak& tweak) {
  plist::Dictionary lumiroll;
  const LumirollSnapshot& l = tweak.lumiroll;
  lumiroll["lumirollGeneralEnabled"] = l.masterSwitch;
  lumiroll["lumirollEnabled"] = l.enabled;
  putModeSettings(lumiroll, "Lumiroll", l);
  lumiroll["cycleEnabledLumiroll"] = l.cycleEnabled;
  lumiroll["cycleStartTime"] = l.cycleStart;
  lumiroll["cycleEndTime"] = l.cycleEnd;

  plist::Dictionary tempovue;
  const TempovueSnapshot& t = tweak.tempovue;
  tempovue["lumirollGeneralEnabled"] = t.masterSwitch;
  tempovue["tempovueEnabled"] = t.enabled;
  tempovue["tempovueTime"] = static_cast<std::int64_t>(t.interval);
  tempovue["tempovueMomentsEnabled"] = t.momentsEnabled;
  if (t.pendingMoments) {
    plist::Array moments(t.pendingMoments->begin(), t.pendingMoments->end());
    tempovue["moments"] = std::move(moments);
  }
  putModeSettings(tempovue, "Tempovue", t);

  return plist::Dictionary{
      {"lumiroll", std::move(lumiroll)},
      {"tempovue", std::move(tempovue)},
      {"switchers", plist::Dictionary{{"lumiroll", switcherState(tweak.lumirollSwitcher)},
                                      {"tempovue", switcherState(tweak.tempovueSwitcher)}}},
  };
}

}  // namespace tweak
