#include "hosts/settings_web/address_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <variant>

#include "platform/foundation/darwin_bus_transport.h"
#include "platform/foundation/replace_file.h"

namespace hosts::web {
namespace fs = std::filesystem;
namespace {

// An address is a short line; anything longer is no address file of ours.
constexpr std::size_t kMaxAddress = 4096;

// Whether `st` is this user's and no one else's to read or change.
bool privateToUser(const struct stat& st, mode_t kind) {
  return (st.st_mode & S_IFMT) == kind && st.st_uid == geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace

std::optional<fs::path> addressFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::nullopt;
  return fs::path(runtime) / "lumiroll";
}

fs::path addressFileOf(const fs::path& folder, const fs::path& root) {
  const std::string canonical = foundation::canonicalDeviceRoot(root);
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, canonical.c_str(), static_cast<gssize>(canonical.size()));
  const fs::path file = folder / ("settings-" + std::string(digest, 32) + ".address");
  g_free(digest);
  return file;
}

std::unique_ptr<PublishedAddress> PublishedAddress::publish(const fs::path& folder, const fs::path& root,
                                                            const std::string& address, std::string* why) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = "cannot make " + folder.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !privateToUser(st, S_IFDIR)) {
    *why = folder.string() + " is not a folder of this user's alone";
    return nullptr;
  }
  const fs::path file = addressFileOf(folder, root);
  auto staged = foundation::stageReplacement(file, std::span(reinterpret_cast<const std::uint8_t*>(address.data()), address.size()), 0600);
  if (auto* failure = std::get_if<foundation::ReplaceFailure>(&staged)) {
    *why = failure->message();
    return nullptr;
  }
  auto& replacement = std::get<foundation::StagedReplacement>(staged);
  // Locked before it is renamed into place: a reader never sees the file of a live host unlocked. Shared,
  // as the replacement itself holds its temporary until the rename; a reader asks for it exclusively.
  foundation::FileDescriptor fd(open(replacement.temporary().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid() || flock(fd.get(), LOCK_SH | LOCK_NB) != 0) {
    *why = "cannot lock " + replacement.temporary().string() + ": " + std::strerror(errno);
    return nullptr;
  }
  if (auto failure = replacement.commit(); failure && !failure->landed()) {
    *why = failure->message();
    return nullptr;
  }
  return std::unique_ptr<PublishedAddress>(new PublishedAddress(file, std::move(fd)));
}

PublishedAddress::~PublishedAddress() {
  // Only our own file: a later host of the same root may have put its own in its place.
  struct stat ours {}, there {};
  if (fstat(fd_.get(), &ours) == 0 && lstat(file_.c_str(), &there) == 0 && ours.st_ino == there.st_ino &&
      ours.st_dev == there.st_dev) {
    unlink(file_.c_str());
  }
}

std::optional<std::string> publishedAddress(const fs::path& folder, const fs::path& root) {
  const fs::path file = addressFileOf(folder, root);
  const foundation::FileDescriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return std::nullopt;
  std::optional<std::string> address;
  struct stat st {};
  if (fstat(fd.get(), &st) == 0 && privateToUser(st, S_IFREG) && static_cast<std::size_t>(st.st_size) <= kMaxAddress &&
      flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    if (pread(fd.get(), text.data(), text.size(), 0) == static_cast<ssize_t>(text.size())) address = std::move(text);
  }
  return address;
}

}  // namespace hosts::web
