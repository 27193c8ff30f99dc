// Locks and unlocks of the user's session, from the desktop, for the host's whole life. The sources
// are the rows of lock_sources.h, the first whose name has an owner heard: each desktop's own
// screensaver through its ActiveChanged(b) signal, and, while no screensaver is on the session bus,
// logind's LockedHint of the session (PropertiesChanged on the system bus). Each name is followed as
// it appears, vanishes or changes owner (a shell restarting); only the name's owner is believed.
//
// Whenever the source heard changes (at start, a source appearing, the one heard vanishing), its
// present state is asked and passed on, so the host can bring the device in line with the session.
//
// Signals are delivered on the context given at construction, which must be the host's main loop.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/common/gio_ref.h"
#include "desktop/session/desktop_kind.h"
#include "platform/foundation/log.h"

namespace desktop {

class SessionLockWatch {
 public:
  // The session's state: true locked, false unlocked. Called for each signal and each state asked,
  // repeats included: the listener compares with what the device shows, which is the one state kept.
  using Listener = std::function<void(bool locked)>;

  // Either bus may be null (not reachable). Which source is heard, and when none is, is said in the log.
  // `desktop`: the desktop shown, whose own sources are heard (all of them for files only).
  SessionLockWatch(GDBusConnection* session, GDBusConnection* system, GMainContext* context, foundation::Log& log,
                   Listener listener, DesktopKind desktop = DesktopKind::Files);
  ~SessionLockWatch();
  SessionLockWatch(const SessionLockWatch&) = delete;
  SessionLockWatch& operator=(const SessionLockWatch&) = delete;

  // The name heard now ("org.gnome.Shell.ScreenShield", ..., "logind"), or empty when none is.
  std::string source() const;

  struct Source;

 private:
  static void onSignal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                       const gchar* signal, GVariant* parameters, gpointer source);
  // The first source in order whose name has an owner; null for none.
  const Source* heard() const;
  // The source heard may have changed: says so and passes on its present state.
  void reconsider();
  void signalled(const Source& source, const gchar* sender, const gchar* path, GVariant* parameters);
  // The present state of a source; none when it does not say.
  std::optional<bool> askState(Source& source);

  foundation::Log& log_;
  Listener listener_;
  std::vector<std::unique_ptr<Source>> sources_;
  const Source* told_ = nullptr;  // the source last said in the log
  bool toldNone_ = false;
  bool started_ = false;  // every source made: a source found meanwhile waits for the first reconsider
};

}  // namespace desktop
