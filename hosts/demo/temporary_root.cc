/*
 * Has mkdtemp make a uniquely named folder in the system's temporary folder and reports either
 * failure as text, so `why` must not be null; removing the folder is left to the caller.
 */
#include "hosts/demo/temporary_root.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace hosts::demo {

std::optional<std::filesystem::path> makeTemporaryRoot(std::string* why) {
  std::error_code missing;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(missing);
  if (missing) {
    const char* named = std::getenv("TMPDIR");
    *why = "cannot make a temporary device root in " + std::string(named ? named : "/tmp") + ": " + missing.message();
    return std::nullopt;
  }
  std::string pattern = (temporary / "lumiroll-demo-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
  if (!::mkdtemp(pattern.data())) {
    *why = "cannot make a temporary device root in " + temporary.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return std::filesystem::path(pattern);
}

}  // namespace hosts::demo
