#include "platform/imaging/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/imaging/recursive_gaussian.h"
#include "platform/imaging/srgb.h"
#include "platform/imaging/worker_pool.h"

// The filters run once per strip on whatever vector unit the machine has.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMIROLL_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define LUMIROLL_VECTOR_CLONES
#endif
// Helpers are inlined into each clone, so they too are built for its target.
#define LUMIROLL_INLINE inline __attribute__((always_inline))

// The vectors never cross into code built for another target, so the ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace imaging {
namespace {

// Eight floats; the compiler maps the arithmetic onto whatever vectors the target has.
typedef float Vec __attribute__((vector_size(32)));
constexpr int kLanes = 8;
// A strip: eight pixels side by side (one vector per band), filtered together along the other
// direction. Its whole length stays in the core's own cache while it is filtered.
constexpr int kStripPixels = kLanes;
// Vectors filtered together in one sweep; with two sections each, enough independent chains to keep
// the multipliers busy.
constexpr int kGroup = 1;

LUMIROLL_INLINE Vec splat(float v) { return Vec{} + v; }
LUMIROLL_INLINE Vec load(const float* p) {
  Vec v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
LUMIROLL_INLINE void store(float* p, Vec v) { std::memcpy(p, &v, sizeof v); }

struct Section {
  Vec n0, n1, m1, m2, d1, d2;
  float forwardGain, backwardGain;
};

// What one direction of the blur does to a strip.
struct Filter {
  bool recursive = false;
  Section sections[2];
  std::vector<float> kernel;  // the sampled kernel's centre and one side, for the non-recursive case
};

Filter makeFilter(double sigma) {
  Filter f;
  if (sigma >= kRecursiveFromSigma) {
    f.recursive = true;
    const auto sections = recursiveGaussian(sigma);
    for (int k = 0; k < 2; ++k) {
      const GaussianSection& s = sections[k];
      f.sections[k] = {splat(static_cast<float>(s.n0)), splat(static_cast<float>(s.n1)),
                       splat(static_cast<float>(s.m1)), splat(static_cast<float>(s.m2)),
                       splat(static_cast<float>(s.d1)), splat(static_cast<float>(s.d2)),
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

// The two-sided recursive filter along `n` steps of a strip `kStrip` floats wide (a multiple of
// kGroup vectors): `x` in, `y` out. Both directions start in the state a border repeated for ever
// would have left them in.
template <int kStrip>
LUMIROLL_INLINE void recursiveStrip(const Section* s, const float* x, float* y, int n) {
  const Section a = s[0], b = s[1];
  for (int g = 0; g < kStrip; g += kGroup * kLanes) {
    Vec x1[kGroup], x2[kGroup], a1[kGroup], a2[kGroup], b1[kGroup], b2[kGroup];
    for (int i = 0; i < kGroup; ++i) {
      const Vec first = load(x + g + i * kLanes);
      x1[i] = first;
      a1[i] = a2[i] = first * a.forwardGain;
      b1[i] = b2[i] = first * b.forwardGain;
    }
    for (int t = 0; t < n; ++t) {
      const float* in = x + static_cast<std::size_t>(t) * kStrip + g;
      float* out = y + static_cast<std::size_t>(t) * kStrip + g;
      for (int i = 0; i < kGroup; ++i) {
        const Vec v = load(in + i * kLanes);
        const Vec ya = (a.n0 * v + a.n1 * x1[i] - a.d2 * a2[i]) - a.d1 * a1[i];
        const Vec yb = (b.n0 * v + b.n1 * x1[i] - b.d2 * b2[i]) - b.d1 * b1[i];
        a2[i] = a1[i];
        a1[i] = ya;
        b2[i] = b1[i];
        b1[i] = yb;
        x1[i] = v;
        store(out + i * kLanes, ya + yb);
      }
    }
    for (int i = 0; i < kGroup; ++i) {
      const Vec last = load(x + static_cast<std::size_t>(n - 1) * kStrip + g + i * kLanes);
      x1[i] = x2[i] = last;
      a1[i] = a2[i] = last * a.backwardGain;
      b1[i] = b2[i] = last * b.backwardGain;
    }
    for (int t = n - 1; t >= 0; --t) {
      const float* in = x + static_cast<std::size_t>(t) * kStrip + g;
      float* out = y + static_cast<std::size_t>(t) * kStrip + g;
      for (int i = 0; i < kGroup; ++i) {
        const Vec v = load(in + i * kLanes);
        const Vec ya = (a.m1 * x1[i] + a.m2 * x2[i] - a.d2 * a2[i]) - a.d1 * a1[i];
        const Vec yb = (b.m1 * x1[i] + b.m2 * x2[i] - b.d2 * b2[i]) - b.d1 * b1[i];
        a2[i] = a1[i];
        a1[i] = ya;
        b2[i] = b1[i];
        b1[i] = yb;
        x2[i] = x1[i];
        x1[i] = v;
        store(out + i * kLanes, load(out + i * kLanes) + ya + yb);
      }
    }
  }
}

// The sampled kernel along `n` steps, steps past either end taken as the end one.
template <int kStrip>
LUMIROLL_INLINE void kernelStrip(const float* kernel, int reach, const float* x, float* y, int n) {
  for (int t = 0; t < n; ++t) {
    for (int j = 0; j < kStrip; j += kLanes) {
      Vec sum = load(x + static_cast<std::size_t>(t) * kStrip + j) * kernel[0];
      for (int i = 1; i <= reach; ++i) {
        const int before = std::max(t - i, 0), after = std::min(t + i, n - 1);
        sum += (load(x + static_cast<std::size_t>(before) * kStrip + j) +
                load(x + static_cast<std::size_t>(after) * kStrip + j)) *
               kernel[i];
      }
      store(y + static_cast<std::size_t>(t) * kStrip + j, sum);
    }
  }
}

template <int kStrip>
LUMIROLL_INLINE void filterStrip(const Filter& f, const float* x, float* y, int n) {
  if (f.recursive) {
    recursiveStrip<kStrip>(f.sections, x, y, n);
  } else {
    kernelStrip<kStrip>(f.kernel.data(), static_cast<int>(f.kernel.size()) - 1, x, y, n);
  }
}

// What both passes share: the image, its layout in between, and the tables.
struct Job {
  const Filter* filter;
  const std::uint8_t* src;
  std::uint8_t* dst;
  // Linear light after the first pass, column by column (x * H * C + y * C + c), in 16 bits: half
  // the memory of floats, and steps of 1/65535 land within a few hundredths of a level even in the
  // darkest levels.
  std::uint16_t* columns;
  int W, H;
  const float* toLinear;
  const std::uint8_t* fromLinear;
};

// Rows fetched ahead of the one gathered.
constexpr int kFetchAhead = 12;

LUMIROLL_INLINE std::uint16_t toUnit16(float v) {
  v = v < 0 ? 0 : (v > 1 ? 1 : v);
  return static_cast<std::uint16_t>(v * 65535 + 0.5f);
}

// Scratch for one strip: the values gathered and the values filtered.
struct Scratch {
  std::vector<float> in, out;
  void fit(std::size_t size) {
    if (in.size() < size) {
      in.assign(size, 0.f);
      out.assign(size, 0.f);
    }
  }
};
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

// Down the columns of pixels x0 .. x0 + pixels - 1: from 8-bit sRGB into linear light (colour
// weighted by alpha when there is one), filtered, stored column by column.
template <int C>
LUMIROLL_VECTOR_CLONES void columnStrip(const Job& job, int x0, int pixels) {
  constexpr int kStrip = kStripPixels * C;
  const int H = job.H;
  const std::size_t rowLength = static_cast<std::size_t>(job.W) * C, columnLength = static_cast<std::size_t>(H) * C;
  Scratch& s = scratch();
  s.fit(static_cast<std::size_t>(H) * kStrip);
  float* in = s.in.data();
  const int w = pixels * C;
  for (int y = 0; y < H; ++y) {
    const std::uint8_t* p = job.src + y * rowLength + static_cast<std::size_t>(x0) * C;
    // Each row is a page or more from the last: too far for the hardware to fetch ahead by itself.
    if (y + kFetchAhead < H) __builtin_prefetch(p + kFetchAhead * rowLength);
    float* d = in + static_cast<std::size_t>(y) * kStrip;
    if constexpr (C == 4) {
      for (int j = 0; j < w; j += 4) {
        const float alpha = p[j + 3] * (1.f / 255);
        d[j] = job.toLinear[p[j]] * alpha;
        d[j + 1] = job.toLinear[p[j + 1]] * alpha;
        d[j + 2] = job.toLinear[p[j + 2]] * alpha;
        d[j + 3] = alpha;
      }
    } else {
      for (int j = 0; j < w; ++j) d[j] = job.toLinear[p[j]];
    }
    for (int j = w; j < kStrip; ++j) d[j] = 0;
  }
  filterStrip<kStrip>(*job.filter, in, s.out.data(), H);
  const float* out = s.out.data();
  for (int px = 0; px < pixels; ++px) {
    std::uint16_t* column = job.columns + (x0 + px) * columnLength;
    const float* v = out + px * C;
    for (int y = 0; y < H; ++y) {
      for (int c = 0; c < C; ++c) column[y * C + c] = toUnit16(v[static_cast<std::size_t>(y) * kStrip + c]);
    }
  }
}

// Along the rows of pixels y0 .. y0 + pixels - 1: filtered, back to 8-bit sRGB.
template <int C>
LUMIROLL_VECTOR_CLONES void rowStrip(const Job& job, int y0, int pixels) {
  constexpr int kStrip = kStripPixels * C;
  const int W = job.W;
  const std::size_t rowLength = static_cast<std::size_t>(W) * C, columnLength = static_cast<std::size_t>(job.H) * C;
  Scratch& s = scratch();
  s.fit(static_cast<std::size_t>(W) * kStrip);
  float* in = s.in.data();
  const int w = pixels * C;
  for (int x = 0; x < W; ++x) {
    float* d = in + static_cast<std::size_t>(x) * kStrip;
    const std::uint16_t* v = job.columns + x * columnLength + static_cast<std::size_t>(y0) * C;
    if (x + kFetchAhead < W) __builtin_prefetch(v + kFetchAhead * columnLength);
    for (int j = 0; j < w; ++j) d[j] = v[j] * (1.f / 65535);
    for (int j = w; j < kStrip; ++j) d[j] = 0;
  }
  filterStrip<kStrip>(*job.filter, in, s.out.data(), W);
  const float* out = s.out.data();
  for (int py = 0; py < pixels; ++py) {
    std::uint8_t* row = job.dst + (y0 + py) * rowLength;
    const float* v = out + py * C;
    for (int x = 0; x < W; ++x) {
      const float* p = v + static_cast<std::size_t>(x) * kStrip;
      if constexpr (C == 4) {
        const float alpha = std::clamp(p[3], 0.f, 1.f);
        const float unweight = alpha > 0 ? 1 / alpha : 0;
        row[x * 4] = srgb::encode(job.fromLinear, p[0] * unweight);
        row[x * 4 + 1] = srgb::encode(job.fromLinear, p[1] * unweight);
        row[x * 4 + 2] = srgb::encode(job.fromLinear, p[2] * unweight);
        row[x * 4 + 3] = static_cast<std::uint8_t>(alpha * 255 + 0.5f);
      } else {
        for (int c = 0; c < C; ++c) row[x * C + c] = srgb::encode(job.fromLinear, p[c]);
      }
    }
  }
}

template <int C>
void blurBands(const Job& job, int threads) {
  const int columnStrips = (job.W + kStripPixels - 1) / kStripPixels;
  parallelFor(columnStrips, threads, [&](int i) {
    const int x0 = i * kStripPixels;
    columnStrip<C>(job, x0, std::min(kStripPixels, job.W - x0));
  });
  const int rowStrips = (job.H + kStripPixels - 1) / kStripPixels;
  parallelFor(rowStrips, threads, [&](int i) {
    const int y0 = i * kStripPixels;
    rowStrip<C>(job, y0, std::min(kStripPixels, job.H - y0));
  });
}

}  // namespace

Image gaussianBlur(const Image& image, double sigma, int threads) {
  if (!(sigma > 0) || !image.wellFormed()) return image;
  if (threads <= 0) threads = defaultImageThreads();
  const Filter filter = makeFilter(sigma);
  Image out;
  out.width = image.width;
  out.height = image.height;
  out.bands = image.bands;
  out.pixels.resize(image.pixels.size());
  // Down the columns first, into linear light laid out column by column, so that the pass along the
  // rows reads it contiguously too.
  // Kept from one blur to the next on the same thread: a fresh buffer of this size costs a page
  // fault every 4 KiB.
  thread_local std::vector<std::uint16_t> columns;
  if (columns.size() < image.pixels.size()) {
    columns = std::vector<std::uint16_t>();
    columns.resize(image.pixels.size());
  }
  const Job job{&filter,  image.pixels.data(),   out.pixels.data(),      columns.data(),
                image.width, image.height, srgb::toLinearTable(), srgb::fromLinearTable()};
  if (image.bands == 4) {
    blurBands<4>(job, threads);
  } else {
    blurBands<3>(job, threads);
  }
  return out;
}

}  // namespace imaging
