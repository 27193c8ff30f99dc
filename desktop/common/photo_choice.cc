/*
 * Picks one photo per monitor in two stages: first it settles an order of candidate indices, then
 * each monitor after the first walks that order for an unused photo that suits it. The used marks
 * and the sizes already read are shared by all monitors of one call, so earlier monitors get first
 * choice.
 */
#include "desktop/common/photo_choice.h"

#include <map>
#include <utility>

namespace desktop {

std::vector<std::filesystem::path> photosForMonitors(const std::vector<std::filesystem::path>& album, std::size_t shown,
                                                     const MonitorLayout& layout, bool sameForAll,
                                                     const PhotoSizeOf& sizeOf, const Draw& draw,
                                                     const std::vector<std::filesystem::path>& previous,
                                                     const std::vector<std::size_t>& offered) {
  if (shown >= album.size() || layout.empty()) return {};
  // The photos after the device's, in the order they are offered to the other monitors.
  std::vector<std::size_t> order;
  for (std::size_t index : offered) {
    if (index < album.size() && index != shown) order.push_back(index);
  }
  // Also reached when every offered index was out of range or the shown one. With 4 photos and
  // shown 2, the order is 3, 0, 1.
  if (order.empty()) {
    for (std::size_t step = 1; step < album.size(); ++step) order.push_back((shown + step) % album.size());
    if (draw) {
      for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[draw(i)]);
    }
  }
  std::vector<std::filesystem::path> chosen{album[shown]};
  std::vector<bool> used(album.size(), false);
  used[shown] = true;
  // Unreadable sizes are remembered too, so a photo is measured at most once per call.
  std::map<std::size_t, std::optional<imaging::Size>> sizes;
  const auto fits = [&](std::size_t index, const Monitor& monitor) {
    auto found = sizes.find(index);
    if (found == sizes.end()) found = sizes.emplace(index, sizeOf(album[index])).first;
    const auto& size = found->second;
    if (!size || size->width == size->height) return true;
    return (size->height > size->width) == portrait(monitor);
  };
  for (std::size_t m = 1; m < layout.size(); ++m) {
    if (sameForAll) {
      chosen.push_back(album[shown]);
      continue;
    }
    const auto again = [&](std::size_t index) { return m < previous.size() && album[index] == previous[m]; };
    // A fitting photo it did not show last, else a fitting one, else the first unused one.
    std::optional<std::size_t> pick, fittingAgain, firstUnused;
    for (std::size_t step = 0; step < order.size() && !pick; ++step) {
      const std::size_t index = order[step];
      if (used[index]) continue;
      if (!firstUnused) firstUnused = index;
      // Past the lookahead the loop still runs, without reading sizes, because an unused photo may
      // lie further on.
      if (step >= kOrientationLookahead || !fits(index, layout[m])) continue;
      if (!again(index)) {
        pick = index;
      } else if (!fittingAgain) {
        fittingAgain = index;
      }
    }
    if (!pick) pick = fittingAgain;
    if (!pick) pick = firstUnused;
    // Every photo shown already: the album goes round again.
    if (!pick) pick = order.empty() ? shown : order[(m - 1) % order.size()];
    used[*pick] = true;
    chosen.push_back(album[*pick]);
  }
  return chosen;
}

}  // namespace desktop
