/*
 * Turns paths into URIs and reads or replaces whole configuration files, reporting failure through
 * an empty string, a flag or a reason instead of a GLib error.
 */
#include "desktop/common/desktop_files.h"

#include <glib.h>

#include <fstream>
#include <iterator>

#include "platform/foundation/replace_file.h"

namespace desktop {
namespace fs = std::filesystem;

std::string fileUri(const fs::path& file) {
  // A relative path gives null, which a std::string cannot be built from.
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

std::string readConfigFile(const fs::path& file, bool* readable) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code ec;
  *readable = in.good() || in.eof() || !fs::exists(file, ec);
  return text;
}

bool replaceConfigFile(const fs::path& file, const std::string& text, std::string* why) {
  std::error_code ec;
  const auto status = fs::status(file, ec);
  // The mode is taken from the old file before it is replaced, so a 0644 file stays 0644.
  const mode_t mode = fs::exists(status) ? static_cast<mode_t>(status.permissions() & fs::perms::mask) : 0600;
  auto failure = foundation::replaceFile(file, text, mode);
  if (failure && why) *why = failure->message();
  return !failure;
}

}  // namespace desktop
