// Tells when one file is replaced, written or removed, by this process or any other: a GIO file
// monitor on the loop's context, bursts merged into one call. The file's folder must exist.
#pragma once

#include <filesystem>
#include <functional>

typedef struct _GMainContext GMainContext;
typedef struct _GFileMonitor GFileMonitor;
typedef struct _GSource GSource;

namespace hosts::web {

class FileChangeWatch {
 public:
  // `changed` runs on `context`'s thread, once per burst of changes.
  FileChangeWatch(GMainContext* context, const std::filesystem::path& file, std::function<void()> changed);
  ~FileChangeWatch();
  FileChangeWatch(const FileChangeWatch&) = delete;
  FileChangeWatch& operator=(const FileChangeWatch&) = delete;

  bool watching() const { return monitor_ != nullptr; }

 private:
  void heard();
  GMainContext* context_;
  std::function<void()> changed_;
  GFileMonitor* monitor_ = nullptr;
  GSource* pending_ = nullptr;
};

}  // namespace hosts::web
