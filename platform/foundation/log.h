// NSLog: one line per call. Hosts decide where lines go (standard error, an event stream).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class Log {
 public:
  virtual ~Log() = default;
  virtual void log(const std::string& text) = 0;
};

// Writes each line to standard error, as NSLog does.
class StderrLog final : public Log {
 public:
  void log(const std::string& text) override;
};

// Hands every line to a sink; hosts use it to turn lines into events.
class CallbackLog final : public Log {
 public:
  explicit CallbackLog(std::function<void(const std::string&)> sink) : sink_(std::move(sink)) {}
  void log(const std::string& text) override { sink_(text); }

 private:
  std::function<void(const std::string&)> sink_;
};

// Keeps every line, for tests.
class RecordingLog final : public Log {
 public:
  void log(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// Fills each "%@" of the format with the next object's description, in order ("%%" is a percent sign).
std::string formatObjects(std::string_view format, std::initializer_list<std::string_view> objects);

}  // namespace foundation
