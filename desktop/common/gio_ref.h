// Owning handles for the GLib and GIO objects the desktop parts hold, so no early return leaks one.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

namespace desktop {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GRef = std::unique_ptr<T, GObjectUnref>;

struct GVariantUnref {
  void operator()(GVariant* v) const {
    if (v) g_variant_unref(v);
  }
};
using VariantRef = std::unique_ptr<GVariant, GVariantUnref>;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using ErrorRef = std::unique_ptr<GError, GErrorFree>;

// A GError's message, without the D-Bus error name GDBus prefixes to remote errors.
inline std::string errorText(const GError* error) {
  if (!error) return "unknown error";
  GError* copy = g_error_copy(error);
  if (g_dbus_error_is_remote_error(copy)) g_dbus_error_strip_remote_error(copy);
  std::string text = copy->message;
  g_error_free(copy);
  return text;
}

}  // namespace desktop
