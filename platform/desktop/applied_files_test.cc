/*
 * Runs AppliedFiles against real files in a temporary folder, one fresh folder per test. Two tests
 * publish plain text, since a copy made without a monitor size need not be a picture, while the
 * monitor test publishes a real JPEG and decodes the result. Expected outcomes are read from the
 * returned paths and from the folder's listing, so both the naming and the pruning of old copies
 * are checked as seen on disk.
 */
#include "platform/desktop/applied_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/make.h"
#include "testing/temporary_folder.h"

namespace desktop {
namespace {
namespace fs = std::filesystem;

// The temporary stream is closed at the end of its statement, so the bytes are on disk before the
// path is returned and the call can stand inside publish().
fs::path writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A set, because directory iteration has no fixed order.
std::set<std::string> names(const fs::path& folder) {
  std::set<std::string> found;
  for (const auto& e : fs::directory_iterator(folder)) found.insert(e.path().filename().string());
  return found;
}

TEST(AppliedFiles, EachContentGetsItsOwnNameAndTheSameContentTheSameName) {
  test_support::TemporaryFolder dir;
  AppliedFiles applied(dir / "applied");
  const fs::path source = dir / "HomeBackground.jpg";
  writeFile(source, "first");
  auto a = applied.publish(Screen::Home, source, nullptr);
  writeFile(source, "second");
  auto b = applied.publish(Screen::Home, source, nullptr);
  // Going back to the first content must lead back to the first name, so three publishes leave two
  // files.
  writeFile(source, "first");
  auto c = applied.publish(Screen::Home, source, nullptr);
  ASSERT_TRUE(a && b && c);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(*a, *c);
  EXPECT_EQ(a->filename().string().rfind("home-", 0), 0u);
  EXPECT_EQ(a->extension(), ".jpg");
  EXPECT_EQ(names(applied.folder()).size(), 2u);
}

TEST(AppliedFiles, KeepsTheLastFewOfEachScreen) {
  test_support::TemporaryFolder dir;
  AppliedFiles applied(dir / "applied");
  const fs::path source = dir / "wallpaper.jpg";
  auto lock = applied.publish(Screen::Lock, writeFile(source, "lock"), nullptr);
  std::vector<fs::path> home;
  // Three copies more than the limit, so the pruning has to run for the home screen while the
  // single lock copy, older than them all, must survive.
  for (int i = 0; i < AppliedFiles::kKeptPerScreen + 3; ++i) {
    home.push_back(*applied.publish(Screen::Home, writeFile(source, "home " + std::to_string(i)), nullptr));
  }
  std::set<std::string> want{lock->filename().string()};
  // home holds kKeptPerScreen + 3 paths, so this starts at index 3: copies 0, 1 and 2 are expected
  // to be gone.
  for (std::size_t i = home.size() - AppliedFiles::kKeptPerScreen; i < home.size(); ++i) {
    want.insert(home[i].filename().string());
  }
  EXPECT_EQ(names(applied.folder()), want);
}

TEST(AppliedFiles, ACopyForAMonitorFillsItExactly) {
  test_support::TemporaryFolder dir;
  AppliedFiles applied(dir / "applied");
  const fs::path portrait = dir / "HomeBackground.jpg";
  ASSERT_TRUE(imaging::writeJpeg(*imaging::patternImage({45, 80}, 7), portrait));
  // The 45x80 source is smaller than 160x100 and larger than 30x20 in both directions, and shares
  // neither's proportions, so enlarging, shrinking and a change of shape are all covered.
  for (const imaging::Size monitor : {imaging::Size{160, 100}, imaging::Size{30, 20}}) {
    auto copy = applied.publish(Screen::Home, portrait, nullptr, monitor);
    ASSERT_TRUE(copy);
    const imaging::DecodeResult decoded = imaging::decodeFile(*copy);
    ASSERT_TRUE(decoded.image) << decoded.error;
    EXPECT_EQ(decoded.image->size(), monitor) << monitor.width << "x" << monitor.height;
  }
  std::string why;
  const fs::path broken = dir / "broken.jpg";
  writeFile(broken, "not a picture");
  EXPECT_FALSE(applied.publish(Screen::Lock, broken, &why, imaging::Size{160, 100}));
  EXPECT_NE(why.find("broken.jpg"), std::string::npos) << why;
}

TEST(AppliedFiles, AMissingSourceIsAnErrorAndChangesNothing) {
  test_support::TemporaryFolder dir;
  AppliedFiles applied(dir / "applied");
  std::string why;
  EXPECT_FALSE(applied.publish(Screen::Home, dir / "none.jpg", &why));
  EXPECT_NE(why.find("none.jpg"), std::string::npos) << why;
  // The folder may be absent or present but empty; what matters is that no file was left in it.
  EXPECT_FALSE(fs::exists(applied.folder()) && !fs::is_empty(applied.folder()));
}

}  // namespace
}  // namespace desktop
