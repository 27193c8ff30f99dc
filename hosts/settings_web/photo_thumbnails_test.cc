/*
 * Checks the thumbnail maker against real files in a temporary folder, with a real run loop and
 * its worker thread. Answers for photos that must be decoded come only while the loop runs, so the
 * fixture's ask() sends the requests and then drives the loop until all are in. The decode count
 * shows whether an answer was shared, kept or made afresh.
 */
#include "hosts/settings_web/photo_thumbnails.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/glib_run_loop.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "testing/temporary_folder.h"

namespace hosts::web {
namespace {

namespace fs = std::filesystem;

// A photo of that size whose every pixel differs from its neighbours, so it encodes as a photo would.
void writePhoto(const fs::path& file, imaging::Size size, int seed = 0) {
  // Three bytes a pixel, filled below.
  imaging::Image image{size.width, size.height, 3, {}};
  image.pixels.resize(static_cast<std::size_t>(size.width) * size.height * 3);
  // Neighbouring bytes differ by 31 or so, modulo 256, and the slow i / 977 term shifts the
  // pattern along the picture; another seed gives another picture of the same size.
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>((i * 31 + i / 977 + seed) & 0xff);
  // A failed ASSERT returns from this helper only; the calling test goes on with the failure
  // recorded.
  ASSERT_TRUE(imaging::writeJpeg(image, file));
}

class PhotoThumbnailsTest : public ::testing::Test {
 protected:
  // Asks for each file at once, then serves until every answer is in.
  std::vector<PhotoThumbnails::Made> ask(PhotoThumbnails& thumbnails, const std::vector<fs::path>& files) {
    // Sized before the first request, because a kept, missing or refused photo is answered inside
    // thumbnail() itself. Each callback writes to its own slot, so answers line up with files
    // whatever order they come in.
    std::vector<PhotoThumbnails::Made> answers(files.size());
    std::size_t answered = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      thumbnails.thumbnail(files[i], [&answers, &answered, i](const PhotoThumbnails::Made& made) {
        answers[i] = made;
        ++answered;
      });
    }
    EXPECT_TRUE(loop_.runUntil([&] { return answered == files.size(); }, std::chrono::seconds(20)));
    return answers;
  }
  // The size of the JPEG a thumbnail is.
  imaging::Size sizeOf(const PhotoThumbnails::Made& made) {
    const fs::path file = folder_.path() / "answer.jpg";
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before its size is read.
    std::ofstream(file, std::ios::binary) << *made.jpeg;
    // An unreadable answer gives the default size, which fails the caller's comparison instead of
    // throwing.
    return imaging::photoSize(file).value_or(imaging::Size{});
  }

  // Each test's PhotoThumbnails is a local of the test body, so it is gone before the loop it
  // posts to.
  foundation::GlibRunLoop loop_;
  test_support::TemporaryFolder folder_;
};

TEST_F(PhotoThumbnailsTest, AreSmallFittedJpegsKeptByTheFilesIdentityAndMadeOncePerFile) {
  PhotoThumbnails thumbnails(loop_);
  const fs::path photo = folder_.path() / "large.jpg", small = folder_.path() / "small.jpg";
  writePhoto(photo, {3000, 2000});
  writePhoto(small, {120, 90});

  // Three asking at once for one photo share one decode.
  auto answers = ask(thumbnails, {photo, photo, photo, small});
  for (const auto& made : answers) ASSERT_EQ(made.status, 200) << made.reason;
  // One decode for the three requests of the large photo and one for the small. The worker counts
  // a decode before posting its answer, so the number is settled once the answers are in.
  EXPECT_EQ(thumbnails.decoded(), 2u);
  // The longer side goes from 3000 to 256, and the other follows: 2000 * 256 / 3000 = 170.7,
  // rounded to 171.
  EXPECT_EQ(sizeOf(answers[0]), (imaging::Size{PhotoThumbnails::kEdge, 171}));
  EXPECT_LT(answers[0].jpeg->size(), fs::file_size(photo) / 20);
  EXPECT_LT(answers[0].jpeg->size(), 64u * 1024);
  // Pointers are compared, not bytes: requests that shared a decode share one string.
  EXPECT_EQ(answers[1].jpeg, answers[0].jpeg);
  // Never enlarged.
  EXPECT_EQ(sizeOf(answers[3]), (imaging::Size{120, 90}));

  // Kept: asked again, it is answered at once, from the same bytes.
  bool atOnce = false;
  // Called without running the loop, so only an answer given inside the call can set the flag.
  thumbnails.thumbnail(photo, [&](const PhotoThumbnails::Made& made) {
    atOnce = true;
    EXPECT_EQ(made.jpeg, answers[0].jpeg);
  });
  EXPECT_TRUE(atOnce);
  EXPECT_EQ(thumbnails.decoded(), 2u);

  // The photo replaced by another of its name is made again, at its own shape.
  writePhoto(folder_.path() / "next.jpg", {1000, 2000}, 7);
  // The rename puts a different inode under the old name, so the file's identity changes and the
  // kept thumbnail no longer matches.
  fs::rename(folder_.path() / "next.jpg", photo);
  answers = ask(thumbnails, {photo});
  ASSERT_EQ(answers[0].status, 200);
  // Here the height is the longer side: 2000 becomes 256 and 1000 becomes 128.
  EXPECT_EQ(sizeOf(answers[0]), (imaging::Size{128, PhotoThumbnails::kEdge}));
  EXPECT_EQ(thumbnails.decoded(), 3u);
}

TEST_F(PhotoThumbnailsTest, ABadOrMissingPhotoIsRefusedWithItsReasonAndNoPathInIt) {
  PhotoThumbnails thumbnails(loop_);
  const fs::path whole = folder_.path() / "whole.jpg";
  writePhoto(whole, {800, 600});
  std::ifstream in(whole, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The first third keeps the JPEG's beginning, so the file starts as a photo and ends too early.
  std::ofstream(folder_.path() / "truncated.jpg", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  std::ofstream(folder_.path() / "text.jpg") << "not a photo at all\n";
  std::ofstream(folder_.path() / "empty.jpg");
  // The link points to a good photo, so its 404 can only come from being a link.
  fs::create_symlink(whole, folder_.path() / "link.jpg");
  fs::create_directory(folder_.path() / "folder.jpg");

  // The 415 cases are regular files that reach the decoder; the 404 ones fail the lstat check and
  // are answered at once without a decode.
  struct Case {
    const char* name;
    int status;
    const char* says;
  } cases[] = {
      {"truncated.jpg", 415, "this photo cannot be shown: "},
      {"text.jpg", 415, "this photo cannot be shown: "},
      {"empty.jpg", 415, "the file is empty"},
      {"link.jpg", 404, "no such photo"},
      {"folder.jpg", 404, "no such photo"},
      {"gone.jpg", 404, "no such photo"},
  };
  std::vector<fs::path> files;
  for (const Case& c : cases) files.push_back(folder_.path() / c.name);
  const auto answers = ask(thumbnails, files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(answers[i].status, cases[i].status) << cases[i].name << ": " << answers[i].reason;
    EXPECT_NE(answers[i].reason.find(cases[i].says), std::string::npos) << cases[i].name << ": " << answers[i].reason;
    // The decoder is given a /proc/self/fd path, and that prefix is cut from its message, so the
    // folder must not show.
    EXPECT_EQ(answers[i].reason.find(folder_.path().string()), std::string::npos) << answers[i].reason;
    EXPECT_FALSE(answers[i].jpeg);
  }
  // A refusal is kept too: a broken photo is not decoded again at every redraw.
  const std::size_t decoded = thumbnails.decoded();
  // The truncated file has not changed, so its identity finds the kept 415.
  EXPECT_EQ(ask(thumbnails, {files[0]})[0].status, 415);
  EXPECT_EQ(thumbnails.decoded(), decoded);
}

TEST_F(PhotoThumbnailsTest, TooManyWaitingAreRefusedAndEveryRequestIsAnswered) {
  const fs::path first = folder_.path() / "0.jpg";
  writePhoto(first, {1600, 1200});
  std::vector<fs::path> files = {first};
  // Sixteen more files than may wait, 80 in all. Each copy has its own inode and so its own key;
  // otherwise the requests would share one job.
  for (std::size_t i = 1; i < PhotoThumbnails::kWaiting + 16; ++i) {
    files.push_back(folder_.path() / (std::to_string(i) + ".jpg"));
    fs::copy_file(first, files.back());
  }
  std::vector<PhotoThumbnails::Made> answers;
  {
    PhotoThumbnails thumbnails(loop_);
    answers = ask(thumbnails, files);
  }
  std::size_t made = 0, refused = 0;
  for (const auto& a : answers) {
    if (a.status == 200) ++made;
    if (a.status == 503) ++refused;
  }
  // Holds as long as the worker takes up fewer than sixteen photos while the 80 requests are made.
  EXPECT_GE(refused, 1u);
  // The first 64 requests find room even if the worker has taken nothing yet.
  EXPECT_GE(made, PhotoThumbnails::kWaiting);
  // No third status occurs, and no answer was left at its default beyond the 200s counted.
  EXPECT_EQ(made + refused, files.size());

  // Those still waiting when the maker goes are answered.
  std::size_t answered = 0;
  {
    PhotoThumbnails thumbnails(loop_);
    // The loop is not run here, so requests are answered either at once with a refusal or by the
    // destructor at the end of this block.
    for (const auto& f : files) thumbnails.thumbnail(f, [&](const PhotoThumbnails::Made&) { ++answered; });
  }
  EXPECT_EQ(answered, files.size());
}

}  // namespace
}  // namespace hosts::web
