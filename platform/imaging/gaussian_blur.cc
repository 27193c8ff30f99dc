#include "platform/imaging/gaussian_blur.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/imaging/blur_kernel.h"
#include "platform/imaging/blur_passes.h"
#include "platform/imaging/large_buffers.h"
#include "platform/imaging/recursive_gaussian.h"
#include "platform/imaging/srgb.h"
#include "platform/imaging/worker_pool.h"

namespace imaging {
namespace {

blur::Filter recursiveFilter(double sigma) {
  blur::Filter f;
  f.recursive = true;
  const auto sections = recursiveGaussian(sigma);
  for (int k = 0; k < 2; ++k) {
    const GaussianSection& s = sections[k];
    f.sections[k] = {static_cast<float>(s.n0), static_cast<float>(s.n1), static_cast<float>(s.m1),
                     static_cast<float>(s.m2), static_cast<float>(s.d1), static_cast<float>(s.d2),
                     static_cast<float>(s.forwardGain), static_cast<float>(s.backwardGain)};
  }
  return f;
}

blur::Filter makeFilter(double sigma) {
  if (sigma >= kRecursiveFromSigma) return recursiveFilter(sigma);
  blur::Filter f;
  const int reach = static_cast<int>(std::ceil(4 * sigma));
  std::vector<double> k(reach + 1);
  double sum = 0;
  for (int i = 0; i <= reach; ++i) {
    k[i] = std::exp(-0.5 * i * i / (sigma * sigma));
    sum += i == 0 ? k[i] : 2 * k[i];
  }
  for (double v : k) f.kernel.push_back(static_cast<float>(v / sum));
  return f;
}

// Memory in huge pages where the system gives them: the passes stride through it a row (a page or
// more) at a time, and with small pages every row would cost the processor a page-table walk.
class LargeBuffer {
 public:
  ~LargeBuffer() { release(); }
  std::uint16_t* fit(std::size_t values) {
    const std::size_t bytes = (values * sizeof(std::uint16_t) + kHugePage - 1) / kHugePage * kHugePage;
    if (bytes > bytes_) {
      release();
      void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      madvise(p, bytes, MADV_HUGEPAGE);  // advice only: small pages work too
      data_ = static_cast<std::uint16_t*>(p);
      bytes_ = bytes;
    }
    return data_;
  }

 private:
  static constexpr std::size_t kHugePage = 2 << 20;
  void release() {
    if (data_) munmap(data_, bytes_);
    data_ = nullptr;
    bytes_ = 0;
  }
  std::uint16_t* data_ = nullptr;
  std::size_t bytes_ = 0;
};

// One thread's scratch, kept from one band (and one blur) to the next.
float* scratch(std::size_t floats) {
  thread_local std::vector<float> s;
  if (s.size() < floats) s.resize(floats);
  return s.data();
}

}  // namespace

Image gaussianBlur(const Image& image, double sigma, int threads) {
  if (!(sigma > 0) || !image.wellFormed()) return image;
  if (threads <= 0) threads = defaultImageThreads();
  detail::keepLargeBuffers();
  Image out;
  out.width = image.width;
  out.height = image.height;
  out.bands = image.bands;
  out.pixels.resize(image.pixels.size());
  // Kept from one blur to the next on the same thread: a fresh buffer of this size costs a page
  // fault every 4 KiB.
  thread_local LargeBuffer between;
  if (sigma >= kHalvedFromSigma && image.bands == 3) {
    const blur::Filter filter = recursiveFilter(std::sqrt(sigma * sigma - blur::kHalvingVariance) / 2);
    blur::HalvedPlan plan{&filter, image.pixels.data(), out.pixels.data(), image.width, image.height,
                          (image.width + 2 * blur::kHalvingMargin + 1) / 2, (image.height + 2 * blur::kHalvingMargin + 1) / 2,
                          nullptr, nullptr, 0};
    plan.halfStride = (static_cast<std::size_t>(plan.halfWidth) * 3 + blur::kBandSamples - 1) / blur::kBandSamples *
                      blur::kBandSamples;
    const std::size_t half = plan.halfStride * plan.halfHeight;
    plan.along = between.fit(2 * half);
    plan.down = plan.along + half;
    const std::size_t floats = blur::halvedScratchFloats(plan);
    parallelFor((plan.halfHeight + blur::kRowsPerBand - 1) / blur::kRowsPerBand, threads,
                [&](int i) { blur::halvedRows(plan, i * blur::kRowsPerBand, scratch(floats)); });
    parallelFor(static_cast<int>((plan.halfStride + blur::kChunkSamples - 1) / blur::kChunkSamples), threads,
                [&](int i) { blur::halvedColumns(plan, i * blur::kChunkSamples, scratch(floats)); });
    parallelFor((image.height + blur::kRowsPerBand - 1) / blur::kRowsPerBand, threads,
                [&](int i) { blur::doubledRows(plan, i * blur::kRowsPerBand, scratch(floats)); });
    return out;
  }
  const blur::Filter filter = makeFilter(sigma);
  const std::size_t rowLength = static_cast<std::size_t>(image.width) * image.bands;
  const std::size_t stride = (rowLength + blur::kBandSamples - 1) / blur::kBandSamples * blur::kBandSamples;
  const blur::Plan plan{&filter,      image.pixels.data(), out.pixels.data(), between.fit(stride * image.height),
                        stride,       image.width,         image.height,      image.bands,
                        srgb::toLinearTable()};
  if (!filter.recursive && image.bands == 3) {
    const std::size_t floats = blur::kernelScratchFloats(plan);
    // A few pieces a thread, so that a slow thread holds up little, but not so many that the rows
    // decoded again at their edges cost much.
    const int rows = std::max(16, (image.height + 4 * threads - 1) / (4 * threads));
    parallelFor((image.height + rows - 1) / rows, threads,
                [&](int i) { blur::kernelRows(plan, i * rows, rows, scratch(floats)); });
    return out;
  }
  const std::size_t floats = blur::scratchFloats(plan);
  parallelFor(static_cast<int>((rowLength + blur::kChunkSamples - 1) / blur::kChunkSamples), threads,
              [&](int i) { blur::verticalChunk(plan, i * blur::kChunkSamples, scratch(floats)); });
  parallelFor((image.height + blur::kRowsPerBand - 1) / blur::kRowsPerBand, threads,
              [&](int i) { blur::horizontalBand(plan, i * blur::kRowsPerBand, scratch(floats)); });
  return out;
}

}  // namespace imaging
