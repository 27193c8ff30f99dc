/*
 * Feeds hand-made events to the store over real files in a temporary folder. One test follows
 * copies through replacement and eviction; the other gives only events that must leave the list
 * empty.
 */
#include "hosts/settings_web/recent_wallpapers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temporary_folder.h"

namespace hosts::web {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
  // before the event is heard.
  std::ofstream(file, std::ios::binary) << bytes;
}

Json applied(const std::string& path, int screen = 2) {
  return Json{{"event", "wallpaper"}, {"screen", screen}, {"album", "Travel"}, {"asset", "IMG_0001.jpg"},
              {"blurred", true}, {"radius", 5}, {"path", path}};
}

TEST(RecentWallpapers, KeepsEachAppliedFileAsItWasThenNewestFirstAndBounded) {
  test_support::TemporaryFolder root;
  const std::string lock = "var/mobile/Library/SpringBoard/LockBackground.jpg";
  RecentWallpapers recent(root.path());
  write(root.path() / lock, "first");
  recent.heard(applied(lock));
  // The next switch replaces the file: the first copy stays as it was applied.
  write(root.path() / lock, "second");
  recent.heard(applied(lock));
  Json list = recent.list();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(*recent.image(list[0]["id"].get<std::uint64_t>()), "second");
  EXPECT_EQ(*recent.image(list[1]["id"].get<std::uint64_t>()), "first");
  EXPECT_EQ(list[1]["radius"], 5);
  // With the two above this makes 17 events; 12 are kept, so ids 6 to 17 remain and id 1 is gone.
  for (std::size_t i = 0; i < RecentWallpapers::kKept + 3; ++i) recent.heard(applied(lock));
  EXPECT_EQ(recent.list().size(), RecentWallpapers::kKept);
  EXPECT_FALSE(recent.image(1)) << "the oldest went";
}

TEST(RecentWallpapers, ReadsOnlyPlainFilesUnderTheRoot) {
  test_support::TemporaryFolder root;
  write(root.path() / "outside.jpg", "secret");
  fs::create_directories(root.path() / "var");
  fs::create_symlink(root.path() / "outside.jpg", root.path() / "var/link.jpg");
  // The root is a subfolder that is not created, so "../outside.jpg" names a file that does exist
  // beside it.
  RecentWallpapers recent(root.path() / "device");
  for (const Json& event : {applied("../outside.jpg"), applied((root.path() / "outside.jpg").string()), applied("var/link.jpg"),
                            applied("missing.jpg"), Json{{"event", "timer"}}, Json("not an object"),
                            Json{{"event", "wallpaper"}, {"path", 5}}}) {
    recent.heard(event);
  }
  // Here the link lies under the root and its target exists, so only the check for links can turn
  // it away.
  RecentWallpapers linked(root.path());
  linked.heard(applied("var/link.jpg"));
  EXPECT_TRUE(recent.list().empty());
  EXPECT_TRUE(linked.list().empty());
}

}  // namespace
}  // namespace hosts::web
