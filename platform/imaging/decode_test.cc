#include "platform/imaging/decode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "platform/imaging/encode.h"
#include "platform/imaging/gaussian_blur.h"
#include "platform/imaging/make.h"
#include "testing/temporary_folder.h"

namespace imaging {
namespace {

constexpr Size kScreen{750, 1334};

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The pixel at (x, y), as r, g, b.
std::array<int, 3> pixel(const Image& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * image.bands;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

TEST(DecodeFullScreen, FitsInsideTheScreenKeepingTheAspectAndNeverEnlarges) {
  test_support::TemporaryFolder folder;
  const struct {
    Size photo;
    Size want;
  } cases[] = {
      {{3000, 4000}, {750, 1000}},   // portrait, width limits
      {{1500, 4002}, {500, 1334}},   // tall, height limits
      {{4032, 3024}, {750, 563}},    // landscape
      {{750, 1334}, {750, 1334}},    // exactly the screen
      {{400, 300}, {400, 300}},      // smaller than the screen keeps its size
  };
  for (const auto& c : cases) {
    const auto path = folder / ("p" + std::to_string(c.photo.width) + "x" + std::to_string(c.photo.height) + ".jpg");
    ASSERT_TRUE(writeJpeg(*patternImage(c.photo), path));
    DecodeResult r = decodeFullScreen(path, kScreen);
    ASSERT_TRUE(r.image) << r.error;
    EXPECT_EQ(r.image->size(), c.want) << "photo " << c.photo.width << "x" << c.photo.height;
    EXPECT_EQ(r.image->bands, 3);
    EXPECT_EQ(r.image->pixels.size(), static_cast<std::size_t>(c.want.width) * c.want.height * 3);
  }
}

TEST(DecodeFullScreen, AppliesTheOrientationBeforeFitting) {
  test_support::TemporaryFolder folder;
  // Landscape pixels stored with "rotate 90 clockwise to view": the photo is portrait.
  auto stored = solidImage({1600, 800}, 0, 0, 255);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      std::size_t i = (static_cast<std::size_t>(y) * stored->width + x) * 3;
      stored->pixels[i] = 255;
      stored->pixels[i + 2] = 0;
    }
  }
  const auto path = folder / "rotated.jpg";
  ASSERT_TRUE(writeJpeg(*stored, path, 95, 6));
  DecodeResult r = decodeFullScreen(path, kScreen);
  ASSERT_TRUE(r.image) << r.error;
  EXPECT_EQ(r.image->size(), (Size{667, 1334}));
  // The stored top-left (red) corner is now the top-right one.
  EXPECT_GT(pixel(*r.image, r.image->width - 5, 5)[0], 200);
  EXPECT_LT(pixel(*r.image, 5, 5)[0], 60);
}

TEST(DecodeFullScreen, FileNamesAreNeverReadAsLoaderOptions) {
  test_support::TemporaryFolder folder;
  const auto path = folder / "beach[shrink=8].jpg";
  ASSERT_TRUE(writeJpeg(*patternImage({400, 300}), path));
  DecodeResult r = decodeFullScreen(path, kScreen);
  ASSERT_TRUE(r.image) << r.error;
  EXPECT_EQ(r.image->size(), (Size{400, 300}));
}

TEST(DecodeFullScreen, BadFilesFailWithAnErrorNamingTheFile) {
  test_support::TemporaryFolder folder;
  auto good = encodeImage(*patternImage({800, 600}), ImageFormat::Jpeg);
  ASSERT_TRUE(good);
  const std::string jpeg(good->begin(), good->end());
  writeBytes(folder / "empty.jpg", "");
  writeBytes(folder / "notes.jpg", "these are not the pixels you are looking for\n");
  writeBytes(folder / "truncated.jpg", jpeg.substr(0, jpeg.size() / 3));
  // A PNG claiming 400 megapixels, with no pixel data at all.
  writeBytes(folder / "bomb.png",
             std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x4e\x20\x00\x00\x4e\x20"
                         "\x08\x02\x00\x00\x00\x6c\x12\xd1\x6e\x00\x00\x00\x08\x49\x44\x41\x54\x78\x9c\x03\x00\x00\x00\x00"
                         "\x01\x48\x06\x89\xd2\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                         65));
  std::filesystem::create_directory(folder / "folder.jpg");

  const char* names[] = {"empty.jpg", "notes.jpg", "truncated.jpg", "bomb.png", "folder.jpg", "missing.jpg"};
  for (const char* name : names) {
    const auto path = folder / name;
    // The image library's own warnings (one per broken tile) stay out of standard error: the result
    // is the one report.
    ::testing::internal::CaptureStderr();
    DecodeResult r = decodeFullScreen(path, kScreen);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << name;
    EXPECT_FALSE(r.image) << name;
    EXPECT_NE(r.error.find(path.string()), std::string::npos) << name << ": " << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << name << ": " << r.error;
  }
  EXPECT_NE(decodeFullScreen(folder / "bomb.png", kScreen).error.find("larger than the 100-megapixel limit ("), std::string::npos);
}

// Only the loaders made for photos read a photo: a document, a drawing or a text of numbers named as
// a photo is refused, as is a format the photo loaders do not cover, whatever the name says.
TEST(DecodeFullScreen, FilesOtherThanPhotosAreRefusedWhateverTheirName) {
  test_support::TemporaryFolder folder;
  const std::pair<const char*, std::string> files[] = {
      {"document.jpg", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids "
                       "[3 0 R] /Count 1 >> endobj\n3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 64 64] >> "
                       "endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"},
      {"drawing.jpg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"><rect width=\"64\" "
                      "height=\"64\" fill=\"red\"/></svg>\n"},
      {"numbers.jpg", "2 2\n1 2\n3 4\n"},
      {"numbers.mat", "2 2\n1 2\n3 4\n"},
      {"grey.jpg", "P5\n2 2\n255\n\x01\x02\x03\x04"},
  };
  for (const auto& [name, bytes] : files) {
    writeBytes(folder / name, bytes);
    const DecodeResult r = decodeFullScreen(folder / name, kScreen);
    EXPECT_FALSE(r.image) << name << " was read as a photo";
    EXPECT_NE(r.error.find(name), std::string::npos) << name << ": " << r.error;
  }
}

TEST(DecodeFullScreen, UnreadableFileFails) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  test_support::TemporaryFolder folder;
  const auto path = folder / "locked.jpg";
  ASSERT_TRUE(writeJpeg(*patternImage({100, 100}), path));
  std::filesystem::permissions(path, std::filesystem::perms::none);
  EXPECT_FALSE(decodeFullScreen(path, kScreen).image);
}

TEST(DecodeFile, KeepsTheWholeSizeAndDecodesPng) {
  test_support::TemporaryFolder folder;
  const auto path = folder / "big.png";
  ASSERT_TRUE(writePng(*patternImage({2000, 1500}), path));
  DecodeResult r = decodeFile(path);
  ASSERT_TRUE(r.image) << r.error;
  EXPECT_EQ(r.image->size(), (Size{2000, 1500}));
  EXPECT_EQ(r.image->pixels, patternImage({2000, 1500})->pixels);  // PNG is lossless
}

TEST(FitInside, FitsAndRefusesEmptyInput) {
  auto image = patternImage({1500, 2000});
  auto fitted = fitInside(*image, kScreen);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->size(), (Size{750, 1000}));

  auto small = fitInside(*solidImage({10, 10}, 1, 2, 3), kScreen);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->pixels, solidImage({10, 10}, 1, 2, 3)->pixels);

  EXPECT_FALSE(fitInside(*image, {0, 100}));
  EXPECT_FALSE(fitInside(Image{}, kScreen));
}

TEST(FittedSize, LimitingSideIsExactAndNoSideVanishes) {
  const struct {
    Size in, screen, want;
  } cases[] = {
      {{3000, 4000}, {750, 1334}, {750, 1000}},
      {{10000, 10}, {750, 1334}, {750, 1}},
      {{1, 100000}, {750, 1334}, {1, 1334}},
      {{750, 1335}, {750, 1334}, {749, 1334}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fittedSize(c.in, c.screen), c.want) << c.in.width << "x" << c.in.height;
  }
}

}  // namespace
}  // namespace imaging

namespace imaging {
namespace {

TEST(JpegShrinkFactor, TheLargestScaleThatStillCoversTheFit) {
  const struct {
    Size stored, fit;
    int want;
  } cases[] = {
      {{4000, 3000}, {1242, 932}, 2},   // a 12 MP photo on a large screen: 3.2 times, so 2
      {{4000, 3000}, {750, 563}, 4},    // 5.3 times
      {{4000, 3000}, {400, 300}, 8},    // 10 times: 8 is the most
      {{4001, 3001}, {1001, 751}, 4},   // scaled sizes round up: 1001 x 751 covers exactly
      {{4000, 3000}, {1001, 750}, 2},   // one pixel short at 4
      {{750, 1334}, {750, 1334}, 1},    // already the fit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jpegShrinkFactor(c.stored, c.fit), c.want) << c.stored.width << "x" << c.stored.height << " -> "
                                                         << c.fit.width << "x" << c.fit.height;
  }
}

// Decoded at a DCT scale and resized once, the picture still matches the plain way (decoded whole,
// then fitted) closely, turned or not.
TEST(DecodeFullScreen, ShrinkOnLoadMatchesDecodingWholeThenFitting) {
  test_support::TemporaryFolder folder;
  for (int orientation : {1, 6}) {
    const auto path = folder / ("big" + std::to_string(orientation) + ".jpg");
    ASSERT_TRUE(writeJpeg(*patternImage({2400, 1800}, 9), path, 95, orientation));
    DecodeResult lean = decodeFullScreen(path, {500, 500});
    ASSERT_TRUE(lean.image) << lean.error;
    DecodeResult whole = decodeFile(path);
    ASSERT_TRUE(whole.image) << whole.error;
    auto plain = fitInside(*whole.image, {500, 500});
    ASSERT_EQ(lean.image->size(), plain->size());
    double total = 0;
    for (std::size_t i = 0; i < plain->pixels.size(); ++i) total += std::abs(lean.image->pixels[i] - plain->pixels[i]);
    EXPECT_LT(total / plain->pixels.size(), 3) << "orientation " << orientation;
  }
}

}  // namespace
}  // namespace imaging

namespace imaging {
namespace {

double psnr(const Image& a, const Image& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = static_cast<double>(a.pixels[i]) - b.pixels[i];
    sum += d * d;
  }
  const double mse = sum / a.pixels.size();
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Decoded only as finely as the blur that follows lets detail survive, the blurred wallpaper stays
// above 50 dB of the same pipeline done exactly: the whole photo decoded, fitted, blurred.
TEST(DecodeFullScreenForBlur, BlurredStaysAbove50DecibelsOfDecodingEverything) {
  test_support::TemporaryFolder folder;
  const auto path = folder / "camera.jpg";
  ASSERT_TRUE(writeJpeg(*patternImage({4000, 3000}, 5), path, 92));
  const Size screen{1242, 2208};
  DecodeResult whole = decodeFile(path);
  ASSERT_TRUE(whole.image) << whole.error;
  const auto exactFit = fitInside(*whole.image, screen);
  for (double sigma : {1.0, 2.0, 5.0, 10.0, 20.0, 40.0}) {
    DecodeResult lean = decodeFullScreenForBlur(path, screen, sigma);
    ASSERT_TRUE(lean.image) << lean.error;
    ASSERT_EQ(lean.image->size(), exactFit->size());
    const double db = psnr(gaussianBlur(*lean.image, sigma), gaussianBlur(*exactFit, sigma));
    EXPECT_GE(db, 50) << "sigma " << sigma;
  }
}

}  // namespace
}  // namespace imaging
