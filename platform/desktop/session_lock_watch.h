// Locks and unlocks of the user's session, from the desktop: the screensaver's ActiveChanged(b)
// signal on the session bus (org.gnome.ScreenSaver, else org.freedesktop.ScreenSaver), else logind's
// LockedHint of the session (PropertiesChanged on the system bus). Only the service that owns the
// name is heard; a signal from any other peer is ignored.
//
// Signals are delivered on the context given at construction, which must be the host's main loop.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/gio_ref.h"
#include "platform/foundation/log.h"

namespace desktop {

class SessionLockWatch {
 public:
  // Called once per change: true when the session locked, false when it unlocked. Repeats of the
  // same state (KDE signals on two object paths) are not passed on.
  using Listener = std::function<void(bool locked)>;

  // Either bus may be null (not reachable). What the watch listens to, or that it has nothing to
  // listen to, is said in the log.
  SessionLockWatch(GDBusConnection* session, GDBusConnection* system, GMainContext* context, foundation::Log& log,
                   Listener listener);
  ~SessionLockWatch();
  SessionLockWatch(const SessionLockWatch&) = delete;
  SessionLockWatch& operator=(const SessionLockWatch&) = delete;

  // "org.gnome.ScreenSaver", "org.freedesktop.ScreenSaver", "logind", or empty when nothing is heard.
  const std::string& source() const { return source_; }

 private:
  struct Subscription {
    GRef<GDBusConnection> bus;
    guint id = 0;
  };

  static void onActiveChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer self);
  static void onSessionProperties(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer self);
  bool watchScreenSaver(GDBusConnection* session, const char* name);
  bool watchLogind(GDBusConnection* system);
  // Follows who owns the watched name, so that a signal is believed only from its owner (a peer may
  // send a signal straight to us, past the bus's match rules).
  void followOwner(GDBusConnection* bus, const char* name);
  bool fromOwner(const gchar* sender) const { return sender && !owner_.empty() && owner_ == sender; }
  void changed(bool locked);

  foundation::Log& log_;
  Listener listener_;
  std::string source_;
  std::string sessionPath_;
  std::vector<Subscription> subscriptions_;
  std::string owner_;
  guint ownerWatch_ = 0;
  bool locked_ = false;
};

}  // namespace desktop
