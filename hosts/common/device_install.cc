/*
 * Finds the built libraries and icons relative to the running program, copies them into a device
 * root and opens libraries with dlopen. The copying stops at the first failure and returns its
 * text, leaving the files already replaced in place.
 */
#include "hosts/common/device_install.h"

#include <dlfcn.h>
#include <unistd.h>

#include <system_error>

namespace hosts {
namespace fs = std::filesystem;
namespace {

fs::path executableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

// Copies to a temporary name in the target's own folder, then renames over the target. The rename
// stays within one folder, so a reader finds either the old file or the whole new one. The process
// id keeps two installing processes off each other's temporary file.
std::optional<std::string> copyAtomically(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  if (ec) return "cannot create " + to.parent_path().string() + ": " + ec.message();
  fs::path temp = to;
  temp += ".installing." + std::to_string(::getpid());
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(temp, to, ec);
  if (ec) {
    fs::remove(temp);
    return "cannot install " + from.string() + " as " + to.string() + ": " + ec.message();
  }
  return std::nullopt;
}

}  // namespace

// A program at /opt/x/bin/lumiroll gives /opt/x/lib.
fs::path deliverablesFolder() { return executableFolder().parent_path() / "lib"; }

fs::path resourcesFolder() {
  fs::path beside = executableFolder().parent_path() / "share" / "lumiroll" / "resources";
  // An installed tree has its resources beside bin/; otherwise the folder fixed at build time is
  // used.
  if (fs::is_directory(beside)) return beside;
  return LUMIROLL_RESOURCES_DIR;
}

std::optional<std::string> installDeliverables(const foundation::DeviceRoot& root) {
  std::error_code ec;
  fs::create_directories(root.folder(), ec);
  if (ec) return "cannot create the device root " + root.folder().string() + ": " + ec.message();
  const fs::path lib = deliverablesFolder();
  if (auto err = copyAtomically(lib / "Lumiroll.dylib", root.resolve(foundation::kTweakLibraryPath))) return err;
  if (auto err = copyAtomically(lib / "LumirollSettings", root.resolve(kSettingsBundleExecutable))) return err;
  const fs::path bundle = root.resolve(foundation::kSettingsBundleFolder);
  for (const auto& entry : fs::directory_iterator(resourcesFolder(), ec)) {
    if (entry.path().extension() != ".png") continue;
    if (auto err = copyAtomically(entry.path(), bundle / entry.path().filename())) return err;
  }
  // A folder that cannot be opened yields an empty loop, so its error surfaces only here.
  if (ec) return "cannot read the resources folder: " + ec.message();
  return std::nullopt;
}

std::optional<LoadedLibrary> LoadedLibrary::open(const fs::path& file, std::string* error) {
  // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first call.
  // RTLD_LOCAL keeps the library's symbols from resolving those of libraries loaded later.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = ::dlerror();
    return std::nullopt;
  }
  return LoadedLibrary(handle);
}

void* LoadedLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace hosts
