#include "platform/photos/folder_library.h"

#include <gtest/gtest.h>

#include "platform/imaging/image_origins.h"
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/virtual_run_loop.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/make.h"
#include "platform/photos/folder_scan.h"
#include "platform/photos/test_walk.h"
#include "testing/temporary_folder.h"

namespace photos {
namespace {

namespace fs = std::filesystem;
using testing_walk::assetsOf;
using testing_walk::walk;
using Lines = std::vector<std::string>;

class FolderLibraryTest : public testing::Test {
 protected:
  // The empty photos folder must exist up front: without it a walk ends in the failure block
  // instead of listing no albums.
  void SetUp() override { fs::create_directories(photos_); }

  // A real photo: JPEG or PNG by the name's extension (any other extension gets JPEG bytes).
  void photo(const fs::path& path, imaging::Size size = {8, 6}) {
    // The path may name an album that does not exist yet; a folder that is already there is no
    // error.
    fs::create_directories(path.parent_path());
    auto image = imaging::patternImage(size, 1);
    std::string ext = path.extension().string();
    bool ok = ext == ".png" || ext == ".PNG" ? imaging::writePng(*image, path) : imaging::writeJpeg(*image, path);
    // A fatal assertion in a helper leaves only the helper: the test is marked failed but carries
    // on with its next line.
    ASSERT_TRUE(ok) << path;
  }
  void text(const fs::path& path, const std::string& contents = "not a photo") {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << contents;
  }

  // Runs one walk and looks at every group inside it: "Name[count]: 0:a.jpg 1:b.png".
  Lines walkWithAssets(FolderLibrary& library) {
    Lines seen;
    // The library object is a temporary that is gone at the end of this statement, before the loop
    // is drained, so the walk has to keep what it needs alive by itself.
    library.makeLibrary()->enumerateGroups(
        kAllGroupTypes,
        [&](const Group* group, bool&) {
          if (!group) return seen.push_back("end");
          std::string line = testing_walk::describe(*group) + ":";
          // The assets are read here, inside the callback, because the group is valid only during
          // this call.
          for (const auto& a : assetsOf(*group)) line += " " + a;
          seen.push_back(line);
        },
        [&](const Error& error) { seen.push_back("error: " + error.description); });
    // The callbacks hold `seen` by reference, so the walk must finish before this function
    // returns.
    loop_.drain();
    return seen;
  }

  // The order of these members matters: photos_ is built from tmp_, and library_ from loop_ and
  // photos_. Destruction runs in reverse, so the library goes before the loop it refers to.
  test_support::TemporaryFolder tmp_;
  fs::path photos_ = tmp_ / "Albums";
  foundation::VirtualRunLoop loop_{foundation::TimePoint{}};
  FolderLibrary library_{loop_, photos_, {10, 10}};
};

// Only the text after the last dot counts: "a.jpg.txt" is judged by "txt" and "archive.tar.png" by
// "png". A dot in first place starts no extension, which rules out ".jpg", and "a." leaves an
// empty one that matches nothing.
TEST(PhotoFileName, ImageExtensionsInAnyCase) {
  const struct { const char* name; bool photo; } cases[] = {
      {"a.jpg", true},   {"a.JPG", true},   {"a.Jpeg", true},  {"a.png", true},  {"a.gif", true},
      {"a.tif", true},   {"a.TIFF", true},  {"a.webp", true},  {"a.heic", true}, {"a.HEIF", true},
      {"a.txt", false},  {"jpg", false},    {".jpg", false},   {"a.jpg.txt", false}, {"a.", false},
      {"a.jpgx", false}, {"a.pjpg", false}, {"archive.tar.png", true}};
  for (const auto& c : cases) EXPECT_EQ(isPhotoFileName(c.name), c.photo) << "name: '" << c.name << "'";
}

TEST_F(FolderLibraryTest, AlbumsAndPhotosInByteOrderWithoutHiddenOrOtherEntries) {
  photo(photos_ / "Beach" / "b.png");
  photo(photos_ / "Beach" / "a.JPG");
  photo(photos_ / "Beach" / "B.jpeg");
  photo(photos_ / "Beach" / ".c.jpg");                 // hidden
  text(photos_ / "Beach" / "readme.txt");              // not an image
  photo(photos_ / "Beach" / "nested" / "deep.jpg");    // not directly inside
  // The name passes the extension check, so this entry tests that its kind is looked at too.
  fs::create_directories(photos_ / "Beach" / "folder.jpg");  // a folder, not a file
  fs::create_directories(photos_ / "Zoo");             // empty album
  photo(photos_ / "apple" / "x.jpg");
  photo(photos_ / "\xC3\x89t\xC3\xA9" / "y.jpg");      // "Été": bytes above ASCII sort last
  photo(photos_ / ".hidden" / "z.jpg");
  photo(photos_ / "loose.jpg");                        // a file at the top is no album

  // Names compare as unsigned bytes: "B" (0x42) comes before "a" (0x61) and "b" (0x62), and "Zoo"
  // (0x5A) before "apple", with 0xC3 last. The -1 closing each line is the asset walk's final call
  // without an asset.
  EXPECT_EQ(walkWithAssets(library_), (Lines{"Beach[3]: 0:B.jpeg 1:a.JPG 2:b.png -1", "Zoo[0]: -1",
                                             "apple[1]: 0:x.jpg -1", "\xC3\x89t\xC3\xA9[1]: 0:y.jpg -1", "end"}));
}

TEST_F(FolderLibraryTest, CallbacksComeAfterTheStartingCallAndStopEndsTheWalk) {
  for (const char* album : {"A", "B", "C"}) fs::create_directories(photos_ / album);
  EXPECT_EQ(walk(library_, loop_), (Lines{"A[0]", "B[0]", "C[0]", "end"}));
  // Positions count from 0, so stopping at 1 still shows "B[0]" but neither "C[0]" nor the closing
  // call.
  EXPECT_EQ(walk(library_, loop_, /*stopAt=*/1), (Lines{"A[0]", "B[0]"}));
  // Position 3 is the closing call itself; setting `stop` there comes too late to change anything.
  EXPECT_EQ(walk(library_, loop_, /*stopAt=*/3), (Lines{"A[0]", "B[0]", "C[0]", "end"}));
}

TEST_F(FolderLibraryTest, TheFolderIsReadWhenTheWalkRuns) {
  auto library = library_.makeLibrary();
  Lines seen;
  library->enumerateGroups(kAllGroupTypes, [&](const Group* g, bool&) { seen.push_back(g ? *g->name() : "end"); }, {});
  // Dropping the library and then adding the album, both before the drain, shows that the pending
  // walk needs no library object and reads the disk only when it runs.
  library.reset();
  fs::create_directories(photos_ / "Added later");
  loop_.drain();
  EXPECT_EQ(seen, (Lines{"Added later", "end"}));
}

TEST_F(FolderLibraryTest, EmptyFolderGivesOnlyTheClosingCall) { EXPECT_EQ(walk(library_, loop_), (Lines{"end"})); }

TEST_F(FolderLibraryTest, UnreadablePhotosFolderCallsTheFailureBlockSayingWhatFailed) {
  FolderLibrary missing{loop_, tmp_ / "nowhere", {10, 10}};
  // A missing folder already fails when scanPhotosFolder makes its path canonical. The plain file
  // below gets past that step and fails when opened as a folder, hence the different reason.
  EXPECT_EQ(walk(missing, loop_),
            (Lines{"error: The photos folder " + (tmp_ / "nowhere").string() + " cannot be read: No such file or directory"}));

  text(tmp_ / "file");
  FolderLibrary notAFolder{loop_, tmp_ / "file", {10, 10}};
  EXPECT_EQ(walk(notAFolder, loop_),
            (Lines{"error: The photos folder " + (tmp_ / "file").string() + " cannot be read: Not a directory"}));
}

TEST_F(FolderLibraryTest, UnreadableAlbumIsLeftOut) {
  // Mode 0 does not keep root out, so "Locked" would be listed and the expectation below would
  // fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  fs::create_directories(photos_ / "Locked");
  fs::create_directories(photos_ / "Open");
  ::chmod((photos_ / "Locked").c_str(), 0);
  // An album that cannot be opened is skipped without an error, so the walk still reaches its
  // closing call.
  EXPECT_EQ(walk(library_, loop_), (Lines{"Open[0]", "end"}));
  ::chmod((photos_ / "Locked").c_str(), 0755);
}

TEST_F(FolderLibraryTest, AssetsDecodeFittedWithTheirOriginOrSayWhyNot) {
  photo(photos_ / "Travel" / "a.jpg", {40, 20});
  text(photos_ / "Travel" / "b.jpg");  // not really a JPEG
  // Counts assets whose checks ran to the end. A failed ASSERT_NE leaves only the inner lambda,
  // before the increment, so the total of 2 also catches a skipped asset.
  int checked = 0;
  library_.makeLibrary()->enumerateGroups(
      kAllGroupTypes,
      [&](const Group* group, bool&) {
        if (!group) return;
        group->enumerateAssets([&](const Asset* asset, std::int64_t index, bool&) {
          if (!asset) return;
          std::string why;
          if (index == 0) {
            imaging::ImageRef image = asset->fullScreenImage({10, 10}, &why);
            ASSERT_NE(image, nullptr) << why;
            // The 40 by 20 photo is scaled by the smaller of 10/40 and 10/20, which is 0.25,
            // giving 10 by 5.
            EXPECT_EQ(image->size(), (imaging::Size{10, 5}));
            EXPECT_EQ(imaging::originOf(*image), (imaging::ImageOrigin{"Travel", 0, "a.jpg"}));
            // An empty size stands for the library's screen.
            imaging::ImageRef fallback = asset->fullScreenImage({0, 0});
            ASSERT_NE(fallback, nullptr);
            EXPECT_EQ(fallback->size(), (imaging::Size{10, 5}));
          } else {
            EXPECT_EQ(asset->fullScreenImage({10, 10}, &why), nullptr);
            // The reason alone: the caller names the photo, and the machine's folders stay out of logs.
            EXPECT_FALSE(why.empty());
            EXPECT_EQ(why.find(tmp_.path().string()), std::string::npos) << why;
          }
          ++checked;
        });
      },
      {});
  loop_.drain();
  EXPECT_EQ(checked, 2);
}

// A photo that failed to decode is known as such by later walks, reached by its index without a walk
// to it, until its folder changes.
TEST_F(FolderLibraryTest, APhotoThatFailedIsKnownUnreadableUntilItsFolderChanges) {
  FolderLibrary library(loop_, photos_, {10, 10}, std::chrono::nanoseconds(0));
  photo(photos_ / "Travel" / "a.jpg");
  text(photos_ / "Travel" / "b.jpg");
  // Per walk: for indices 0, 1 and 5, whether the asset was known unreadable ("u"), else what
  // decoding it gave ("ok", "bad"); "-" when the group has no such asset.
  const auto look = [&] {
    std::string seen;
    library.makeLibrary()->enumerateGroups(
        kAllGroupTypes,
        [&](const Group* group, bool&) {
          if (!group) return;
          for (std::int64_t at : {0, 1, 5}) {
            std::string one = "-";
            group->enumerateAssetsAt(at, [&](const Asset* asset, std::int64_t index, bool&) {
              EXPECT_EQ(index, at);
              one = asset->knownUnreadable() ? "u" : asset->fullScreenImage({10, 10}) ? "ok" : "bad";
            });
            seen += one + " ";
          }
        },
        {});
    loop_.drain();
    return seen;
  };
  EXPECT_EQ(look(), "ok bad - ");
  EXPECT_EQ(look(), "ok u - ");
  // A change to the folder (here a photo added) has it read again: every photo is tried afresh. (A
  // pause first, so the folder's time surely moves past the coarse tick it was read in.)
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  photo(photos_ / "Travel" / "c.jpg");
  EXPECT_EQ(look(), "ok bad - ");
}

TEST_F(FolderLibraryTest, SymlinksAreFollowedOnlyInsideThePhotosFolder) {
  photo(photos_ / "Travel" / "a.jpg");
  photo(tmp_ / "outside" / "secret.jpg");
  fs::create_directory_symlink(photos_ / "Travel", photos_ / "Favourites");      // inside: an album
  fs::create_directory_symlink(tmp_ / "outside", photos_ / "Elsewhere");         // outside: left out
  // This link resolves to the photos folder itself, which is not strictly inside it; following it
  // would make the library an album of its own.
  fs::create_directory_symlink(photos_, photos_ / "Loop");                       // the folder itself
  fs::create_symlink(photos_ / "Travel" / "a.jpg", photos_ / "Travel" / "b.jpg");  // inside: a photo
  fs::create_symlink(tmp_ / "outside" / "secret.jpg", photos_ / "Travel" / "c.jpg");
  // A relative target starts from the link's own folder: two levels up from "Travel" is the
  // temporary folder, so this names the same outside file as "c.jpg".
  fs::create_symlink("../../outside/secret.jpg", photos_ / "Travel" / "d.jpg");   // relative, outside
  fs::create_symlink(photos_ / "Travel" / "gone.jpg", photos_ / "Travel" / "e.jpg");  // dangling

  // "Favourites" is read through its target, so it shows the same two photos as "Travel", the
  // inside link "b.jpg" included.
  EXPECT_EQ(walkWithAssets(library_),
            (Lines{"Favourites[2]: 0:a.jpg 1:b.jpg -1", "Travel[2]: 0:a.jpg 1:b.jpg -1", "end"}));
}

TEST_F(FolderLibraryTest, APhotoSwappedForAnOutsideSymlinkAfterTheScanIsNotRead) {
  photo(photos_ / "Travel" / "a.jpg");
  photo(tmp_ / "outside" / "secret.jpg");
  bool checked = false;
  library_.makeLibrary()->enumerateGroups(
      kAllGroupTypes,
      [&](const Group* group, bool&) {
        if (!group) return;
        group->enumerateAssets([&](const Asset* asset, std::int64_t, bool&) {
          if (!asset) return;
          // The scan has already listed "a.jpg" as a regular file by now, so only a check made at
          // decoding time can notice the swap. The old file goes first because a symlink cannot be
          // created over an existing name.
          fs::remove(photos_ / "Travel" / "a.jpg");
          fs::create_symlink(tmp_ / "outside" / "secret.jpg", photos_ / "Travel" / "a.jpg");
          std::string why;
          EXPECT_EQ(asset->fullScreenImage({10, 10}, &why), nullptr);
          EXPECT_EQ(why, "not a photo inside the photos folder any more");
          checked = true;
        });
      },
      {});
  loop_.drain();
  EXPECT_TRUE(checked);
}

TEST(FolderLibraryDefaults, PhotosFolderLiesUnderTheDeviceRoot) {
  // The absolute device path is kept whole below the root, rather than replacing it as joining two
  // absolute paths with `/` would.
  EXPECT_EQ(FolderLibrary::defaultFolder(foundation::DeviceRoot("/tmp/root")), fs::path("/tmp/root/var/mobile/Media/Albums"));
}

}  // namespace
}  // namespace photos
