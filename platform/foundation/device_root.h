// The device root: a folder standing for the device's "/". Every path of the system lives under it.
#pragma once

#include <filesystem>
#include <string_view>

namespace foundation {

inline constexpr std::string_view kPreferencesPath = "/var/mobile/Library/Preferences/com.dervaki.lumiroll.plist";
inline constexpr std::string_view kSettingsBundleFolder = "/Library/PreferenceBundles/LumirollSettings.bundle/";
inline constexpr std::string_view kTweakLibraryPath = "/Library/MobileSubstrate/DynamicLibraries/Lumiroll.dylib";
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
