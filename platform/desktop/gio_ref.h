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

// Makes a context the thread's default for one scope: GDBus delivers signals and replies to the
// context that was the default when a subscription or call was made.
class ThreadDefaultContext {
 public:
  explicit ThreadDefaultContext(GMainContext* context) : context_(context) {
    if (context_) g_main_context_push_thread_default(context_);
  }
  ~ThreadDefaultContext() {
    if (context_) g_main_context_pop_thread_default(context_);
  }
  ThreadDefaultContext(const ThreadDefaultContext&) = delete;
  ThreadDefaultContext& operator=(const ThreadDefaultContext&) = delete;

 private:
  GMainContext* context_;
};

}  // namespace desktop
