#include "tweak/runtime/reloads.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "tweak/runtime/state_report.h"
#include "testing/tweak_home_screen.h"

namespace tweak {
namespace {

namespace plist = foundation::plist;
using test_support::TweakHomeScreen;

TEST(Reloads, NoFileAtStartUpSwitchesNothingOnALock) {
  TweakHomeScreen home;
  home.album("Travel", 2);
  home.load();
  home.unlock();
  home.lock();
  EXPECT_TRUE(home.saved.empty());  // no album names: nothing to switch
}

// A value of another type than the key table gives, or one that does not fit the field, leaves that
// field as it was and changes no other.
TEST(Reloads, WrongTypedValuesChangeNothing) {
  const struct {
    const char* key;
    plist::Value value;
  } cases[] = {
      {"lumirollEnabled", "NO"},
      {"lumirollGeneralEnabled", plist::Dictionary{{"a", true}}},
      {"wallpaperModeLumiroll", std::int64_t{1} << 40},
      {"blurStrengthLumiroll", "12"},
      {"blurModeTempovue", -1e300},
      {"shuffleTempovue", plist::Array{true}},
      {"cycleStartTime", std::int64_t{1000}},
      {"albumNameLockscreenLumiroll", plist::Array{"Travel"}},
      {"albumNameHomescreenTempovue", true},
      {"moments", "07:30"},
      {"tempovueEnabled", plist::Data{{1}}},
      {"perspectiveZoomLumiroll", plist::Date{100}},
  };
  TweakHomeScreen plain;
  const plist::Dictionary defaults = describeState(plain.load());
  for (const auto& c : cases) {
    TweakHomeScreen home;
    home.write(c.key, c.value);
    home.write("unrelatedKey", plist::Dictionary{{"deep", plist::Array{1, 2}}});
    EXPECT_EQ(describeState(home.load()), defaults) << "key " << c.key;
  }
}

TEST(Reloads, ABrokenOrMissingFileChangesNothing) {
  TweakHomeScreen home;
  home.write("wallpaperModeLumiroll", 2);
  home.write("tempovueTime", "90");
  Tweak& t = home.load();
  const plist::Dictionary before = describeState(t);
  for (const char* broken : {"<?xml version=\"1.0\"?><plist><dict><key>wallpaperModeLumiroll</key>",
                             "bplist00\x01\x02", "", "<plist><array><integer>1</integer></array></plist>"}) {
    std::ofstream(home.preferencesFile(), std::ios::trunc) << broken;
    home.postAndDrain(std::string(preferences_file::kReloadLumirollNotification));
    home.postAndDrain(std::string(preferences_file::kReloadTempovueNotification));
    EXPECT_EQ(describeState(t), before) << "file: " << broken;
  }
  std::filesystem::remove(home.preferencesFile());
  home.postAndDrain(std::string(preferences_file::kReloadLumirollNotification));
  EXPECT_EQ(describeState(t), before);
}

TEST(Reloads, SeveralPostsEndWithTheLatestContent) {
  TweakHomeScreen home;
  Tweak& t = home.load();
  for (int mode : {1, 2, 1, 2}) {
    home.write("wallpaperModeLumiroll", mode);
    home.process->darwin().post(std::string(preferences_file::kReloadLumirollNotification));
  }
  EXPECT_EQ(t.lumiroll.wallpaperMode, 0);  // nothing is delivered while the poster runs
  home.loop.drain();
  EXPECT_EQ(t.lumiroll.wallpaperMode, 2);
}

TEST(Reloads, EachNotificationReloadsOnlyItsMode) {
  TweakHomeScreen home;
  Tweak& t = home.load();
  home.write("wallpaperModeLumiroll", 1);
  home.write("wallpaperModeTempovue", 1);
  home.postAndDrain(std::string(preferences_file::kReloadTempovueNotification));
  EXPECT_EQ(t.lumiroll.wallpaperMode, 0);
  EXPECT_EQ(t.tempovue.wallpaperMode, 1);
}

// The album-name rule, on both switchers: only a ready switcher resets, only for a changed name, and
// a change of either album resets both indices of that switcher alone.
TEST(Reloads, AlbumNameRuleBeforeAndAfterTheFirstUnlock) {
  TweakHomeScreen home;
  home.album("Travel", 3);
  home.album("Family", 3);
  home.write("albumNameLockscreenLumiroll", "Travel");
  home.write("albumNameHomescreenLumiroll", "Travel");
  Tweak& t = home.load();

  home.setLumiroll("albumNameHomescreenLumiroll", "Family");  // before the first unlock: no reset needed
  home.unlock();
  home.lock();
  home.lock();
  ASSERT_EQ(t.lumirollSwitcher.homeIndex(), 2);
  ASSERT_EQ(t.lumirollSwitcher.lockIndex(), 2);

  home.setLumiroll("albumNameHomescreenLumiroll", "Family");  // the same name again
  EXPECT_EQ(t.lumirollSwitcher.homeIndex(), 2);
  EXPECT_EQ(t.lumirollSwitcher.lockIndex(), 2);

  home.setLumiroll("albumNameHomescreenLumiroll", "Travel");
  EXPECT_EQ(t.lumirollSwitcher.homeIndex(), 0);
  EXPECT_EQ(t.lumirollSwitcher.lockIndex(), 0);
}

TEST(Reloads, ANameFirstSeenAfterTheUnlockCountsAsChanged) {
  TweakHomeScreen home;
  home.album("Travel", 3);
  home.write("albumNameLockscreenLumiroll", "Travel");
  Tweak& t = home.load();
  home.unlock();
  home.lock();
  ASSERT_EQ(t.lumirollSwitcher.lockIndex(), 1);
  home.setLumiroll("albumNameHomescreenLumiroll", "Travel");  // no home name held before
  EXPECT_EQ(t.lumirollSwitcher.lockIndex(), 0);
}

}  // namespace
}  // namespace tweak
