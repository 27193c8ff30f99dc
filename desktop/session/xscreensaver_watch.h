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

class XscreensaverWatch {
 public:
  // `presence`: the daemon found (true) or gone (false). `changed`: locked (true) or unlocked
  // (false), as the daemon prints it. Both on `context`, which must be the host's main loop.
  XscreensaverWatch(GMainContext* context, std::function<void(bool running)> presence,
                    std::function<void(bool locked)> changed);
  ~XscreensaverWatch();
  XscreensaverWatch(const XscreensaverWatch&) = delete;
  XscreensaverWatch& operator=(const XscreensaverWatch&) = delete;

  // Whether the screen is locked now; none when no daemon answers.
  static std::optional<bool> locked();

 private:
  void tryStart();
  void retryLater();
  void readLine();
  static void lineRead(GObject* stream, GAsyncResult* result, gpointer self);

  GMainContext* context_;
  std::function<void(bool)> presence_, changed_;
  bool installed_ = false;
  GRef<GSubprocess> watcher_;
  GRef<GDataInputStream> lines_;
  GRef<GCancellable> cancel_;
  GSource* retry_ = nullptr;
};

}  // namespace desktop
