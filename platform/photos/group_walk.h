// The two walks every library shares: the group walk's and the asset walk's calling pattern.
#pragma once

#include <vector>

#include "platform/photos/library.h"

namespace photos {

// Calls the block with each group in order, then once without a group, stopping (without the closing
// call) as soon as the block sets `stop`. An empty block is not called.
void walkGroups(const std::vector<const Group*>& groups, const Library::GroupBlock& block);

// The same for assets: index 0, 1, 2, ... and a closing call (nullptr, -1) unless stopped.
void walkAssets(const std::vector<const Asset*>& assets, const Group::AssetBlock& block);

// walkAssets over a group's own container of assets (any type derived from Asset).
template <typename Assets>
void walkOwnAssets(const Assets& owned, const Group::AssetBlock& block) {
  std::vector<const Asset*> assets;
  assets.reserve(owned.size());
  for (const auto& asset : owned) assets.push_back(&asset);
  walkAssets(assets, block);
}

// Whether a walk of these group types lists albums.
inline bool listsAlbums(std::uint32_t types) { return (types & kAlbumGroupType) != 0; }

}  // namespace photos
