/*
 * Prints log lines to standard error and expands formats whose only placeholder is an object.
 */
#include "platform/foundation/log.h"

#include <cstdio>

namespace foundation {

void StderrLog::log(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

std::string formatObjects(std::string_view format, std::initializer_list<std::string_view> objects) {
  std::string out;
  auto next = objects.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Any other '%', including one at the very end, is copied unchanged.
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '@') {
        // "%@ %@" with the single object "a" gives "a (null)"; surplus objects are ignored.
        out += next != objects.end() ? std::string(*next++) : std::string("(null)");
        ++i;
        continue;
      }
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace foundation
