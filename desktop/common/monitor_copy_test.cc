#include "desktop/common/monitor_copy.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "platform/imaging/encode.h"
#include "platform/imaging/fill.h"
#include "platform/imaging/make.h"
#include "testing/temporary_folder.h"

namespace desktop {
namespace {
namespace fs = std::filesystem;

// A portrait and a landscape photo, a tiny one (enlarged) and a broken file; each fit.
TEST(MonitorCopy, APhotoFillsEachMonitorExactlyOrTheFileIsNamed) {
  test_support::TemporaryFolder dir;
  const fs::path portrait = dir / "portrait.jpg";
  const fs::path landscape = dir / "landscape.png";
  ASSERT_TRUE(imaging::writeJpeg(*imaging::patternImage({450, 800}, 7), portrait));
  ASSERT_TRUE(imaging::writePng(*imaging::patternImage({40, 30}, 3), landscape));
  for (const fs::path& photo : {portrait, landscape}) {
    for (const imaging::Size monitor : {imaging::Size{160, 100}, imaging::Size{90, 160}, imaging::Size{300, 300}}) {
      for (const PhotoFit fit : {PhotoFit::Whole, PhotoFit::Fill}) {
        std::string why;
        auto image = monitorImage(photo, monitor, std::nullopt, fit, &why);
        ASSERT_TRUE(image) << photo << ": " << why;
        EXPECT_EQ(image->size(), monitor) << photo << " " << monitor.width << "x" << monitor.height;
        auto blurred = monitorImage(photo, monitor, 8, fit, &why);
        ASSERT_TRUE(blurred) << why;
        EXPECT_EQ(blurred->size(), monitor);
        EXPECT_NE(blurred->pixels, image->pixels) << "no blur";
      }
    }
  }
  EXPECT_EQ(imaging::photoSize(portrait), (imaging::Size{450, 800}));
  std::string why;
  const fs::path broken = dir / "broken.jpg";
  std::ofstream(broken) << "not a picture";
  EXPECT_FALSE(monitorImage(broken, {160, 100}, std::nullopt, PhotoFit::Whole, &why));
  EXPECT_NE(why.find("broken.jpg"), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  EXPECT_FALSE(imaging::photoSize(broken));
}

// A portrait photo, its top quarter red and the rest blue, on a landscape monitor: whole, its red top
// shows in the middle column over a blurred backdrop; filled, the crop keeps only blue.
TEST(MonitorCopy, APhotoOfTheOtherShapeIsShownWholeOverABlurredCopyUnlessFillIsAsked) {
  test_support::TemporaryFolder dir;
  const fs::path photo = dir / "portrait.png";
  imaging::Image tall{100, 200, 3, imaging::Pixels(100 * 200 * 3, 0)};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 100; ++x) tall.pixels[(static_cast<std::size_t>(y) * 100 + x) * 3 + (y < 50 ? 0 : 2)] = 255;
  }
  ASSERT_TRUE(imaging::writePng(tall, photo));
  EXPECT_TRUE(otherShape({100, 200}, {400, 200}));
  EXPECT_TRUE(otherShape({400, 200}, {100, 200}));
  EXPECT_FALSE(otherShape({100, 200}, {100, 300}));
  EXPECT_FALSE(otherShape({200, 200}, {400, 200}));
  EXPECT_FALSE(otherShape({100, 200}, {300, 300}));

  std::string why;
  const auto whole = monitorImage(photo, {400, 200}, std::nullopt, PhotoFit::Whole, &why);
  const auto filled = monitorImage(photo, {400, 200}, std::nullopt, PhotoFit::Fill, &why);
  ASSERT_TRUE(whole && filled) << why;
  const auto rgb = [](const imaging::Image& image, int x, int y) {
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * image.bands];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The photo whole, 100x200 in the middle: its top red, its bottom blue.
  EXPECT_GT(rgb(*whole, 200, 5)[0], 240);
  EXPECT_LT(rgb(*whole, 200, 5)[2], 15);
  EXPECT_GT(rgb(*whole, 200, 195)[2], 240);
  // Beside it, at the top too, the enlarged copy's middle: blue, not black, not the photo's red top.
  for (const int y : {5, 100}) {
    EXPECT_GT(rgb(*whole, 20, y)[2], 200) << y;
    EXPECT_LT(rgb(*whole, 20, y)[0], 40) << y;
  }
  // Filled: the middle of the photo, all blue, across the whole width.
  for (const int x : {5, 200, 395}) {
    EXPECT_LT(rgb(*filled, x, 5)[0], 15) << x;
    EXPECT_GT(rgb(*filled, x, 5)[2], 240) << x;
  }
}

TEST(MonitorCopy, ASpanningImagePutsEachMonitorsImageAtItsPlace) {
  // A landscape monitor at the left, a portrait one beside it, lower down.
  const MonitorLayout layout{{"A", 0, 0, {4, 2}, true}, {"B", 4, 1, {2, 3}, false}};
  imaging::Image a{4, 2, 3, imaging::Pixels(4 * 2 * 3, 200)};
  imaging::Image b{2, 3, 3, imaging::Pixels(2 * 3 * 3, 100)};
  const imaging::Image span = spanningImage(layout, {a, b});
  ASSERT_EQ(span.size(), (imaging::Size{6, 4}));
  const auto at = [&](int x, int y) { return span.pixels[(static_cast<std::size_t>(y) * 6 + x) * 3]; };
  EXPECT_EQ(at(0, 0), 200);
  EXPECT_EQ(at(3, 1), 200);
  EXPECT_EQ(at(4, 0), 0);  // no monitor there
  EXPECT_EQ(at(4, 1), 100);
  EXPECT_EQ(at(5, 3), 100);
  EXPECT_EQ(at(0, 3), 0);
}

}  // namespace
}  // namespace desktop
