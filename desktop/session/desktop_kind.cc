/*
 * Turns the --desktop text, or the running session, into a desktop, and builds the texts that list
 * the choices or explain a failed search. Nearly all of it walks the backend table, so a new row
 * is parsed, listed and detected without a change here. Detection goes from the session's names to
 * the bus names, then sway's socket, and ends at Files.
 */
#include "desktop/session/desktop_kind.h"

#include "desktop/common/bus_names.h"
#include "desktop/session/desktop_backends.h"
#include "desktop/sway/sway_wallpaper.h"

namespace desktop {

std::optional<DesktopChoice> parseDesktopChoice(std::string_view text) {
  // "auto" and "files" have no row in the table, so they are matched by hand.
  if (text == "auto") return DesktopChoice::Auto;
  if (text == "files") return DesktopChoice::Files;
  for (const DesktopBackend& backend : desktopBackends()) {
    if (text == backend.option) return backend.choice;
  }
  return std::nullopt;
}

std::string desktopChoiceNames(std::string_view separator) {
  // GNOME and Plasma first, as they always came.
  std::string names = "auto";
  // The result of backendOf is used without a null test, so both kinds must keep their rows.
  for (DesktopKind first : {DesktopKind::Gnome, DesktopKind::Kde}) {
    names += separator;
    names += backendOf(first)->option;
  }
  for (const DesktopBackend& backend : desktopBackends()) {
    if (backend.kind == DesktopKind::Gnome || backend.kind == DesktopKind::Kde) continue;
    names += separator;
    names += backend.option;
  }
  names += separator;
  return names + "files";
}

DesktopKind detectDesktop(std::string_view currentDesktop, GDBusConnection* session,
                          const std::filesystem::path& swaySocket) {
  std::size_t start = 0;
  // For "ubuntu:GNOME" the first pass tests "ubuntu", then start becomes 7 and "GNOME" matches.
  // After the last entry start is size + 1, which ends the loop.
  while (start <= currentDesktop.size()) {
    auto end = currentDesktop.find(':', start);
    if (end == std::string_view::npos) end = currentDesktop.size();
    const std::string_view name = currentDesktop.substr(start, end - start);
    // The session's order beats the table's: "Budgie:GNOME" gives Budgie, "GNOME:Budgie" gives
    // GNOME.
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
  // A socket path alone is not enough; sway must also report at least one monitor through it.
  if (!swaySocket.empty() && !swayMonitors(swaySocket).empty()) return DesktopKind::Sway;
  return DesktopKind::Files;
}

std::string noDesktopFound(std::string_view currentDesktop) {
  std::string names, bus;
  for (const DesktopBackend& backend : desktopBackends()) {
    for (std::string_view named : backend.sessionNames) {
      names += (names.empty() ? "" : ", ") + std::string(named);
    }
    if (backend.busName) bus += (bus.empty() ? "" : ", ") + std::string(backend.busName);
  }
  return "XDG_CURRENT_DESKTOP is \"" + std::string(currentDesktop) + "\", none of " + names + "; none of " + bus +
         " is on the session bus; no sway answers on SWAYSOCK";
}

std::string_view desktopKindName(DesktopKind kind) {
  const DesktopBackend* backend = backendOf(kind);
  return backend ? backend->title : "files";
}

}  // namespace desktop
