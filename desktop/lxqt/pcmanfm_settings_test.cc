#include "desktop/lxqt/pcmanfm_settings.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

TEST(PcmanfmSettings, ReadsTheEntryOfItsGroupOnly) {
  const std::string text = "[Behavior]\nWallpaper=other\n\n[Desktop]\nBgColor=#000000\nWallpaper=/a b/c.png\n";
  EXPECT_EQ(iniEntry(text, "Desktop", "Wallpaper"), "/a b/c.png");
  EXPECT_EQ(iniEntry(text, "Desktop", "WallpaperMode"), std::nullopt);
  EXPECT_EQ(iniEntry(text, "Missing", "Wallpaper"), std::nullopt);
  EXPECT_EQ(iniEntry("[Desktop]\nWallpaper=\n", "Desktop", "Wallpaper"), "");
}

TEST(PcmanfmSettings, ChangesOneEntryAndLeavesEveryOtherLine) {
  struct Case {
    const char* text;
    std::optional<std::string> value;
    const char* want;
  };
  const Case cases[] = {
      // replaced in place, the group's other lines and the next group untouched
      {"[Desktop]\nA=1\nWallpaper=old\nB=2\n\n[X]\nWallpaper=x\n", "new",
       "[Desktop]\nA=1\nWallpaper=new\nB=2\n\n[X]\nWallpaper=x\n"},
      // removed: the user had none
      {"[Desktop]\nA=1\nWallpaper=old\n\n[X]\nC=3\n", std::nullopt, "[Desktop]\nA=1\n\n[X]\nC=3\n"},
      // added at the end of its group, before the blank line that parts it from the next
      {"[Desktop]\nA=1\n\n[X]\nC=3\n", "new", "[Desktop]\nA=1\nWallpaper=new\n\n[X]\nC=3\n"},
      // added to a last group without a final newline
      {"[Desktop]\nA=1", "new", "[Desktop]\nA=1\nWallpaper=new\n"},
      // a missing group, and a missing file
      {"[X]\nC=3\n", "new", "[X]\nC=3\n\n[Desktop]\nWallpaper=new\n"},
      {"", "new", "[Desktop]\nWallpaper=new\n"},
      // nothing to remove: the text as it was
      {"[X]\nWallpaper=x\n", std::nullopt, "[X]\nWallpaper=x\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withIniEntry(c.text, "Desktop", "Wallpaper", c.value), c.want) << c.text;
  }
}

}  // namespace
}  // namespace desktop
