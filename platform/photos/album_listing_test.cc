#include "platform/photos/album_listing.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/glib_run_loop.h"
#include "testing/temporary_folder.h"
#include "platform/photos/folder_watch.h"

namespace photos {
namespace {

namespace fs = std::filesystem;

// A photos folder of albums of empty files (the listing reads names, never pixels).
class AlbumListingTest : public testing::Test {
 protected:
  void addPhoto(const std::string& album, const std::string& name) {
    fs::create_directories(folder_ / album);
    std::ofstream(folder_ / album / name) << "x";
  }
  // File system times move in coarse ticks: push the folder's time on, so a change made within the
  // tick of the last stamp still shows.
  void touch(const fs::path& dir) {
    static int step = 0;
    fs::last_write_time(dir, fs::file_time_type::clock::now() + std::chrono::seconds(10 + step++));
  }
  static std::vector<std::string> names(const FolderScan& scan) {
    std::vector<std::string> out;
    for (const auto& album : scan.albums) {
      for (const auto& photo : album.photos) out.push_back(album.name + "/" + photo.fileName);
    }
    return out;
  }

  test_support::TemporaryFolder tmp_;
  fs::path folder_ = tmp_ / "Albums";
};

TEST_F(AlbumListingTest, KeptWhileNoFolderChangesReadAgainWhenOneDoes) {
  addPhoto("Travel", "b.jpg");
  addPhoto("Travel", "a.jpg");
  addPhoto("Family", "c.png");
  AlbumListing listing(folder_, std::chrono::nanoseconds(0));
  const auto first = listing.current();
  EXPECT_EQ(names(*first), (std::vector<std::string>{"Family/c.png", "Travel/a.jpg", "Travel/b.jpg"}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(listing.current(), first);
  EXPECT_EQ(listing.scans(), 1);

  // A photo added to an album: that album's folder changed.
  addPhoto("Travel", "0.jpg");
  touch(folder_ / "Travel");
  EXPECT_EQ(names(*listing.current()),
            (std::vector<std::string>{"Family/c.png", "Travel/0.jpg", "Travel/a.jpg", "Travel/b.jpg"}));
  // An album renamed: the photos folder changed.
  fs::rename(folder_ / "Family", folder_ / "Home");
  touch(folder_);
  EXPECT_EQ(names(*listing.current()),
            (std::vector<std::string>{"Home/c.png", "Travel/0.jpg", "Travel/a.jpg", "Travel/b.jpg"}));
  // Told of a change: read again even with no time moved.
  const int before = listing.scans();
  listing.invalidate();
  listing.current();
  EXPECT_EQ(listing.scans(), before + 1);
}

TEST_F(AlbumListingTest, AFolderChangedJustNowIsNotTrusted) {
  addPhoto("Travel", "a.jpg");
  AlbumListing listing(folder_);  // folders made a moment ago: within the settle margin
  listing.current();
  listing.current();
  EXPECT_EQ(listing.scans(), 2);
}

TEST_F(AlbumListingTest, AScanAheadIsWaitedForNotRepeated) {
  addPhoto("Travel", "a.jpg");
  AlbumListing listing(folder_, std::chrono::nanoseconds(0));
  listing.scanAhead();
  EXPECT_EQ(names(*listing.current()), (std::vector<std::string>{"Travel/a.jpg"}));
  EXPECT_EQ(listing.scans(), 1);
}

TEST_F(AlbumListingTest, AMissingFolderIsAnErrorAndItsReturnIsSeen) {
  AlbumListing listing(folder_, std::chrono::nanoseconds(0));
  EXPECT_TRUE(listing.current()->error);
  addPhoto("Travel", "a.jpg");
  EXPECT_FALSE(listing.current()->error);
  EXPECT_EQ(names(*listing.current()), (std::vector<std::string>{"Travel/a.jpg"}));
}

// On the real loop the folder is watched: a change drops the listing and it is read again ahead, on a
// worker thread, without anyone asking.
TEST_F(AlbumListingTest, TheWatchReadsTheFolderAgainAheadAfterAChange) {
  addPhoto("Travel", "a.jpg");
  foundation::GlibRunLoop loop;
  auto listing = std::make_shared<AlbumListing>(folder_, std::chrono::nanoseconds(0));
  FolderWatch watch(loop, folder_, listing);
  ASSERT_TRUE(loop.runUntil([&] { return listing->scans() == 1 && !listing->scanning(); }, std::chrono::seconds(10)));
  loop.runUntilIdle();  // the album folders get their monitors
  addPhoto("Travel", "b.jpg");
  ASSERT_TRUE(loop.runUntil([&] { return listing->scans() == 2 && !listing->scanning(); }, std::chrono::seconds(10)));
  EXPECT_EQ(names(*listing->current()), (std::vector<std::string>{"Travel/a.jpg", "Travel/b.jpg"}));
  EXPECT_EQ(listing->scans(), 2);
}

}  // namespace
}  // namespace photos
