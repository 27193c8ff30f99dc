#include "desktop/kde/kwin_scales.h"

#include <cstdio>
#include <sstream>

#include "desktop/common/gio_ref.h"

namespace desktop {
namespace {
// KWin answers from its own main loop: a busy compositor must not hold the home screen for long.
constexpr int kTimeoutMs = 2000;
}  // namespace

ScreenScales parseKwinScreenScales(const std::string& supportInformation) {
  ScreenScales scales;
  std::istringstream lines(supportInformation);
  bool inScreen = false, placed = false;
  int x = 0, y = 0;
  for (std::string line; std::getline(lines, line);) {
    int number = 0;
    char colon = 0;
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
      inScreen = false;
    }
  }
  return scales;
}

ScreenScales kwinScreenScales(GDBusConnection* session) {
  if (!session) return {};
  VariantRef reply(g_dbus_connection_call_sync(session, "org.kde.KWin", "/KWin", "org.kde.KWin", "supportInformation",
                                               nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                               kTimeoutMs, nullptr, nullptr));
  if (!reply) return {};
  const gchar* text = nullptr;
  g_variant_get(reply.get(), "(&s)", &text);
  return parseKwinScreenScales(text ? text : "");
}

}  // namespace desktop
