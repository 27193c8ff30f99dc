/*
 * Maps device paths to host paths by text alone, without touching the disk.
 */
#include "platform/foundation/device_root.h"

namespace foundation {

std::filesystem::path DeviceRoot::resolve(std::string_view devicePath) const {
  std::filesystem::path out = folder_;
  for (const auto& part : std::filesystem::path(devicePath).relative_path()) {
    // Skipped, not applied: "/a/../b" becomes folder_/a/b.
    if (part == ".." || part == "." || part.empty()) continue;
    out /= part;
  }
  return out;
}

}  // namespace foundation
