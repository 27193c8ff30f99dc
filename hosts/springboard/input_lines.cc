/*
 * Reads a file descriptor on the GLib loop, cuts the bytes into lines and queues them, then hands
 * them over from a second source of lower priority. The two halves meet in the queue and the end
 * flag: after a change to either, updateReadiness must run, since it alone wakes the second source
 * or puts it to sleep. The end of the input takes the same path, so it is reported after the
 * queued lines.
 */
#include "hosts/springboard/input_lines.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

namespace hosts::springboard_host {
namespace {

// The loop's context holds a reference of its own, so an unref alone would leave the source
// attached and firing; destroy detaches it first.
struct SourceDeleter {
  void operator()(GSource* s) const {
    g_source_destroy(s);
    g_source_unref(s);
  }
};
using SourcePtr = std::unique_ptr<GSource, SourceDeleter>;

// Below the loop's posted tasks and timers: GLib dispatches a source only when no source of a higher
// priority is ready, so a line waits until the work of the one before has run.
constexpr int kLinePriority = G_PRIORITY_DEFAULT_IDLE;

}  // namespace

struct InputLines::Impl {
  Impl(foundation::GlibRunLoop& loop, int fd, Pacing paced, LineHandler onLine, EndHandler onEnd,
       std::size_t maxLine);
  ~Impl();

  static gboolean onReadable(gint fd, GIOCondition, gpointer self) noexcept;
  static gboolean onLineReady(GSource*, GSourceFunc, gpointer) noexcept;
  void readAvailable();
  void splitLines();
  void endReading(std::optional<std::string> error);
  void handOver();
  void updateReadiness();

  // GLib allocates the whole struct from the size passed to g_source_new and returns it as a
  // GSource, so `base` must stay first. No constructor runs.
  struct LineSource {
    GSource base;
    Impl* impl;
  };
  static GSourceFuncs lineSourceFuncs;

  int fd;
  int savedFlags;
  Pacing paced;
  LineHandler onLine;
  EndHandler onEnd;
  std::size_t maxLine;
  SourcePtr readSource;
  SourcePtr lineSource;
  std::string partial;
  std::deque<std::string> lines;
  bool atEnd = false;
  // Set when onLine returns false or just before the end is reported; from then on neither handler
  // is called.
  bool stopped = false;
  std::optional<std::string> error;
};

// With no prepare or check function, GLib goes by the source's ready time alone.
GSourceFuncs InputLines::Impl::lineSourceFuncs = {nullptr, nullptr, &InputLines::Impl::onLineReady,
                                                  nullptr, nullptr, nullptr};

InputLines::Impl::Impl(foundation::GlibRunLoop& loop, int f, Pacing p, LineHandler l, EndHandler e,
                       std::size_t max)
    : fd(f),
      savedFlags(fcntl(f, F_GETFL)),
      paced(std::move(p)),
      onLine(std::move(l)),
      onEnd(std::move(e)),
      maxLine(max) {
  if (savedFlags >= 0) fcntl(fd, F_SETFL, savedFlags | O_NONBLOCK);
  // The line source must exist before the descriptor is judged: endReading, called below when the
  // flags could not be read, sets its ready time.
  lineSource.reset(g_source_new(&lineSourceFuncs, sizeof(LineSource)));
  reinterpret_cast<LineSource*>(lineSource.get())->impl = this;
  g_source_set_priority(lineSource.get(), kLinePriority);
  g_source_set_ready_time(lineSource.get(), -1);
  g_source_attach(lineSource.get(), loop.context());
  if (savedFlags < 0) {
    endReading(std::string("cannot read: ") + std::strerror(errno));
    return;
  }
  readSource.reset(g_unix_fd_source_new(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR)));
  g_source_set_callback(readSource.get(), G_SOURCE_FUNC(&onReadable), this, nullptr);
  g_source_attach(readSource.get(), loop.context());
}

InputLines::Impl::~Impl() {
  readSource.reset();
  lineSource.reset();
  if (savedFlags >= 0) fcntl(fd, F_SETFL, savedFlags);
}

gboolean InputLines::Impl::onReadable(gint, GIOCondition, gpointer self) noexcept {
  static_cast<Impl*>(self)->readAvailable();
  return G_SOURCE_CONTINUE;  // the source is destroyed by endReading, not by GLib
}

// Takes one buffer at most per dispatch; bytes left over keep the descriptor readable and bring
// the next call. EAGAIN, EWOULDBLOCK and EINTR leave the watch in place to try again.
void InputLines::Impl::readAvailable() {
  char buffer[64 * 1024];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    partial.append(buffer, static_cast<std::size_t>(n));
    splitLines();
  } else if (n == 0) {
    if (!partial.empty()) lines.push_back(std::move(partial));
    partial.clear();
    endReading(std::nullopt);
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    endReading(std::string("cannot read: ") + std::strerror(errno));
  }
  updateReadiness();
}

// With maxLine 8, "12345678\n123456789\n" queues the first line (8 is not over 8); the next break
// is at 18, 9 bytes past start 9, so the loop stops there and the check below ends the input.
void InputLines::Impl::splitLines() {
  std::size_t start = 0;
  for (std::size_t nl = partial.find('\n'); nl != std::string::npos; nl = partial.find('\n', start)) {
    if (nl - start > maxLine) break;
    lines.push_back(partial.substr(start, nl - start));
    start = nl + 1;
  }
  partial.erase(0, start);
  // An unfinished line is measured too, so input without a line break fails once it passes the
  // limit instead of growing `partial` further.
  const std::size_t nl = partial.find('\n');
  if ((nl == std::string::npos ? partial.size() : nl) > maxLine) {
    // The lines before it are still handled; what follows it is not.
    partial.clear();
    endReading("a line longer than " + std::to_string(maxLine) + " bytes");
  }
}

void InputLines::Impl::endReading(std::optional<std::string> why) {
  if (atEnd) return;
  atEnd = true;
  error = std::move(why);
  readSource.reset();
  updateReadiness();
}

void InputLines::Impl::updateReadiness() {
  const bool work = !stopped && (!lines.empty() || atEnd);
  // A ready time of 0 is already past, so the source is due at once; -1 turns it off.
  g_source_set_ready_time(lineSource.get(), work ? 0 : -1);
}

gboolean InputLines::Impl::onLineReady(GSource* s, GSourceFunc, gpointer) noexcept {
  reinterpret_cast<LineSource*>(s)->impl->handOver();
  return G_SOURCE_CONTINUE;
}

// For unpaced A and B, then paced C, then unpaced D, three dispatches hand over A B, C, and D. A
// line that breaks a run stays queued and is asked about again next time, so `paced` should answer
// the same for the same line.
void InputLines::Impl::handOver() {
  // This dispatch comes on an idle loop: the first line goes, and unpaced ones after it.
  bool handled = false;
  bool lastPaced = false;
  while (!stopped && !lines.empty()) {
    const bool thisPaced = paced(lines.front());
    if (handled && (lastPaced || thisPaced)) break;
    std::string line = std::move(lines.front());
    lines.pop_front();
    handled = true;
    lastPaced = thisPaced;
    if (!onLine(line)) stopped = true;
  }
  // The end too waits for the work of the last line: a later dispatch, once the loop is idle.
  if (!handled && !stopped && atEnd) {
    stopped = true;
    updateReadiness();
    onEnd(error);
    return;
  }
  updateReadiness();
}

InputLines::InputLines(foundation::GlibRunLoop& loop, int fd, Pacing paced, LineHandler onLine, EndHandler onEnd,
                       std::size_t maxLine)
    : impl_(std::make_unique<Impl>(loop, fd, std::move(paced), std::move(onLine), std::move(onEnd), maxLine)) {}

InputLines::~InputLines() = default;

}  // namespace hosts::springboard_host
