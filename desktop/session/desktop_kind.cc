#include "desktop/session/desktop_kind.h"

#include "desktop/common/bus_names.h"
#include "desktop/session/desktop_backends.h"

namespace desktop {

std::optional<DesktopChoice> parseDesktopChoice(std::string_view text) {
  if (text == "auto") return DesktopChoice::Auto;
  if (text == "gnome") return DesktopChoice::Gnome;
  if (text == "kde") return DesktopChoice::Kde;
  if (text == "files") return DesktopChoice::Files;
  return std::nullopt;
}

DesktopKind detectDesktop(std::string_view currentDesktop, GDBusConnection* session) {
  std::size_t start = 0;
  while (start <= currentDesktop.size()) {
    auto end = currentDesktop.find(':', start);
    if (end == std::string_view::npos) end = currentDesktop.size();
    const std::string_view name = currentDesktop.substr(start, end - start);
    for (const DesktopBackend& backend : desktopBackends()) {
      for (std::string_view named : backend.sessionNames) {
        if (name == named) return backend.kind;
      }
    }
    start = end + 1;
  }
  for (const DesktopBackend& backend : desktopBackends()) {
    if (backend.busName && nameHasOwner(session, backend.busName)) return backend.kind;
  }
  return DesktopKind::Files;
}

std::string_view desktopKindName(DesktopKind kind) {
  switch (kind) {
    case DesktopKind::Gnome:
      return "GNOME";
    case DesktopKind::Kde:
      return "KDE Plasma";
    case DesktopKind::Files:
      break;
  }
  return "files";
}

}  // namespace desktop
