/*
 * Walks the saved original values once and puts each back through the writer its store calls for.
 * Plasma's and sway's values are only collected on that walk, then restored as one batch each,
 * which counts as done or failed whole. Whatever fails gathers in `kept`, and that list decides at
 * the end whether the saved file is removed or rewritten for another try.
 */
#include "desktop/session/desktop_restore.h"

#include <string>
#include <vector>

#include "desktop/common/original_values.h"
#include "desktop/common/xdg_places.h"
#include "desktop/common/gsettings_keys.h"
#include "desktop/kde/kde_wallpaper.h"
#include "desktop/lxqt/lxqt_wallpaper.h"
#include "desktop/session/desktop_places.h"
#include "desktop/sway/sway_wallpaper.h"
#include "desktop/xfce/xfce_wallpaper.h"

namespace desktop {

RestoreResult restoreDesktop(const std::filesystem::path& root, GDBusConnection* session, GSettingsBackend* gsettings,
                             foundation::Log& log) {
  std::string warning;
  OriginalValues originals(originalSettingsFile(root), &warning);
  if (!warning.empty()) log.log(warning);

  RestoreResult result;
  std::vector<OriginalValue> kept;
  std::vector<OriginalValue> plasma;
  std::vector<OriginalValue> sway;
  // A store that keeps nothing (no dconf) or cannot be written (no session bus) must not count as
  // restored: the saved values are kept for a try from the desktop session.
  const std::optional<std::string> gsettingsDown = gsettingsUnreachable(gsettings, session != nullptr);
  // The reason is the same for each gsettings value, so it is logged once: with three of them,
  // `failed` grows by 3 and the log by one line.
  bool toldGsettingsDown = false;
  for (const auto& v : originals.values()) {
    std::string why;
    bool done = false;
    if (v.store == "gsettings" && gsettingsDown) {
      why = "GNOME's settings are not restored: " + *gsettingsDown;
      if (toldGsettingsDown) why.clear();
      toldGsettingsDown = true;
    } else if (v.store == "gsettings") {
      done = restoreGSetting(v, gsettings, &why);
    } else if (v.store == kXfconfStore) {
      done = restoreXfconfProperty(v, session, &why);
    } else if (v.store == kPcmanfmStore) {
      done = restorePcmanfmSetting(v, session, &why);
    } else if (v.store == "kconfig") {
      done = restoreKconfigEntry(v, &why);
    } else if (v.store == kSwayStore) {
      // Skips the counting below, since the batch after the loop adds these values to the result
      // itself.
      sway.push_back(v);
      continue;
    } else if (v.store == "plasma") {
      plasma.push_back(v);
      continue;
    } else {
      // A value of an unknown store counts as failed and stays in the saved file rather than being
      // dropped.
      why = "the saved setting '" + v.store + "' is of no desktop this program knows";
    }
    if (done) {
      ++result.restored;
    } else {
      ++result.failed;
      kept.push_back(v);
      if (!why.empty()) log.log(why);
    }
  }
  if (!plasma.empty()) {
    std::string why;
    if (!session) why = "there is no session bus to reach the Plasma shell";
    // One call answers for the whole batch: with three values, either `restored` or `failed` grows
    // by 3. Without a bus the call is skipped and they are kept.
    if (session && restorePlasmaDesktops(plasma, session, &why)) {
      result.restored += static_cast<int>(plasma.size());
    } else {
      result.failed += static_cast<int>(plasma.size());
      kept.insert(kept.end(), plasma.begin(), plasma.end());
      log.log("the Plasma desktops' wallpapers are not restored: " + why);
    }
  }
  if (!sway.empty()) {
    std::string why;
    if (restoreSwayBackgrounds(sessionPlaces().swaySocket, &why)) {
      result.restored += static_cast<int>(sway.size());
    } else {
      result.failed += static_cast<int>(sway.size());
      kept.insert(kept.end(), sway.begin(), sway.end());
      log.log("sway's backgrounds are not restored: " + why);
    }
  }
  // The saved file goes only once every value is back.
  if (kept.empty()) {
    // Also reached when nothing was saved. A removal that fails is only logged; the counts stay as
    // they are.
    if (!originals.forget()) log.log("cannot remove " + originals.file().string());
  } else if (!originals.keepOnly(kept)) {
    log.log("cannot rewrite " + originals.file().string() + "; it still holds every value saved");
  }
  return result;
}

}  // namespace desktop
