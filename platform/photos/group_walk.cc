/*
 * Two plain loops turn a vector of pointers into the block calls of a walk, reading the stop flag
 * after each element.
 */
#include "platform/photos/group_walk.h"

namespace photos {

void walkGroups(const std::vector<const Group*>& groups, const Library::GroupBlock& block) {
  if (!block) return;
  bool stop = false;
  for (const Group* group : groups) {
    block(group, stop);
    if (stop) return;
  }
  // The flag is not read after this call.
  block(nullptr, stop);
}

void walkAssets(const std::vector<const Asset*>& assets, const Group::AssetBlock& block) {
  if (!block) return;
  bool stop = false;
  std::int64_t index = 0;
  for (const Asset* asset : assets) {
    block(asset, index++, stop);
    if (stop) return;
  }
  block(nullptr, -1, stop);
}

}  // namespace photos
