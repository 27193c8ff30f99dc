// Locks and unlocks of the user's session, from the desktop, for the host's whole life. The sources
// are the rows of lock_sources.h, the first whose name has an owner heard: each desktop's own
// screensaver through its ActiveChanged(b) signal, and, while no screensaver is on the session bus,
// logind's LockedHint of the session (PropertiesChanged on the system bus). Each name is followed as
// it appears, vanishes or changes owner (a shell restarting); only the name's owner is believed.
//
// Whenever the source heard changes (at start, a source appearing, the one heard vanishing), its
// present state is asked and passed on, so the host can bring the device in line with the session.
//
// Nothing here waits: the names' owners, logind's session and each state are asked without blocking
// and answered on the context given at construction (or the thread's default), which must be the
// host's main loop. Until every source has told whether its name has an owner (settled()), nothing
// is said and no source is heard.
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

  // The name heard now ("org.gnome.Shell.ScreenShield", ..., "logind"), or empty when none is (or
  // before settled()).
  std::string source() const;
  // Whether every source has told its owner and the state of the one heard was taken, so source()
  // says what the session has and the listener has heard its state.
  bool settled() const;

  struct Source;

 private:
  static void onSignal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                       const gchar* signal, GVariant* parameters, gpointer source);
  // The first source in order whose name has an owner; null for none.
  const Source* heard() const;
  // The source heard may have changed: says so and passes on its present state.
  void reconsider();
  void signalled(const Source& source, const gchar* sender, const gchar* path, GVariant* parameters);
  // Asks the present state of a source, passed on when it says.
  void askState(Source& source);
  // The state asked of `source` (none: it did not say): said in the log when the source is new, then passed on.
  void stateTaken(const Source& source, std::optional<bool> locked);
  // The owner of a source's name, as its watcher tells it (empty: none).
  void ownerChanged(Source& source, const std::string& owner);
  // A source's owner (and logind's session) is known now.
  void reported(Source& source);
  void startWhenReported();

  foundation::Log& log_;
  Listener listener_;
  std::vector<std::unique_ptr<Source>> sources_;
  const Source* told_ = nullptr;  // the source last said in the log
  bool toldNone_ = false;
  bool madeAll_ = false;  // every source made
  bool started_ = false;  // ... and each has reported: the source heard is said from now on
};

}  // namespace desktop
