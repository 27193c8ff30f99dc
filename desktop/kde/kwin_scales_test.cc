#include "desktop/kde/kwin_scales.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

// As KWin 5.27 prints it on Wayland, two screens at 200% and 150%, with a block cut short.
TEST(KwinScales, EachScreensScaleByItsPlace) {
  const std::string text =
      "Screens\n=======\nActive screen follows mouse:  yes\nNumber of Screens: 3\n\n"
      "Screen 0:\n---------\nName: Virtual-0\nEnabled: 1\nGeometry: 0,0,1920x1080\nScale: 2\nRefresh Rate: 60000\n"
      "Screen 1:\n---------\nName: DP-2\nEnabled: 1\nGeometry: 1920,-200,1280x1024\nScale: 1.5\n"
      "Screen 2:\n---------\nName: broken\nScale: 3\n\nCompositing\n===========\nScale: 4\n";
  EXPECT_EQ(parseKwinScreenScales(text), (ScreenScales{{{0, 0}, 2.0}, {{1920, -200}, 1.5}}));
  EXPECT_TRUE(parseKwinScreenScales("").empty());
  EXPECT_TRUE(kwinScreenScales(nullptr).empty());
}

}  // namespace
}  // namespace desktop
