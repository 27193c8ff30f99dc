#include "platform/imaging/reduce.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <numbers>
#include <thread>

// Highway builds the row passes once for each target and dispatches to the best the machine supports.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/reduce.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/aligned_allocator.h>
#include <hwy/highway.h>

#include "platform/imaging/worker_pool.h"

HWY_BEFORE_NAMESPACE();
namespace imaging::detail {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One output row down the columns: the sum of `count` source rows of levels, each times its weight,
// as floats. `n` is a multiple of two vectors (the rows are padded). The rows stay levels, a quarter
// of the bytes floats would be, so the window of rows the kernel reads stays in the core's cache.
void VerticalRow(const std::uint8_t* const* HWY_RESTRICT rows, const float* HWY_RESTRICT weights, int count,
                 float* HWY_RESTRICT out, std::size_t n) {
  const hn::ScalableTag<float> d;
  const hn::RebindToSigned<decltype(d)> di;
  const hn::Rebind<std::uint8_t, decltype(d)> d8;
  const std::size_t N = hn::Lanes(d);
  for (std::size_t s = 0; s < n; s += 2 * N) {
    // Two vectors at a time, so two chains of multiply-adds overlap.
    auto a = hn::Zero(d), b = hn::Zero(d);
    for (int k = 0; k < count; ++k) {
      const auto w = hn::Set(d, weights[k]);
      a = hn::MulAdd(hn::ConvertTo(d, hn::PromoteTo(di, hn::LoadU(d8, rows[k] + s))), w, a);
      b = hn::MulAdd(hn::ConvertTo(d, hn::PromoteTo(di, hn::LoadU(d8, rows[k] + s + N))), w, b);
    }
    hn::Store(a, d, out + s);
    hn::Store(b, d, out + s + N);
  }
}

#if HWY_TARGET != HWY_SCALAR
// The first four lanes of `v` stored at `to`.
template <class D>
HWY_INLINE void storeFirstFour(D d, hn::Vec<D> v, float* to) {
  if constexpr (hn::MaxLanes(d) > 4) {
    storeFirstFour(hn::Half<D>(), hn::LowerHalf(hn::Half<D>(), v), to);
  } else {
    hn::StoreU(v, d, to);
  }
}
#endif

// One output row along it, rounded into 0 to 255, into `out` (which has a vector's bytes to spare).
// `sums` holds a row of floats and a vector more.
// A vector holds the three levels of as many neighbouring source pixels as fit (5 in 16 lanes), each
// lane times its pixel's weight, and its groups of three are added at the end. `in` has a vector to
// spare past its last pixel; `weights` are `most` a pixel, a multiple of the lanes, 0 past `count`.
void HorizontalRow(const float* HWY_RESTRICT in, const int* HWY_RESTRICT first, const int* HWY_RESTRICT count,
                   const float* HWY_RESTRICT weights, int most, float* HWY_RESTRICT sums,
                   std::uint8_t* HWY_RESTRICT out, int width) {
#if HWY_TARGET == HWY_SCALAR
  (void)sums;
  for (int x = 0; x < width; ++x) {
    const float* from = in + static_cast<std::size_t>(first[x]) * 3;
    const float* w = weights + static_cast<std::size_t>(x) * most;
    for (int c = 0; c < 3; ++c) {
      float sum = 0;
      for (int k = 0; k < count[x]; ++k) sum += from[3 * k + c] * w[k];
      out[3 * x + c] = static_cast<std::uint8_t>(std::lround(std::clamp(sum, 0.f, 255.f)));
    }
  }
#else
  const hn::CappedTag<float, 16> d;
  const hn::Rebind<std::uint8_t, decltype(d)> d8;
  const int N = static_cast<int>(hn::Lanes(d));
  const int perVector = N / 3;
  // Lane i takes the weight of pixel i / 3. The groups of three are added by sliding down 3 lanes,
  // then 6 (four groups in lanes 0 to 2), then the fifth from 12 on.
  HWY_ALIGN std::int32_t spread[16], by3[16], by6[16], by12[16];
  for (int i = 0; i < N; ++i) {
    spread[i] = i / 3;
    by3[i] = std::min(i + 3, N - 1);
    by6[i] = std::min(i + 6, N - 1);
    by12[i] = std::min(i + 12, N - 1);
  }
  const auto spreadIndices = hn::SetTableIndices(d, spread);
  const auto slide3 = hn::SetTableIndices(d, by3), slide6 = hn::SetTableIndices(d, by6);
  const auto slide12 = hn::SetTableIndices(d, by12);
  const auto top = hn::Set(d, 255.f);
  for (int x = 0; x < width; ++x) {
    const float* from = in + static_cast<std::size_t>(first[x]) * 3;
    const float* w = weights + static_cast<std::size_t>(x) * most;
    auto sum = hn::Zero(d);
    for (int k = 0; k < count[x]; k += perVector) {
      sum = hn::MulAdd(hn::LoadU(d, from + 3 * k), hn::TableLookupLanes(hn::LoadU(d, w + k), spreadIndices), sum);
    }
    auto levels = sum;
    if (perVector >= 2) levels = hn::Add(levels, hn::TableLookupLanes(sum, slide3));
    if (perVector >= 4) levels = hn::Add(levels, hn::TableLookupLanes(levels, slide6));
    if (perVector >= 5) levels = hn::Add(levels, hn::TableLookupLanes(sum, slide12));
    // The three sums (and a fourth lane, overwritten by the next pixel's) kept as floats; the row is
    // rounded into levels in one go, a whole vector at a time.
    storeFirstFour(d, levels, sums + 3 * x);
  }
  const std::size_t n = static_cast<std::size_t>(width) * 3;
  std::size_t s = 0;
  for (; s + N <= n; s += N) {
    const auto rounded = hn::NearestInt(hn::Min(hn::Max(hn::LoadU(d, sums + s), hn::Zero(d)), top));
    hn::StoreU(hn::DemoteTo(d8, rounded), d8, out + s);
  }
  for (; s < n; ++s) out[s] = static_cast<std::uint8_t>(std::lround(std::clamp(sums[s], 0.f, 255.f)));
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace imaging::detail
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace imaging::detail {

HWY_EXPORT(VerticalRow);
HWY_EXPORT(HorizontalRow);

namespace {
constexpr double kLobes = 3;
// Rows are padded to a multiple of this: two of the widest vectors any target has.
constexpr std::size_t kPadFloats = 2 * 256 / sizeof(float);
// The most lanes HorizontalRow's vectors have.
constexpr int kRowLanes = 16;
}  // namespace

double lanczos3(double x) {
  x = std::abs(x);
  if (x < 1e-12) return 1;
  if (x >= kLobes) return 0;
  const double px = std::numbers::pi * x;
  return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

Axis wholeAxis(int from, int to) { return {from, to, 0, to > 0 ? static_cast<double>(from) / to : 1}; }

Axis onScaledDecode(const Axis& axis, int eighths) {
  const double scale = eighths / 8.0;
  return {static_cast<int>((static_cast<long>(axis.from) * eighths + 7) / 8), axis.to, axis.start * scale,
          axis.step * scale};
}

Taps tapsFor(const Axis& axis, int multiple) {
  Taps t;
  const double widen = std::max(1.0, axis.step);
  const double reach = kLobes * widen;
  // Room for a whole vector's weights read from any pixel's last tap on.
  const int needed = static_cast<int>(std::ceil(2 * reach)) + 2 + (multiple > 1 ? multiple : 0);
  t.most = (needed + multiple - 1) / multiple * multiple;
  t.first.resize(static_cast<std::size_t>(axis.to));
  t.count.resize(static_cast<std::size_t>(axis.to));
  t.weights.assign(static_cast<std::size_t>(axis.to) * t.most, 0.f);
  std::vector<double> w(static_cast<std::size_t>(t.most));
  for (int i = 0; i < axis.to; ++i) {
    const double centre = axis.start + (i + 0.5) * axis.step;
    const int lo = static_cast<int>(std::ceil(centre - reach - 0.5));
    const int hi = static_cast<int>(std::floor(centre + reach - 0.5));
    // Pixels outside repeat the border: their weight goes to the border pixel.
    const int first = std::clamp(lo, 0, axis.from - 1), last = std::clamp(hi, 0, axis.from - 1);
    std::fill(w.begin(), w.end(), 0.0);
    double sum = 0;
    for (int j = lo; j <= hi; ++j) {
      const double v = lanczos3((j + 0.5 - centre) / widen);
      w[static_cast<std::size_t>(std::clamp(j, 0, axis.from - 1) - first)] += v;
      sum += v;
    }
    t.first[static_cast<std::size_t>(i)] = first;
    t.count[static_cast<std::size_t>(i)] = last - first + 1;
    for (int k = 0; k <= last - first; ++k) {
      t.weights[static_cast<std::size_t>(i) * t.most + k] = static_cast<float>(w[static_cast<std::size_t>(k)] / sum);
    }
  }
  return t;
}

// The source rows the vertical pass reads, in a ring (row r in slot r % rows), and the row between the
// passes as floats; each padded to whole pairs of vectors, with a vector to spare.
struct Reducer::Buffers {
  std::size_t pitch;
  int rows;
  hwy::AlignedFreeUniquePtr<std::uint8_t[]> ring;
  hwy::AlignedFreeUniquePtr<float[]> between;
  std::vector<const std::uint8_t*> window;
  std::vector<std::uint8_t> levels;  // an output row, with a vector's bytes to spare
  std::vector<float> sums;           // the same as floats
  Buffers(int sourceWidth, int ringRows, int outWidth) : rows(ringRows) {
    pitch = (static_cast<std::size_t>(sourceWidth) * 3 + kPadFloats + kPadFloats - 1) / kPadFloats * kPadFloats;
    ring = hwy::AllocateAligned<std::uint8_t>(pitch * static_cast<std::size_t>(rows));
    between = hwy::AllocateAligned<float>(pitch);
    window.resize(static_cast<std::size_t>(rows));
    levels.resize(static_cast<std::size_t>(outWidth) * 3 + kPadFloats);
    sums.resize(static_cast<std::size_t>(outWidth) * 3 + kPadFloats);
  }
  std::uint8_t* slot(int row) { return ring.get() + pitch * static_cast<std::size_t>(row % rows); }
};

Reducer::Reducer(const Axis& across, const Axis& down, int firstRow, int lastRow, std::uint8_t* out)
    : across_(tapsFor(across, kRowLanes)),
      down_(tapsFor(down)),
      sourceWidth_(across.from),
      firstRow_(firstRow),
      lastRow_(lastRow),
      out_(out),
      nextOut_(firstRow),
      buffers_(std::make_unique<Buffers>(across.from, down_.most, across.to)) {
  // The padding past the last pixel is read by whole vectors: it must hold numbers.
  for (int r = 0; r < buffers_->rows; ++r) std::fill_n(buffers_->slot(r), buffers_->pitch, std::uint8_t{0});
  std::fill_n(buffers_->between.get(), buffers_->pitch, 0.f);
}

Reducer::~Reducer() = default;

int Reducer::firstSourceRow() const { return firstRow_ < lastRow_ ? down_.first[static_cast<std::size_t>(firstRow_)] : 0; }

void Reducer::push(const std::uint8_t* row) {
  const int r = pushed_++;
  if (done() || r < down_.first[static_cast<std::size_t>(nextOut_)]) return;
  Buffers& b = *buffers_;
  std::memcpy(b.slot(r), row, static_cast<std::size_t>(sourceWidth_) * 3);
  const std::size_t outRow = static_cast<std::size_t>(across_.first.size()) * 3;
  while (!done()) {
    const std::size_t y = static_cast<std::size_t>(nextOut_);
    const int first = down_.first[y], count = down_.count[y];
    if (first + count - 1 > r) break;
    for (int k = 0; k < count; ++k) b.window[static_cast<std::size_t>(k)] = b.slot(first + k);
    HWY_DYNAMIC_DISPATCH(VerticalRow)(b.window.data(), down_.weights.data() + y * down_.most, count, b.between.get(),
                                      b.pitch);
    HWY_DYNAMIC_DISPATCH(HorizontalRow)(b.between.get(), across_.first.data(), across_.count.data(),
                                        across_.weights.data(), across_.most, b.sums.data(), b.levels.data(),
                                        static_cast<int>(across_.first.size()));
    std::memcpy(out_ + static_cast<std::size_t>(nextOut_ - firstRow_) * outRow, b.levels.data(), outRow);
    ++nextOut_;
  }
}

namespace {
// Rows a batch handed to the thread holds, and batches under way at once.
constexpr int kBatchRows = 16;
constexpr int kBatches = 4;
}  // namespace

struct ReducerThread::Shared {
  Reducer reducer;
  std::size_t rowBytes;
  std::vector<std::vector<std::uint8_t>> batches;  // kBatchRows rows each
  std::vector<int> filled;                         // rows in each batch
  std::mutex lock;
  std::condition_variable changed;
  std::deque<int> ready, free;  // batch numbers
  int current = -1;             // the batch being filled
  bool closing = false, stopped = false;
  std::thread thread;

  Shared(const Axis& across, const Axis& down, std::uint8_t* out)
      : reducer(across, down, 0, down.to, out), rowBytes(static_cast<std::size_t>(across.from) * 3) {
    for (int b = 0; b < kBatches; ++b) {
      batches.emplace_back(rowBytes * kBatchRows);
      filled.push_back(0);
      free.push_back(b);
    }
    thread = std::thread([this] { run(); });
  }

  void run() {
    std::unique_lock held(lock);
    for (;;) {
      changed.wait(held, [&] { return !ready.empty() || closing || stopped; });
      if (stopped || ready.empty()) return;
      const int b = ready.front();
      ready.pop_front();
      held.unlock();
      for (int r = 0; r < filled[static_cast<std::size_t>(b)]; ++r) {
        reducer.push(batches[static_cast<std::size_t>(b)].data() + rowBytes * r);
      }
      held.lock();
      free.push_back(b);
      changed.notify_all();
    }
  }

  // Hands the batch being filled to the thread.
  void handOver() {
    if (current < 0) return;
    const std::lock_guard held(lock);
    ready.push_back(current);
    current = -1;
    changed.notify_all();
  }
};

ReducerThread::ReducerThread(const Axis& across, const Axis& down, std::uint8_t* out)
    : shared_(std::make_unique<Shared>(across, down, out)) {}

ReducerThread::~ReducerThread() {
  {
    const std::lock_guard held(shared_->lock);
    shared_->stopped = true;
    shared_->changed.notify_all();
  }
  shared_->thread.join();
}

void ReducerThread::push(const std::uint8_t* row) {
  Shared& s = *shared_;
  if (s.current < 0) {
    std::unique_lock held(s.lock);
    s.changed.wait(held, [&] { return !s.free.empty(); });
    s.current = s.free.front();
    s.free.pop_front();
    s.filled[static_cast<std::size_t>(s.current)] = 0;
  }
  int& rows = s.filled[static_cast<std::size_t>(s.current)];
  std::memcpy(s.batches[static_cast<std::size_t>(s.current)].data() + s.rowBytes * rows, row, s.rowBytes);
  if (++rows == kBatchRows) s.handOver();
}

bool ReducerThread::finish() {
  Shared& s = *shared_;
  s.handOver();
  std::unique_lock held(s.lock);
  s.closing = true;
  s.changed.notify_all();
  s.changed.wait(held, [&] { return static_cast<int>(s.free.size()) == kBatches; });
  return s.reducer.done();
}

Image reduced(const Image& image, const Axis& across, const Axis& down, int threads) {
  Image out;
  out.width = across.to;
  out.height = down.to;
  out.bands = 3;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  if (threads <= 0) threads = defaultImageThreads();
  // A few pieces a thread, each reading the source rows its own output rows need.
  const int pieces = threads == 1 ? 1 : std::min(out.height, 4 * threads);
  const int rows = (out.height + pieces - 1) / pieces;
  const std::size_t sourceRow = static_cast<std::size_t>(image.width) * 3;
  parallelFor((out.height + rows - 1) / rows, threads, [&](int i) {
    const int first = i * rows, last = std::min(out.height, first + rows);
    Reducer r(across, down, first, last, out.pixels.data() + static_cast<std::size_t>(first) * out.width * 3);
    for (int y = r.firstSourceRow(); y < image.height && !r.done(); ++y) {
      r.skipTo(y);
      r.push(image.pixels.data() + sourceRow * y);
    }
  });
  return out;
}

}  // namespace imaging::detail
#endif
