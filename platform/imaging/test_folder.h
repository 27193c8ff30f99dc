// For tests: a fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace imaging {

class TestFolder {
 public:
  TestFolder() {
    static std::atomic<unsigned> counter{0};
    // The process id keeps test processes running at once apart, the counter the folders within
    // one process.
    path_ = std::filesystem::temp_directory_path() /
            ("lumiroll-imaging-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a crashed run may have left a folder of this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TestFolder() {
    // The overload with an error code doesn't throw, which would end the process from a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace imaging
