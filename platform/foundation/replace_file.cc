#include "platform/foundation/replace_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>


namespace foundation {
namespace {

namespace fs = std::filesystem;

// These phrases fit between "cannot " and the path in message(). With no default case, a compiler
// that checks enum switches can point out a step added later.
const char* verb(ReplaceStep step) {
  switch (step) {
    case ReplaceStep::CreateFolder: return "create the folder";
    case ReplaceStep::CreateTemporary: return "create";
    case ReplaceStep::Write: return "write";
    case ReplaceStep::SyncFile: return "sync";
    case ReplaceStep::CloseFile: return "close";
    case ReplaceStep::Rename: return "rename over";
    case ReplaceStep::SyncFolder: return "sync the folder";
  }
  return "replace";
}

}  // namespace

std::string_view stepName(ReplaceStep step) {
  switch (step) {
    case ReplaceStep::CreateFolder: return "create folder";
    case ReplaceStep::CreateTemporary: return "create temporary";
    case ReplaceStep::Write: return "write";
    case ReplaceStep::SyncFile: return "sync";
    case ReplaceStep::CloseFile: return "close";
    case ReplaceStep::Rename: return "rename";
    case ReplaceStep::SyncFolder: return "sync folder";
  }
  return "replace";
}

namespace {

// Shared by creation and cleanup so the two agree: "prefs.plist" gives ".prefs.plist.tmp-".
std::string temporaryPrefix(const fs::path& target) { return "." + target.filename().string() + ".tmp-"; }

// A temporary just made may not hold its writer's lock yet (the lock follows the exclusive create at
// once): one younger than this is left alone.
constexpr std::int64_t kJustMadeNanoseconds = 100'000'000;

std::int64_t nanosecondsOf(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// Whether a writer still holds the temporary at `path`: it keeps a shared lock on it from its
// creation to its rename, which its end (however it ends) lets go. A pid in the name proves nothing:
// pids are used again.
bool writerHolds(FileSystem& files, const fs::path& path) {
  const int fd = files.open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return false;  // gone already, or not ours to open: nothing holds it we could ask
  bool held = files.flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (!held) {
    struct stat st {};
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    held = files.fstat(fd, &st) == 0 && nanosecondsOf(st.st_ctim) > nanosecondsOf(now) - kJustMadeNanoseconds;
  }
  files.close(fd);
  return held;
}

// A new file beside `target`, named ".<name>.tmp-<pid>-<n>": the dot keeps it out of listings, the pid
// and counter keep processes and threads apart, and O_EXCL makes sure nobody else's file is reused.
int createTemporary(FileSystem& files, const fs::path& target, mode_t mode, fs::path& temporary) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = temporaryPrefix(target) + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target.parent_path() / (stem + std::to_string(counter.fetch_add(1)));
    const int fd = files.open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      (void)files.flock(fd, LOCK_SH);  // held until the rename: see writerHolds
      return fd;
    }
    if (errno != EEXIST) return fd;
  }
  return -1;  // errno is EEXIST
}

// Every byte, going on after short writes and interruptions; errno tells why not (EIO when the system
// wrote nothing without saying why).
bool writeAll(FileSystem& files, int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = files.write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    // Drops what was written: if 4096 of 300000 bytes went out, the next call offers the remaining
    // 295904.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string ReplaceFailure::message() const {
  return std::string("cannot ") + verb(step) + " " + path.string() + ": " + std::strerror(error);
}

std::variant<StagedReplacement, ReplaceFailure> stageReplacement(FileSystem& files, const fs::path& path,
                                                                std::span<const std::byte> bytes, mode_t mode) {
  if (path.filename().empty() || path.filename() == "." || path.filename() == "..") {
    return ReplaceFailure{ReplaceStep::CreateTemporary, EISDIR, path};
  }
  const fs::path folder = path.parent_path();
  if (!folder.empty()) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return ReplaceFailure{ReplaceStep::CreateFolder, error.value(), folder};
  }

  fs::path temporary;
  int fd = createTemporary(files, path, mode, temporary);
  if (fd < 0) return ReplaceFailure{ReplaceStep::CreateTemporary, errno, temporary};
  const auto fail = [&](ReplaceStep step, int error) {
    if (fd >= 0) files.close(fd);
    files.unlink(temporary);
    return ReplaceFailure{step, error, temporary};
  };
  if (!writeAll(files, fd, bytes)) return fail(ReplaceStep::Write, errno);
  if (files.fsync(fd) != 0) return fail(ReplaceStep::SyncFile, errno);
  // The lock outlives the written descriptor, up to the rename (a staged file may wait a while).
  const int keeper = files.open(temporary, O_RDONLY | O_CLOEXEC, 0);
  if (keeper >= 0) (void)files.flock(keeper, LOCK_SH);
  const int closed = files.close(fd);
  fd = -1;
  if (closed != 0) {
    if (keeper >= 0) files.close(keeper);
    return fail(ReplaceStep::CloseFile, errno);
  }
  return StagedReplacement(files, path, std::move(temporary), keeper);
}

std::variant<StagedReplacement, ReplaceFailure> stageReplacement(const fs::path& path,
                                                                std::span<const std::uint8_t> bytes, mode_t mode) {
  return stageReplacement(FileSystem::real(), path, std::as_bytes(bytes), mode);
}

StagedReplacement::StagedReplacement(StagedReplacement&& other) noexcept
    : files_(other.files_),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      keeper_(std::exchange(other.keeper_, -1)) {}

StagedReplacement& StagedReplacement::operator=(StagedReplacement&& other) noexcept {
  if (this != &other) {
    discard();
    files_ = other.files_;
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    keeper_ = std::exchange(other.keeper_, -1);
  }
  return *this;
}

StagedReplacement::~StagedReplacement() { discard(); }

void StagedReplacement::discard() {
  if (!temporary_.empty()) files_->unlink(temporary_);
  temporary_.clear();
  letGo();
}

void StagedReplacement::letGo() {
  if (keeper_ >= 0) files_->close(keeper_);
  keeper_ = -1;
}

std::optional<ReplaceFailure> StagedReplacement::commit() {
  if (temporary_.empty()) return ReplaceFailure{ReplaceStep::Rename, EINVAL, target_};
  if (files_->rename(temporary_, target_) != 0) {
    const int error = errno;
    discard();
    return ReplaceFailure{ReplaceStep::Rename, error, target_};
  }
  temporary_.clear();
  letGo();

  // The rename is durable only once the folder is synced.
  const fs::path folder = target_.parent_path();
  const int directory = files_->open(folder.empty() ? fs::path(".") : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  // EINVAL: the file system cannot sync folders at all, so there is nothing more to do.
  const bool synced = directory >= 0 && (files_->fsync(directory) == 0 || errno == EINVAL);
  const int error = errno;
  if (directory >= 0) files_->close(directory);
  if (!synced) return ReplaceFailure{ReplaceStep::SyncFolder, error, folder};
  return std::nullopt;
}

std::optional<ReplaceFailure> replaceFile(FileSystem& files, const fs::path& path, std::span<const std::byte> bytes,
                                          mode_t mode) {
  auto staged = stageReplacement(files, path, bytes, mode);
  if (auto* failure = std::get_if<ReplaceFailure>(&staged)) return std::move(*failure);
  return std::get<StagedReplacement>(staged).commit();
}

std::optional<ReplaceFailure> replaceFile(const fs::path& path, std::span<const std::byte> bytes, mode_t mode) {
  return replaceFile(FileSystem::real(), path, bytes, mode);
}

std::optional<ReplaceFailure> replaceFile(const fs::path& path, std::string_view bytes, mode_t mode) {
  return replaceFile(path, std::as_bytes(std::span(bytes.data(), bytes.size())), mode);
}

std::optional<ReplaceFailure> replaceFile(const fs::path& path, std::span<const std::uint8_t> bytes, mode_t mode) {
  return replaceFile(path, std::as_bytes(bytes), mode);
}

std::size_t removeLeftTemporaries(FileSystem& files, const fs::path& path, bool everyone) {
  const std::string prefix = temporaryPrefix(path);
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::size_t removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!everyone && writerHolds(files, it->path())) continue;
    removed += files.unlink(it->path()) == 0;
  }
  return removed;
}

}  // namespace foundation
