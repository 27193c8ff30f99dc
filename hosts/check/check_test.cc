/*
 * Exercises the name hints directly and the device check end to end. The device tests build a
 * temporary folder laid out like a device, write a preferences file into it, and run checkDevice
 * with its text caught in a string. They compare the returned status and look for fragments of the
 * text, so wording around those fragments can change freely.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "hosts/check/check_commands.h"
#include "hosts/check/nearest_name.h"
#include "hosts/demo/sample_photos.h"
#include "platform/foundation/device_root.h"
#include "platform/foundation/plist.h"
#include "testing/temporary_folder.h"
#include "preferences_file/keys.h"

namespace hosts::check {
namespace {

namespace plist = foundation::plist;

TEST(NearestName, CaseFirstThenAFewEdits) {
  const std::vector<std::string> names{"Travel", "Family", "Travels 2025", "lumirollEnabled"};
  // Differs only in case, so the first pass returns it without counting edits.
  EXPECT_EQ(nearestName("travel", names), "Travel");
  // Six letters allow 6 / 3 = 2 edits, just what two swapped letters cost.
  EXPECT_EQ(nearestName("Famliy", names), "Family");
  EXPECT_EQ(nearestName("lumirolEnabled", names), "lumirollEnabled");
  EXPECT_EQ(nearestName("Holidays", names), std::nullopt);
  EXPECT_EQ(nearestName("Travel", names), std::nullopt);  // itself is no hint
  // Two letters still allow one edit, but no name here is that near.
  EXPECT_EQ(nearestName("ab", names), std::nullopt);
}

struct Device {
  test_support::TemporaryFolder root;
  // The folder member is constructed before this body runs, so the albums have a place to go.
  // Travel gets two photos and Empty none, which the empty-album finding needs.
  Device() { EXPECT_FALSE(demo::writeSampleAlbums(root / "var/mobile/Media/Albums", {{"Travel", 2}, {"Empty", 0}})); }
  void write(const plist::Dictionary& settings) {
    const auto file = foundation::DeviceRoot(root.path()).resolve(preferences_file::kPath);
    std::filesystem::create_directories(file.parent_path());
    // ASSERT_TRUE needs a function returning void, and on failure leaves only this helper, not the
    // calling test.
    ASSERT_TRUE(plist::writeDictionaryFileAtomically(file, settings));
  }
  int check(std::string* out) {
    std::ostringstream text;
    const int status = checkDevice(root.path(), std::nullopt, text);
    *out = text.str();
    return status;
  }
};

TEST(CheckDevice, FindsEveryPlantedMistake) {
  Device d;
  // Nine keys give ten findings: moments yields two, for '25:00' and for the integer, while its
  // '07:30' is valid and must not be mentioned.
  d.write({{"albumNameLockscreenLumirol", "Travel"},
           {"albumNameHomescreenLumiroll", "travel"},
           {"albumNameLockscreenTempovue", "Empty"},
           {"lumirollEnabled", "yes"},
           {"blurStrengthTempovue", 41.0},
           {"blurModeLumiroll", std::int64_t{7}},
           {"tempovueTime", "2s"},
           {"moments", plist::Array{"07:30", "25:00", std::int64_t{5}}},
           {"cycleEndTime", "8pm"}});
  std::string out;
  EXPECT_EQ(d.check(&out), 1);
  for (const char* finding : {"'albumNameLockscreenLumirol' is not a preferences key", "did you mean 'Travel'?",
                              "the album 'Empty' holds no photo", "lumirollEnabled takes a bool, not a string",
                              "blurStrengthTempovue is 41, outside its range 0 to 40",
                              "blurModeLumiroll is 7, none of its choices", "tempovueTime '2s' is no interval",
                              "moments: '25:00' is no time", "moments: an entry of type int is no time",
                              "cycleEndTime '8pm' is no time HH:MM", "10 findings in "}) {
    EXPECT_NE(out.find(finding), std::string::npos) << finding << " not in:\n" << out;
  }
  EXPECT_EQ(out.find("07:30"), std::string::npos) << out;
}

TEST(CheckDevice, ACleanDeviceAndOneWithoutAFileHaveNothing) {
  Device d;
  std::string out;
  EXPECT_EQ(d.check(&out), 0) << out;
  EXPECT_NE(out.find("no preferences file"), std::string::npos) << out;
  // These values sit on the edges of what is accepted: an empty album name, the top of the blur
  // range, the largest 32-bit interval, and the first and last minute of the day.
  d.write({{"albumNameLockscreenLumiroll", "Travel"},
           {"albumNameHomescreenLumiroll", ""},
           {"lumirollEnabled", false},
           {"blurStrengthLumiroll", 40.0},
           {"wallpaperModeTempovue", std::int64_t{2}},
           {"tempovueTime", "2147483647"},
           {"moments", plist::Array{"00:00", "23:59"}}});
  EXPECT_EQ(d.check(&out), 0) << out;
  EXPECT_NE(out.find("no mistakes found"), std::string::npos) << out;
}

TEST(CheckDevice, AnUnreadableFileIsAFinding) {
  Device d;
  const auto file = foundation::DeviceRoot(d.root.path()).resolve(preferences_file::kPath);
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the truncated document is on disk
  // before the check reads it.
  std::ofstream(file) << "<plist><dict><key>a</key>";
  std::string out;
  EXPECT_EQ(d.check(&out), 1);
  EXPECT_NE(out.find("no readable property list"), std::string::npos) << out;
}

}  // namespace
}  // namespace hosts::check
