#include "platform/foundation/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/foundation/file_descriptor.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;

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

// A new file beside `target`, named ".<name>.tmp-<pid>-<n>": the dot keeps it out of listings, the pid
// and counter keep processes and threads apart, and O_EXCL makes sure nobody else's file is reused.
int createTemporary(const fs::path& target, mode_t mode, fs::path& temporary) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target.parent_path() / (stem + std::to_string(counter.fetch_add(1)));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is EEXIST
}

}  // namespace

std::string ReplaceFailure::message() const {
  return std::string("cannot ") + verb(step) + " " + path.string() + ": " + std::strerror(error);
}

std::optional<ReplaceFailure> replaceFile(const fs::path& path, std::span<const std::byte> bytes, mode_t mode) {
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
  FileDescriptor file(createTemporary(path, mode, temporary));
  if (!file.valid()) return ReplaceFailure{ReplaceStep::CreateTemporary, errno, temporary};
  const auto fail = [&](ReplaceStep step, int error) {
    file.close();
    ::unlink(temporary.c_str());
    return ReplaceFailure{step, error, step == ReplaceStep::Rename ? path : temporary};
  };
  if (!writeAll(file.get(), bytes)) return fail(ReplaceStep::Write, errno);
  if (::fsync(file.get()) != 0) return fail(ReplaceStep::SyncFile, errno);
  if (!file.close()) return fail(ReplaceStep::CloseFile, errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(ReplaceStep::Rename, errno);

  // The rename is durable only once the folder is synced.
  FileDescriptor directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // EINVAL: the file system cannot sync folders at all, so there is nothing more to do.
  if (!directory.valid() || (::fsync(directory.get()) != 0 && errno != EINVAL)) {
    return ReplaceFailure{ReplaceStep::SyncFolder, errno, folder};
  }
  return std::nullopt;
}

std::optional<ReplaceFailure> replaceFile(const fs::path& path, std::string_view bytes, mode_t mode) {
  return replaceFile(path, std::as_bytes(std::span(bytes.data(), bytes.size())), mode);
}

std::optional<ReplaceFailure> replaceFile(const fs::path& path, std::span<const std::uint8_t> bytes, mode_t mode) {
  return replaceFile(path, std::as_bytes(bytes), mode);
}

}  // namespace foundation
