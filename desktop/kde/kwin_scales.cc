/*
 * Asks KWin for its support information over the session bus and reads each screen's scale out of
 * that text, keyed by the screen's top-left corner. The waiting call and the asynchronous pair
 * send the same request and end in scalesOf, so a failed call gives an empty map on both paths.
 * The request does not start KWin when it isn't running.
 */
#include "desktop/kde/kwin_scales.h"

#include <cstdio>
#include <sstream>

#include "desktop/common/gio_ref.h"

namespace desktop {
namespace {
// KWin answers from its own main loop: a busy compositor must not hold the home screen for long.
constexpr int kTimeoutMs = 2000;
constexpr const char* kKwin = "org.kde.KWin";
constexpr const char* kKwinPath = "/KWin";
constexpr const char* kSupportInformation = "supportInformation";
}  // namespace

ScreenScales parseKwinScreenScales(const std::string& supportInformation) {
  ScreenScales scales;
  std::istringstream lines(supportInformation);
  bool inScreen = false, placed = false;
  int x = 0, y = 0;
  for (std::string line; std::getline(lines, line);) {
    int number = 0;
    char colon = 0;
    // Both conversions must succeed, so "Screen 1:" opens a block while "Number of Screens: 3"
    // does not. Clearing placed keeps a block without a Geometry line from storing its scale at
    // the previous screen's corner.
    if (std::sscanf(line.c_str(), "Screen %d%c", &number, &colon) == 2 && colon == ':') {
      inScreen = true;
      placed = false;
      continue;
    }
    if (!inScreen) continue;
    int w = 0, h = 0;
    double scale = 0;
    if (std::sscanf(line.c_str(), "Geometry: %d,%d,%dx%d", &x, &y, &w, &h) == 4) {
      placed = true;
    } else if (std::sscanf(line.c_str(), "Scale: %lf", &scale) == 1) {
      if (placed && scale > 0) scales[{x, y}] = scale;
      // The first Scale line ends the block, stored or not, so a later "Scale: 4" in another
      // section is passed over.
      inScreen = false;
    }
  }
  return scales;
}

static ScreenScales scalesOf(GVariant* reply) {
  if (!reply) return {};
  const gchar* text = nullptr;
  // "&s" borrows the text from the reply, so it must be parsed while the caller still holds the
  // reply.
  g_variant_get(reply, "(&s)", &text);
  return parseKwinScreenScales(text ? text : "");
}

ScreenScales kwinScreenScales(GDBusConnection* session) {
  if (!session) return {};
  VariantRef reply(g_dbus_connection_call_sync(session, kKwin, kKwinPath, kKwin, kSupportInformation, nullptr,
                                               G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs,
                                               nullptr, nullptr));
  return scalesOf(reply.get());
}

void askKwinScreenScales(GDBusConnection* session, GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
  g_dbus_connection_call(session, kKwin, kKwinPath, kKwin, kSupportInformation, nullptr, G_VARIANT_TYPE("(s)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, cancellable, done, data);
}

ScreenScales kwinScreenScalesFinish(GDBusConnection* session, GAsyncResult* result) {
  VariantRef reply(g_dbus_connection_call_finish(session, result, nullptr));
  return scalesOf(reply.get());
}

}  // namespace desktop
