// Test support for the property-list tests: reading and writing whole files, and Python's plistlib as
// the reference reader and writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "testing/temporary_folder.h"

namespace foundation::plist::testing {

using test_support::TemporaryFolder;

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool havePlistlib() {
  static const bool have = std::system("python3 -c 'import plistlib' >/dev/null 2>&1") == 0;
  return have;
}

// Runs a Python script with `input` on its standard input; gives its standard output, or none when it
// failed.
inline std::optional<std::string> runPython(const std::string& script, std::string_view input = {}) {
  TemporaryFolder folder;
  writeFile(folder.path() / "script.py", script);
  writeFile(folder.path() / "input", input);
  const std::string command = "python3 '" + (folder.path() / "script.py").string() + "' < '" +
                              (folder.path() / "input").string() + "' > '" + (folder.path() / "output").string() +
                              "'";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return readFile(folder.path() / "output");
}

#define SKIP_WITHOUT_PLISTLIB() \
  if (!::foundation::plist::testing::havePlistlib()) GTEST_SKIP() << "python3 with plistlib is not installed"

}  // namespace foundation::plist::testing
