/*
 * Checks that a picture fitted to a monitor has exactly that monitor's size, with and without
 * blur, and that the images of several monitors are joined at their places in one spanning image.
 * The inputs are generated patterns and flat colours, so no picture files are needed.
 */
#include "platform/desktop/monitor_copy.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/imaging/encode.h"
#include "platform/imaging/fill.h"
#include "platform/imaging/make.h"
#include "testing/temporary_folder.h"

namespace desktop {
namespace {
namespace fs = std::filesystem;

// A portrait and a landscape photo, a tiny one (enlarged) and a broken file.
TEST(MonitorCopy, APhotoFillsEachMonitorExactlyOrTheFileIsNamed) {
  test_support::TemporaryFolder dir;
  const fs::path portrait = dir / "portrait.jpg";
  const fs::path landscape = dir / "landscape.png";
  ASSERT_TRUE(imaging::writeJpeg(*imaging::patternImage({450, 800}, 7), portrait));
  // Smaller than each monitor below, so it has to be enlarged every time.
  ASSERT_TRUE(imaging::writePng(*imaging::patternImage({40, 30}, 3), landscape));
  for (const fs::path& photo : {portrait, landscape}) {
    // A wide, a tall and a square monitor, so that depending on the photo either its height or its
    // width is cut.
    for (const imaging::Size monitor : {imaging::Size{160, 100}, imaging::Size{90, 160}, imaging::Size{300, 300}}) {
      std::string why;
      auto image = monitorImage(photo, monitor, std::nullopt, &why);
      ASSERT_TRUE(image) << photo << ": " << why;
      EXPECT_EQ(image->size(), monitor) << photo << " " << monitor.width << "x" << monitor.height;
      auto blurred = monitorImage(photo, monitor, 8, &why);
      ASSERT_TRUE(blurred) << why;
      EXPECT_EQ(blurred->size(), monitor);
      // Both images have the same size, so a difference in the pixels can only come from the blur.
      EXPECT_NE(blurred->pixels, image->pixels) << "no blur";
    }
  }
  EXPECT_EQ(imaging::photoSize(portrait), (imaging::Size{450, 800}));
  std::string why;
  const fs::path broken = dir / "broken.jpg";
  std::ofstream(broken) << "not a picture";
  EXPECT_FALSE(monitorImage(broken, {160, 100}, std::nullopt, &why));
  EXPECT_NE(why.find("broken.jpg"), std::string::npos) << why;
  // The reason has to fit on a single line.
  EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  EXPECT_FALSE(imaging::photoSize(broken));
}

TEST(MonitorCopy, ASpanningImagePutsEachMonitorsImageAtItsPlace) {
  // A landscape monitor at the left, a portrait one beside it, lower down.
  const MonitorLayout layout{{"A", 0, 0, {4, 2}, true}, {"B", 4, 1, {2, 3}, false}};
  // Each image has one flat value, 200 or 100, so a pixel of the result tells which monitor it
  // came from.
  imaging::Image a{4, 2, 3, imaging::Pixels(4 * 2 * 3, 200)};
  imaging::Image b{2, 3, 3, imaging::Pixels(2 * 3 * 3, 100)};
  const imaging::Image span = spanningImage(layout, {a, b});
  // The span encloses both monitors: the width is 4 + 2 = 6 and the height is the larger of 0 + 2
  // and 1 + 3, so 4.
  ASSERT_EQ(span.size(), (imaging::Size{6, 4}));
  // Reads the first channel of a pixel: at(4, 1) is byte (1 * 6 + 4) * 3 = 30.
  const auto at = [&](int x, int y) { return span.pixels[(static_cast<std::size_t>(y) * 6 + x) * 3]; };
  EXPECT_EQ(at(0, 0), 200);
  EXPECT_EQ(at(3, 1), 200);
  EXPECT_EQ(at(4, 0), 0);  // no monitor there
  EXPECT_EQ(at(4, 1), 100);
  // The bottom right pixel of the second monitor, and of the span.
  EXPECT_EQ(at(5, 3), 100);
  EXPECT_EQ(at(0, 3), 0);
}

}  // namespace
}  // namespace desktop
