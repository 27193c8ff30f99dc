/*
 * Puts the user's recorded desktop settings back, choosing the way by the store each was saved
 * from, and counts successes and failures. Values that could not be restored stay in the record,
 * so a later run can try them again.
 */
#include "platform/desktop/desktop_restore.h"

#include <string>
#include <vector>

#include "platform/desktop/gnome_wallpaper.h"
#include "platform/desktop/kde_wallpaper.h"
#include "platform/desktop/original_values.h"
#include "platform/desktop/xdg_places.h"

namespace desktop {

RestoreResult restoreDesktop(const std::filesystem::path& root, GDBusConnection* session, GSettingsBackend* gsettings,
                             foundation::Log& log) {
  std::string warning;
  OriginalValues originals(originalSettingsFile(root), &warning);
  if (!warning.empty()) log.log(warning);

  RestoreResult result;
  std::vector<OriginalValue> kept;
  std::vector<OriginalValue> plasma;
  for (const auto& v : originals.values()) {
    std::string why;
    bool done = false;
    if (v.store == "gsettings") {
      done = restoreGSetting(v, gsettings, &why);
    } else if (v.store == "kconfig") {
      done = restoreKconfigEntry(v, &why);
    } else if (v.store == "plasma") {
      // Plasma values are collected and handed over in one call after the loop, so they succeed or
      // fail together: three saved values without a session bus add three to failed.
      plasma.push_back(v);
      continue;
    } else {
      why = "the saved setting '" + v.store + "' is of no desktop this program knows";
    }
    if (done) {
      ++result.restored;
    } else {
      ++result.failed;
      kept.push_back(v);
      log.log(why);
    }
  }
  if (!plasma.empty()) {
    std::string why;
    if (!session) why = "there is no session bus to reach the Plasma shell";
    if (session && restorePlasmaDesktops(plasma, session, &why)) {
      result.restored += static_cast<int>(plasma.size());
    } else {
      result.failed += static_cast<int>(plasma.size());
      kept.insert(kept.end(), plasma.begin(), plasma.end());
      log.log("the Plasma desktops' wallpapers are not restored: " + why);
    }
  }
  // Reached only after the Plasma group has added its failures; forgetting earlier would lose
  // values still to be restored.
  if (kept.empty()) {
    originals.forget();
  } else {
    originals.keepOnly(kept);
  }
  return result;
}

}  // namespace desktop
