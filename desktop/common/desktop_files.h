// The files a desktop reads its settings from, as the backends that change them need them: a file's
// URI, and a configuration file read or replaced whole.
#pragma once

#include <filesystem>
#include <string>

namespace desktop {

// "file:///..." for an absolute path; empty when it has none.
std::string fileUri(const std::filesystem::path& file);

// The file's text; `readable` false when it exists but cannot be read (a missing file reads as empty).
std::string readConfigFile(const std::filesystem::path& file, bool* readable);

// Replaces the file with `text` atomically (a reader sees the old file or the new one, never a part),
// keeping its permissions (0600 for a new one); false, with the reason in `why`, when it cannot.
bool replaceConfigFile(const std::filesystem::path& file, const std::string& text, std::string* why);

}  // namespace desktop
