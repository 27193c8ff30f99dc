// Xfce's settings store, xfconf, over its D-Bus service (org.xfce.Xfconf, started on demand): one
// property of a channel read, set or reset.
#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

#include "desktop/common/gio_ref.h"

namespace desktop {

inline constexpr const char* kXfconfName = "org.xfce.Xfconf";

class Xfconf {
 public:
  explicit Xfconf(GDBusConnection* session) : session_(session) {}

  // The property's value; null when it is not set (or xfconf does not answer: then `why` says so).
  VariantRef get(const std::string& channel, const std::string& property, std::string* why = nullptr) const;
  // None when xfconf took it; else why not.
  std::optional<std::string> set(const std::string& channel, const std::string& property, GVariant* value) const;
  // Removes the property, so the program reading it takes its own default.
  std::optional<std::string> reset(const std::string& channel, const std::string& property) const;

 private:
  GDBusConnection* session_;
};

}  // namespace desktop
