// Tells when one file is replaced, written or removed, by this process or any other: a GIO file
// monitor on the loop's context, bursts merged into one call (a timer of the loop). The file's
// folder must exist.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/foundation/glib_run_loop.h"

typedef struct _GFileMonitor GFileMonitor;

namespace hosts::web {

class FileChangeWatch {
 public:
  // `changed` runs on the loop, once per burst of changes. The loop must outlive the watch.
  FileChangeWatch(foundation::GlibRunLoop& loop, const std::filesystem::path& file, std::function<void()> changed);
  ~FileChangeWatch();
  FileChangeWatch(const FileChangeWatch&) = delete;
  FileChangeWatch& operator=(const FileChangeWatch&) = delete;

  bool watching() const { return monitor_ != nullptr; }

 private:
  void heard();
  foundation::GlibRunLoop& loop_;
  std::function<void()> changed_;
  GFileMonitor* monitor_ = nullptr;
  foundation::RunLoop::TimerId pending_ = 0;  // the burst's timer; 0: none
};

}  // namespace hosts::web
