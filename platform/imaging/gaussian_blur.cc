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

blur::Filter makeFilter(double sigma) {
  blur::Filter f;
  if (sigma >= kRecursiveFromSigma) {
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
  const blur::Filter filter = makeFilter(sigma);
  detail::keepLargeBuffers();
  Image out;
  out.width = image.width;
  out.height = image.height;
  out.bands = image.bands;
  out.pixels.resize(image.pixels.size());
  const std::size_t rowLength = static_cast<std::size_t>(image.width) * image.bands;
  const std::size_t stride = (rowLength + blur::kBandSamples - 1) / blur::kBandSamples * blur::kBandSamples;
  // Kept from one blur to the next on the same thread: a fresh buffer of this size costs a page
  // fault every 4 KiB.
  thread_local LargeBuffer between;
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
