/*
 * Matches the pending times against the clock text at each status bar refresh and erases those it
 * has sent. The erase does not depend on a switch taking place, so a moment reached before the
 * switcher is ready is used up. Restoring goes through the Tempovue reload, limited to one key.
 */
#include "tweak/triggers/moments.h"

#include "platform/foundation/time_of_day.h"
#include "tweak/runtime/reloads.h"

namespace tweak {

void restorePendingMoments(Tweak& tweak) { tempovueReloadKey(tweak, "moments"); }

std::any minuteTickReplacement(Tweak& tweak, objc::Object& aggregator, const objc::Args& args) {
  tweak.previous(Slot::MinuteTick)(aggregator, args);
  TempovueSnapshot& s = tweak.tempovue;
  if (!s.momentsEnabled || !s.masterSwitch) return {};
  const std::string now = foundation::timeOfDayText(tweak.env.mainLoop.now());
  if (!s.pendingMoments || s.pendingMoments->empty()) return {};
  std::vector<std::string>& pending = *s.pendingMoments;
  for (std::size_t i = 0; i < pending.size();) {
    // The index moves only past entries that stay, so equal neighbours are both sent.
    if (pending[i] != now) {
      ++i;
      continue;
    }
    tweak.env.runtime.send(&aggregator, "updateWallpaper");
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));  // the next entry moves up into i
  }
  return {};
}

void momentUpdateWallpaper(Tweak& tweak) {
  const TempovueSnapshot& s = tweak.tempovue;
  if (!s.momentsEnabled || !tweak.tempovueSwitcher.ready()) return;
  dispatchWallpaperMode(tweak.tempovueSwitcher, s.wallpaperMode);
}

}  // namespace tweak
