/*
 * Writes small files into a temporary folder and checks that a valid PNG header gives the image's
 * size, while anything else gives none.
 */
#include "platform/uikit/image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temporary_folder.h"

namespace uikit {
namespace {

namespace fs = std::filesystem;

class ImageFile : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  test_support::TemporaryFolder dir_;
};

// Signature and IHDR of a 2 x 3 image.
const std::string kPngHead = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8) +
                             std::string("\0\0\0\x02\0\0\0\x03\x08\x06\0\0\0", 13);

TEST_F(ImageFile, ReadsThePngHeader) {
  // These 29 bytes hold no pixel data; the header alone is enough.
  ImageRef image = Image::imageWithContentsOfFile(write("icon.png", kPngHead));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->path().filename(), "icon.png");
  EXPECT_EQ(image->pixelWidth(), 2);
  EXPECT_EQ(image->pixelHeight(), 3);
}

TEST_F(ImageFile, MissingTruncatedOrForeignFilesGiveNone) {
  EXPECT_FALSE(Image::imageWithContentsOfFile(dir_ / "missing.png"));
  // Twenty bytes end right after the width, four short of what the reader needs.
  EXPECT_FALSE(Image::imageWithContentsOfFile(write("short.png", kPngHead.substr(0, 20))));
  EXPECT_FALSE(Image::imageWithContentsOfFile(write("text.png", "just some text, not an image")));
  std::string zeroWide = kPngHead;
  // Bytes 16 to 19 hold the width, so clearing the last turns 2 into 0.
  zeroWide[19] = 0;
  EXPECT_FALSE(Image::imageWithContentsOfFile(write("zero.png", zeroWide)));
  // A directory is not a readable file, so it gives none too.
  EXPECT_FALSE(Image::imageWithContentsOfFile(dir_.path()));
}

}  // namespace
}  // namespace uikit
