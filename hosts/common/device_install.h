// Puts the deliverables into a device root as the package manager would, and opens them from there as
// the substrate and the Settings app do.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/device_root.h"

namespace hosts {

// The settings bundle's library inside its folder.
inline constexpr std::string_view kSettingsBundleExecutable =
    "/Library/PreferenceBundles/LumirollSettings.bundle/LumirollSettings";

// Where this program's build put the deliverables (lib/ beside bin/) and the resources.
std::filesystem::path deliverablesFolder();
std::filesystem::path resourcesFolder();

// Copies the tweak library to /Library/MobileSubstrate/DynamicLibraries/Lumiroll.dylib, and the settings
// bundle's library and every icon of resources/ into /Library/PreferenceBundles/LumirollSettings.bundle/,
// creating the root when missing. Each file is replaced atomically. Returns an error text, or none.
std::optional<std::string> installDeliverables(const foundation::DeviceRoot& root);

// A library opened with dlopen. It is never closed: what a loaded library installs lives as long as
// the process.
class LoadedLibrary {
 public:
  static std::optional<LoadedLibrary> open(const std::filesystem::path& file, std::string* error);
  void* symbol(const char* name) const;

 private:
  explicit LoadedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace hosts
