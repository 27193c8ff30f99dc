// xscreensaver, which serves no bus: whether its daemon runs and the screen is locked
// (`xscreensaver-command -time`), and its locks and unlocks as `xscreensaver-command -watch` prints
// them. The daemon is followed as it comes and goes: while none runs, it is asked again every few
// seconds.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>

#include "desktop/common/gio_ref.h"

namespace desktop {

// Asks `xscreensaver-command -time` whether the screen is locked, answered on `context` unless
// `cancellable` is cancelled first: none when no daemon answers.
void askXscreensaverLocked(GMainContext* context, GCancellable* cancellable,
                           std::function<void(std::optional<bool> locked)> done);

class XscreensaverWatch {
 public:
  // `presence`: the daemon found (true) or gone (false), first told once the first look has
  // answered (at once when xscreensaver is not installed). `changed`: locked (true) or unlocked
  // (false), as the daemon prints it. Both on `context`, which must be the host's main loop; nothing
  // here waits for the daemon.
  XscreensaverWatch(GMainContext* context, std::function<void(bool running)> presence,
                    std::function<void(bool locked)> changed);
  ~XscreensaverWatch();
  XscreensaverWatch(const XscreensaverWatch&) = delete;
  XscreensaverWatch& operator=(const XscreensaverWatch&) = delete;

  // Asks whether the screen is locked now: `done` gets none when no daemon answers, on the context,
  // never after the watch is gone.
  void askLocked(std::function<void(std::optional<bool> locked)> done);

 private:
  void tryStart();
  void startWatching();
  void retryLater();
  void readLine();
  static void lineRead(GObject* stream, GAsyncResult* result, gpointer self);

  GMainContext* context_;
  std::function<void(bool)> presence_, changed_;
  bool installed_ = false;
  bool told_ = false;  // presence said at least once
  GRef<GCancellable> asking_;  // the questions in flight
  GRef<GSubprocess> watcher_;
  GRef<GDataInputStream> lines_;
  GRef<GCancellable> cancel_;
  GSource* retry_ = nullptr;
};

}  // namespace desktop
