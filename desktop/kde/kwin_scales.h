// How much each of KWin's screens is scaled: device pixels per logical pixel (2 for a panel at 200%),
// which Plasma's scripting does not say. KWin tells it, with each screen's place in the layout, in
// the support information it serves on the session bus (org.kde.KWin /KWin supportInformation, the
// text its "Support Information" window shows): a "Screen N:" block per screen with its "Geometry:"
// and "Scale:" lines.
#pragma once

#include <gio/gio.h>

#include <map>
#include <string>
#include <utility>

namespace desktop {

// Scale by a screen's top-left corner in the layout.
using ScreenScales = std::map<std::pair<int, int>, double>;

// The screens' scales in KWin's support information; a block without both lines, or a scale that
// is not positive, is passed over.
ScreenScales parseKwinScreenScales(const std::string& supportInformation);

// KWin's screens' scales; empty when KWin does not answer (an X11 session without it: nothing scaled).
ScreenScales kwinScreenScales(GDBusConnection* session);
// The same asked without waiting: `done` runs on the thread-default context; its result is read
// with kwinScreenScalesFinish (empty when KWin did not answer).
void askKwinScreenScales(GDBusConnection* session, GCancellable* cancellable, GAsyncReadyCallback done, gpointer data);
ScreenScales kwinScreenScalesFinish(GDBusConnection* session, GAsyncResult* result);

}  // namespace desktop
