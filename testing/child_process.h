// For tests: a program run as a child process, fed on standard input, its standard output and error
// read as it prints them (or sent to a log file, for a long-lived program whose output no test reads).
// The child is killed, with its process group when it has one of its own, when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

class ChildProcess {
 public:
  struct Options {
    // The whole environment; none: this process's own.
    std::optional<std::vector<std::string>> environment;
    // Standard output and error both appended to this file instead of read by the test.
    std::optional<std::filesystem::path> logFile;
    // A process group of its own, so that what the child starts ends with it.
    bool ownGroup = false;
  };

  // `args[0]` is the program, searched in PATH. `started()` says whether it could be run.
  explicit ChildProcess(const std::vector<std::string>& args) : ChildProcess(args, Options{}) {}
  ChildProcess(const std::vector<std::string>& args, const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0 || exited_; }
  pid_t pid() const { return pid_; }

  // Writes to the child's standard input; false when it is closed or the write fails.
  bool send(const std::string& text);
  void closeInput();
  void signal(int number);

  // Reads what the child prints until `done` holds; false when that takes longer than `limit`.
  // After the outputs end, `done` is still asked until the limit (it may wait for something else).
  bool readUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Closes the input, reads both outputs to their end and waits for the exit; the exit status
  // (128 + the signal for a killed child), none when that takes longer than `limit`.
  std::optional<int> finish(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Whether the child has not exited yet.
  bool running();

  // How often `text` occurs in what the child printed on standard output.
  std::size_t count(const std::string& text) const;

  // This process's environment with each "NAME=value" of `overrides` set (a bare "NAME" removes it).
  static std::vector<std::string> environmentWith(const std::vector<std::string>& overrides);

  std::string out, err;

 private:
  // One wait for either output (at most until `deadline`); false once both have ended.
  bool pump(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  bool ownGroup_ = false;
  bool exited_ = false;
  int status_ = 0;
  int input_ = -1, output_ = -1, errors_ = -1;
};

}  // namespace test_support
