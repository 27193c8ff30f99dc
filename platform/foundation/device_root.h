// The device root: a folder standing for the device's "/". Every path of the system lives under it.
#pragma once

#include <filesystem>
#include <string_view>

namespace foundation {

// Where the photo library keeps its albums.
inline constexpr std::string_view kPhotosFolder = "/var/mobile/Media/Albums";

class DeviceRoot {
 public:
  explicit DeviceRoot(std::filesystem::path folder) : folder_(std::move(folder)) {}
  const std::filesystem::path& folder() const { return folder_; }
  // The real file of a device path: "/var/mobile/x" is <root>/var/mobile/x. Parent references are
  // dropped, so no device path reaches outside the root.
  std::filesystem::path resolve(std::string_view devicePath) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace foundation
