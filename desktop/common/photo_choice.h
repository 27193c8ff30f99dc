// Which photo each monitor shows: the primary monitor the device's own, each other monitor the
// album's next photos in order after it, a portrait photo preferred for a portrait monitor and a
// landscape one for a landscape monitor when the album has both.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/common/monitor_layout.h"

namespace desktop {

// At most this many photos past the device's are looked at for a monitor's orientation, so a large
// album costs a few header reads, not a walk through it.
inline constexpr std::size_t kOrientationLookahead = 32;

using PhotoSizeOf = std::function<std::optional<imaging::Size>(const std::filesystem::path&)>;

// A number drawn below `n` (n > 0), for an album under shuffle.
using Draw = std::function<std::size_t(std::size_t n)>;

// One photo per monitor of `layout` (primary first), from `album` (in its order) where the device
// shows album[shown]: the next ones in order, or in an order drawn with `draw` when given (shuffle).
// `sameForAll`: every monitor shows album[shown]. A photo is used once while the album has others; a
// photo whose size cannot be read fits any monitor. `previous[m]` (when given) is what monitor m
// showed last: it is not shown again while another photo fits that monitor. `offered` (when given)
// is the order the photos are offered to the other monitors in (a shuffle deck's), in place of the
// album's or a drawn one. Empty for an empty album or an index outside it.
std::vector<std::filesystem::path> photosForMonitors(const std::vector<std::filesystem::path>& album, std::size_t shown,
                                                     const MonitorLayout& layout, bool sameForAll,
                                                     const PhotoSizeOf& sizeOf, const Draw& draw = {},
                                                     const std::vector<std::filesystem::path>& previous = {},
                                                     const std::vector<std::size_t>& offered = {});

}  // namespace desktop
