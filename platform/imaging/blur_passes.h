// The two passes of the Gaussian blur, built for every vector unit Highway knows and picked at run
// time for the machine's own.
//
// The vertical pass walks down the image a stripe of rows at a time, each stripe in the core's own
// cache, bands of neighbouring samples side by side in the lanes (each column's filter state in
// registers, and kept between stripes), and leaves linear light in 16 bits row by row. The horizontal pass takes kRowsPerBand rows
// at a time, turns each block of 8 samples by 8 rows in registers so that the rows lie side by side in
// the lanes, filters along the row, and turns the result back the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging::blur {

// Samples (pixels times bands) a vertical band holds side by side, and a piece of the vertical pass.
inline constexpr int kBandSamples = 64;
inline constexpr int kChunkSamples = 2 * kBandSamples;
// Rows the horizontal pass filters side by side.
inline constexpr int kRowsPerBand = 16;

// What one direction of the blur does along a line.
struct Filter {
  bool recursive = false;
  // Two second-order sections (see recursive_gaussian.h), forwards and backwards.
  struct Section {
    float n0, n1, m1, m2, d1, d2, forwardGain, backwardGain;
  } sections[2]{};
  std::vector<float> kernel;  // the sampled kernel's centre and one side, for the non-recursive case
};

// What both passes share: the image and the linear light between them.
struct Plan {
  const Filter* filter;
  const std::uint8_t* src;
  std::uint8_t* dst;
  // Linear light after the vertical pass (colour weighted by alpha), 0 to 65535, row by row with
  // `stride` samples a row: steps of 1/65535 land within a few hundredths of a level even in the
  // darkest levels.
  std::uint16_t* between;
  std::size_t stride;  // a multiple of kBandSamples, at least width * bands
  int width, height, bands;
  const float* toLinear;  // srgb::toLinearTable(), for the samples taken one at a time
};

// Scratch one thread needs for either pass; kept by the caller from one band to the next.
std::size_t scratchFloats(const Plan& plan);

// The vertical pass over samples first .. first + kChunkSamples - 1 of every row (those past the end
// of a row are left out).
void verticalChunk(const Plan& plan, int first, float* scratch);

// The horizontal pass over rows first .. first + kRowsPerBand - 1 (those past the last are left out).
void horizontalBand(const Plan& plan, int first, float* scratch);

// Large standard deviations: the image halved each way in linear light (each sample of the half from
// four rows and four columns, weights 1 3 3 1 over 8), blurred there by the recursive filter with the
// deviation left once the halving's own spread is taken out, and doubled back by Catmull-Rom
// interpolation. A Gaussian that wide holds nothing the half cannot, so the result matches the blur
// done whole to within the rounding to levels, at a quarter of the filtering; the half is encoded to
// sRGB levels before the doubling, which so interpolates levels (across a blur that wide light and
// levels interpolate alike), and the curve is computed for a quarter of the samples. The half reaches kHalvingMargin pixels past each border, so the repeated border of the
// whole image is what the half repeats too.
inline constexpr int kHalvingMargin = 4;
inline constexpr double kHalvingVariance = 0.75;  // of the 1 3 3 1 weights, in pixels squared

struct HalvedPlan {
  const Filter* filter;  // recursive, for the half's own deviation
  const std::uint8_t* src;
  std::uint8_t* dst;
  int width, height;  // of the image, 3 bands
  int halfWidth, halfHeight;
  // The half, halfStride samples a row (a multiple of kBandSamples): filtered along its rows, in
  // linear light from 0 to 65535; then down its columns, as sRGB levels in steps of 1/256.
  std::uint16_t* along;
  std::uint16_t* down;
  std::size_t halfStride;
};

std::size_t halvedScratchFloats(const HalvedPlan& plan);

// Rows first .. first + kRowsPerBand - 1 of the half (those past its last are left out): made from
// the image and filtered along.
void halvedRows(const HalvedPlan& plan, int first, float* scratch);

// Samples first .. first + kChunkSamples - 1 of every row of the half, filtered down.
void halvedColumns(const HalvedPlan& plan, int first, float* scratch);

// Rows first .. first + kRowsPerBand - 1 of the image (those past its last are left out), doubled
// back from the half and encoded.
void doubledRows(const HalvedPlan& plan, int first, float* scratch);

}  // namespace imaging::blur
