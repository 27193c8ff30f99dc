// Any bytes as a simulator script: every line parses to a command, nothing, or an error, never a
// crash; an `advance` never gives a negative or overflowing duration.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hosts/home_screen/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view script(reinterpret_cast<const char*>(data), size);
  while (!script.empty()) {
    const std::size_t end = script.find('\n');
    const std::string_view line = script.substr(0, end);
    const hosts::home_screen::ParsedLine parsed = hosts::home_screen::parseLine(line);
    if (parsed.command && !parsed.error.empty()) std::abort();
    if (parsed.command) {
      if (const auto* advance = std::get_if<hosts::home_screen::Advance>(&*parsed.command)) {
        if (advance->by.count() < 0) std::abort();
      }
    }
    if (end == std::string_view::npos) break;
    script.remove_prefix(end + 1);
  }
  return 0;
}
