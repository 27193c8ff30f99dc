/*
 * Decides which kind of desktop is running. The colon-separated desktop list is tried first, and
 * its earliest recognised name wins; the session bus is asked only when no name matches, which
 * spares the blocking calls in the usual case.
 */
#include "platform/desktop/desktop_kind.h"

#include <array>

#include "platform/desktop/bus_names.h"
#include "platform/desktop/kde_wallpaper.h"

namespace desktop {
namespace {

// Desktops that draw their background from GNOME's schemas (or, for Cinnamon, from its own as well).
constexpr std::array<std::string_view, 6> kGnomeLike{"GNOME", "Unity", "Budgie", "X-Cinnamon", "Cinnamon", "Pantheon"};

}  // namespace

std::optional<DesktopChoice> parseDesktopChoice(std::string_view text) {
  if (text == "auto") return DesktopChoice::Auto;
  if (text == "gnome") return DesktopChoice::Gnome;
  if (text == "kde") return DesktopChoice::Kde;
  if (text == "files") return DesktopChoice::Files;
  return std::nullopt;
}

DesktopKind detectDesktop(std::string_view currentDesktop, GDBusConnection* session) {
  std::size_t start = 0;
  // For "ubuntu:GNOME", the first pass reads "ubuntu" and sets start to 7, and the second reads
  // "GNOME" and returns. Without a match, start would become 13, past the size of 12, and end the
  // loop before substr could throw. An empty list gives one empty name, which matches nothing.
  while (start <= currentDesktop.size()) {
    auto end = currentDesktop.find(':', start);
    if (end == std::string_view::npos) end = currentDesktop.size();
    const std::string_view name = currentDesktop.substr(start, end - start);
    if (name == "KDE") return DesktopKind::Kde;
    for (auto gnome : kGnomeLike) {
      if (name == gnome) return DesktopKind::Gnome;
    }
    start = end + 1;
  }
  // If both shells own their names, Plasma wins because it is asked about first.
  if (nameHasOwner(session, kPlasmaShellName)) return DesktopKind::Kde;
  if (nameHasOwner(session, "org.gnome.Shell")) return DesktopKind::Gnome;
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
