// Internal to the imaging area: resampling 8-bit RGB to another size in one separable pass each way
// (a Lanczos kernel of 3 lobes, widened by the reduction so that every source pixel counts), built in
// Highway for the machine's vector unit. Rows go in one at a time and leave as soon as the rows they
// need are in, so a decode can feed it straight and no image of the decoded size is ever kept.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/imaging/image.h"

namespace imaging::detail {

// How one side of the output lies on the source: output pixel i has its centre at source coordinate
// start + (i + 0.5) * step, source pixel j covering [j, j + 1). Pixels outside the source repeat its
// border.
struct Axis {
  int from = 0;  // source pixels
  int to = 0;    // output pixels
  double start = 0;
  double step = 1;
};

// The whole source onto the whole output.
Axis wholeAxis(int from, int to);

// `axis`, on a JPEG side at its stored size, on the same side decoded at eighths/8: each decoded
// pixel stands for 8/eighths stored ones (libjpeg rounds the decoded size up, so the last may stand
// for fewer), so the coordinates scale by eighths/8 and pixel centres land where a full-size decode
// has them.
Axis onScaledDecode(const Axis& axis, int eighths);

// For each output pixel along an axis: the first source pixel it reads, how many, and their weights.
struct Taps {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<float> weights;  // `most` a pixel, the unused ones 0
  int most = 0;                // a multiple of tapsFor's `multiple`
};

Taps tapsFor(const Axis& axis, int multiple = 1);

// The kernel itself, for references: Lanczos with 3 lobes at distance x.
double lanczos3(double x);

// Takes source rows in order and writes the output rows of [firstRow, lastRow) as their source rows
// arrive. Rows given before firstRow needs them are passed over.
class Reducer {
 public:
  // 3 bands. `out` points to output row firstRow, rows packed.
  Reducer(const Axis& across, const Axis& down, int firstRow, int lastRow, std::uint8_t* out);
  ~Reducer();
  Reducer(const Reducer&) = delete;
  Reducer& operator=(const Reducer&) = delete;

  // The next source row (width `across.from` times 3 levels).
  void push(const std::uint8_t* row);
  // The source row the next push is.
  int nextSourceRow() const { return pushed_; }
  // Rows before `row` are passed over: the next push is source row `row` (for a reducer of output rows
  // that need none before it).
  void skipTo(int row) { pushed_ = row > pushed_ ? row : pushed_; }
  // The first source row any output row of this reducer reads.
  int firstSourceRow() const;
  bool done() const { return nextOut_ >= lastRow_; }

 private:
  struct Buffers;
  Taps across_, down_;
  int sourceWidth_, firstRow_, lastRow_;
  std::uint8_t* out_;
  int pushed_ = 0;
  int nextOut_;
  std::unique_ptr<Buffers> buffers_;
};

// A Reducer onto the whole output, run on a thread of its own: the rows pushed are handed over a batch
// at a time, so a decode and the resampling of the rows it has made overlap on two cores.
class ReducerThread {
 public:
  ReducerThread(const Axis& across, const Axis& down, std::uint8_t* out);
  // Stops the thread, whether or not every row came (a decode that failed half way).
  ~ReducerThread();
  ReducerThread(const ReducerThread&) = delete;
  ReducerThread& operator=(const ReducerThread&) = delete;

  void push(const std::uint8_t* row);
  // Waits until every row pushed is resampled; true when the whole output is made.
  bool finish();

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

// `image` (3 bands) resampled to the axes' output, output rows split among `threads` workers
// (0: defaultImageThreads()).
Image reduced(const Image& image, const Axis& across, const Axis& down, int threads = 1);

}  // namespace imaging::detail
