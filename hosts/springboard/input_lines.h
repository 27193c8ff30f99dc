// A host's commands as they arrive: the lines of a file descriptor (standard input), read on the
// GLib loop through an IO watch, without ever blocking the loop.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/glib_run_loop.h"

namespace hosts::springboard_host {

class InputLines {
 public:
  // Whether a line is paced: handed over only once the loop has nothing else ready (posted tasks, due
  // timers), and followed by the next line only once the loop is idle again. Unpaced lines follow each
  // other at once when they are here.
  using Pacing = std::function<bool(const std::string& line)>;
  // A line without its line break (a carriage return before it is left for the handler). Returns
  // false for no further lines and no end.
  using LineHandler = std::function<bool(const std::string& line)>;
  // The end of the input, after the last line has been handled and its work has run; `error` says
  // why reading failed, none at an ordinary end of file. A last line without a line break counts as
  // a line.
  using EndHandler = std::function<void(const std::optional<std::string>& error)>;

  static constexpr std::size_t kMaxLine = 1 << 20;

  // Starts watching `fd`, which it makes non-blocking until destroyed (then its flags are restored:
  // standard input may be a terminal shared with the shell). Lines are handed over only once the loop
  // has run what was ready before them, in runs of unpaced lines or one paced line at a time. A line
  // longer than `maxLine` bytes ends the input with an error. The loop must outlive the reader; the
  // descriptor stays open.
  InputLines(foundation::GlibRunLoop& loop, int fd, Pacing paced, LineHandler onLine, EndHandler onEnd,
             std::size_t maxLine = kMaxLine);
  ~InputLines();
  InputLines(const InputLines&) = delete;
  InputLines& operator=(const InputLines&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hosts::springboard_host
