/*
 * Fills a device root with the built libraries and icons, then opens those libraries with dlopen.
 * Sources are located from the running executable, an installed layout being tried before the
 * build tree's. Copies go through installCopy, and failures travel up as texts, an empty optional
 * meaning success. Installing comes before opening: the open functions try the root's copy first
 * and turn to the program's own only when that fails.
 */
#include "hosts/device_plumbing/device_install.h"

#include <dlfcn.h>

#include <fstream>
#include <system_error>

#include "platform/foundation/replace_file.h"
#include "preferences_file/keys.h"

namespace hosts {
namespace fs = std::filesystem;
namespace {

// The deliverables' file names, in the build's lib/ and on the device.
constexpr const char* kTweakLibrary = "Lumiroll.dylib";
constexpr const char* kSettingsBundleLibrary = "LumirollSettings";

// When the link cannot be read, the current folder stands in, so the folders derived below then
// depend on where the program was started.
fs::path executableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

// Installs a copy of `from` at `to` as the package manager would: the whole file replaced in one step,
// keeping the permissions the build gave it.
std::optional<std::string> installCopy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const auto permissions = fs::status(from, ec).permissions();
  // The size is asked for only when the permissions were read, so the one check below covers both
  // calls.
  const std::uintmax_t size = ec ? 0 : fs::file_size(from, ec);
  if (ec) return "cannot read " + from.string();
  // One read of the whole file: the sanitizer builds' libraries are tens of megabytes.
  std::string bytes(size, '\0');
  std::ifstream in(from, std::ios::binary);
  // A file that shrank since its size was taken fails the read, and one that grew still has a byte
  // to peek at; either way no partial library is installed.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size)) || in.peek() != std::ifstream::traits_type::eof()) {
    return "cannot read " + from.string();
  }
  // The mask keeps the permission, set-id and sticky bits, whose values are the POSIX ones: 0755
  // arrives as 0755.
  if (auto failure = foundation::replaceFile(to, bytes, static_cast<mode_t>(permissions & fs::perms::mask))) {
    return "cannot install " + from.string() + ": " + failure->message();
  }
  return std::nullopt;
}

}  // namespace

fs::path settingsBundleExecutable(const foundation::DeviceRoot& root) {
  return root.resolve(preferences_file::kSettingsBundleFolder) / kSettingsBundleLibrary;
}

fs::path deliverablesFolder() {
  // An install keeps them in a folder of their own (/usr/lib/lumiroll); the build tree in lib/.
  fs::path installed = executableFolder().parent_path() / LUMIROLL_PRIVATE_LIBDIR;
  if (fs::is_directory(installed)) return installed;
  return executableFolder().parent_path() / "lib";
}

fs::path resourcesFolder() {
  fs::path beside = executableFolder().parent_path() / "share" / "lumiroll" / "resources";
  // The compiled-in path is used only when no share folder lies beside the executable's own.
  if (fs::is_directory(beside)) return beside;
  return LUMIROLL_RESOURCES_DIR;
}

// Stops at the first failure and leaves the files copied so far in place; a later call copies
// everything again.
std::optional<std::string> installDeliverables(const foundation::DeviceRoot& root) {
  std::error_code ec;
  fs::create_directories(root.folder(), ec);
  if (ec) return "cannot create the device root " + root.folder().string() + ": " + ec.message();
  const fs::path lib = deliverablesFolder();
  if (auto err = installCopy(lib / kTweakLibrary, root.resolve(kTweakLibraryPath))) return err;
  if (auto err = installCopy(lib / kSettingsBundleLibrary, settingsBundleExecutable(root))) return err;
  const fs::path bundle = root.resolve(preferences_file::kSettingsBundleFolder);
  // A folder that cannot be opened yields an empty loop with `ec` set, which is why the check
  // stands after the loop. Subfolders are not entered.
  for (const auto& entry : fs::directory_iterator(resourcesFolder(), ec)) {
    // The comparison is case-sensitive, so a file ending in .PNG is left out.
    if (entry.path().extension() != ".png") continue;
    if (auto err = installCopy(entry.path(), bundle / entry.path().filename())) return err;
  }
  if (ec) return "cannot read the resources folder: " + ec.message();
  return std::nullopt;
}

namespace {

// Both `error` and `note` must be non-null. On failure `error` gives the reason for the root's
// copy; `note` is written only when the fallback was loaded.
std::optional<LoadedLibrary> openDeliverable(const fs::path& rootCopy, const char* name, std::string* error,
                                             std::string* note) {
  std::string why;
  if (auto library = LoadedLibrary::open(rootCopy, &why)) return library;
  const fs::path installed = deliverablesFolder() / name;
  std::string installedWhy;
  auto library = LoadedLibrary::open(installed, &installedWhy);
  if (!library) {
    *error = why;
    return std::nullopt;
  }
  *note = "cannot map the device's copy of " + std::string(name) + " (" + why + "); loaded " + installed.string() +
          " instead";
  return library;
}

}  // namespace

std::optional<LoadedLibrary> openTweakLibrary(const foundation::DeviceRoot& root, std::string* error, std::string* note) {
  return openDeliverable(root.resolve(kTweakLibraryPath), kTweakLibrary, error, note);
}

std::optional<LoadedLibrary> openSettingsBundle(const foundation::DeviceRoot& root, std::string* error,
                                                std::string* note) {
  return openDeliverable(settingsBundleExecutable(root), kSettingsBundleLibrary, error, note);
}

std::optional<LoadedLibrary> LoadedLibrary::open(const fs::path& file, std::string* error) {
  // RTLD_NOW makes a library with unresolved functions fail here rather than at a later call;
  // RTLD_LOCAL keeps its symbols from resolving those of libraries loaded afterwards.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = ::dlerror();
    return std::nullopt;
  }
  return LoadedLibrary(handle);
}

// Null when the library does not export the name, so a caller tests the result before using it.
void* LoadedLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace hosts
