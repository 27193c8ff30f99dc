// Puts the deliverables into a device root as the package manager would, and opens them from there as
// the substrate and the Settings app do.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/device_root.h"

namespace hosts {

// Where the substrate finds the tweak library on the device.
inline constexpr std::string_view kTweakLibraryPath = "/Library/MobileSubstrate/DynamicLibraries/Lumiroll.dylib";
// The settings bundle's library, inside the bundle's folder.
std::filesystem::path settingsBundleExecutable(const foundation::DeviceRoot& root);

// The C functions the deliverables export: springboard::TweakLoadFunction, TweakStateFunction and
// TweakPlaceFunction from the tweak library, preferences::BundleLoadFunction from the settings bundle.
inline constexpr const char* kTweakLoadSymbol = "LumirollTweakLoad";
inline constexpr const char* kTweakStateSymbol = "LumirollTweakState";
inline constexpr const char* kTweakPlaceSymbol = "LumirollTweakPlace";
inline constexpr const char* kBundleLoadSymbol = "LumirollSettingsLoad";

// Where this program's install put the deliverables (lib/lumiroll/ beside bin/, or lib/ in the build tree)
// and the resources.
std::filesystem::path deliverablesFolder();
std::filesystem::path resourcesFolder();

// Copies the tweak library to /Library/MobileSubstrate/DynamicLibraries/Lumiroll.dylib, and the settings
// bundle's library and every icon of resources/ into /Library/PreferenceBundles/LumirollSettings.bundle/,
// creating the root when missing. Each file is replaced atomically. Returns an error text, or none.
std::optional<std::string> installDeliverables(const foundation::DeviceRoot& root);

class LoadedLibrary;

// Opens the tweak library, or the settings bundle's library, installed in the device root. When the
// root's copy cannot be mapped (a root on a noexec mount), opens the program's own installed copy
// instead and says so in `note`; the root keeps its files as they are. None, with the reason in
// `error`, when neither opens.
std::optional<LoadedLibrary> openTweakLibrary(const foundation::DeviceRoot& root, std::string* error, std::string* note);
std::optional<LoadedLibrary> openSettingsBundle(const foundation::DeviceRoot& root, std::string* error,
                                                std::string* note);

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
