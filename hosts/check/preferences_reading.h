// Why a preferences file gives the tweak no settings, in words for a person: the file cannot be read,
// is no regular file, is empty, is cut short, is no property list, or holds no dictionary.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/plist.h"

namespace hosts::check {

struct PreferencesReading {
  bool missing = false;                                      // no file at all: the built-in values
  std::optional<foundation::plist::Dictionary> settings;     // the settings, when it holds them
  std::string reason;                                        // why it holds none ("it is empty"), else empty
};

PreferencesReading readPreferences(const std::filesystem::path& file);

}  // namespace hosts::check
