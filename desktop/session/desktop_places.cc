/*
 * Fills the session's places from environment variables and the config path helpers; an unset
 * variable leaves its field empty, and `gsettings` stays null.
 */
#include "desktop/session/desktop_places.h"

#include <cstdlib>

#include "desktop/common/xdg_places.h"

namespace desktop {

DesktopPlaces sessionPlaces() {
  DesktopPlaces places;
  if (const char* current = std::getenv("XDG_CURRENT_DESKTOP")) places.currentDesktop = current;
  places.screenLockerConfig = screenLockerConfigFile();
  places.pcmanfmSettings = pcmanfmSettingsFile();
  if (const char* sway = std::getenv("SWAYSOCK")) places.swaySocket = sway;
  return places;
}

}  // namespace desktop
