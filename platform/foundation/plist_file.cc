// Property-list files: bounded reading of regular files only, writing a dictionary whole, and the
// locked read-change-write that every writer of the preferences file goes through.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <system_error>

#include "platform/foundation/file_descriptor.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/replace_file.h"

namespace foundation::plist {
namespace {

namespace fs = std::filesystem;

std::string reason(int error) { return std::strerror(error); }

// Reads at most `limit` bytes; more than that is TooLarge, whatever fstat said before.
FileRead readOpenFile(FileSystem& files, int fd, std::size_t limit) {
  FileRead result;
  struct stat st {};
  if (files.fstat(fd, &st) != 0) return {FileKind::Unreadable, {}, errno};
  if (!S_ISREG(st.st_mode)) return {FileKind::NotAFile, {}, 0};
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > limit) return {FileKind::TooLarge, {}, 0};
  result.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);  // one more, to notice growth
  std::size_t got = 0;
  for (;;) {
    if (got == result.bytes.size()) {
      if (got > limit) return {FileKind::TooLarge, {}, 0};
      result.bytes.resize(std::min(limit + 1, got * 2 + 4096));
    }
    const ssize_t n = files.read(fd, result.bytes.data() + got, result.bytes.size() - got);
    if (n < 0 && (errno == EINTR)) continue;
    if (n < 0) return {FileKind::Unreadable, {}, errno};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return {FileKind::TooLarge, {}, 0};
  result.bytes.resize(got);
  result.kind = FileKind::Regular;
  return result;
}

// Logs "<path>: not a preferences file" the first time this process meets `path` so.
void logNotAFileOnce(Log& log, const fs::path& path) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  {
    std::lock_guard lock(mutex);
    if (!logged.insert(path.string()).second) return;
  }
  log.log(path.string() + ": not a preferences file");
}

fs::path keptName(const fs::path& path, int n) {
  fs::path kept = path;
  kept += n == 1 ? ".unreadable" : ".unreadable." + std::to_string(n);
  return kept;
}

// Keeps the unreadable file at `path` under the first free "<name>.unreadable[.N]": a second link to
// it costs nothing and keeps every byte; where links are refused, a copy of at most kMaxFileBytes.
WriteOutcome keepAside(FileSystem& files, const fs::path& path) {
  for (int n = 1; n <= 1000; ++n) {
    const fs::path kept = keptName(path, n);
    if (files.link(path, kept) == 0) return WriteOutcome::done();
    if (errno == EEXIST) continue;
    if (errno == ENOENT) return WriteOutcome::done();  // gone meanwhile: nothing to keep
    break;
  }
  FileDescriptor source(files, files.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0));
  if (!source.valid()) return WriteOutcome::failed("cannot read " + path.string() + ": " + reason(errno));
  FileRead read = readOpenFile(files, source.get(), kMaxFileBytes);
  if (read.kind == FileKind::TooLarge) {
    return WriteOutcome::failed("cannot keep " + path.string() + " aside: " + reason(EFBIG));
  }
  if (read.kind != FileKind::Regular) {
    return WriteOutcome::failed("cannot read " + path.string() + ": " + reason(read.error ? read.error : EINVAL));
  }
  for (int n = 1; n <= 1000; ++n) {
    const fs::path kept = keptName(path, n);
    const int fd = files.open(kept, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return WriteOutcome::failed("cannot create " + kept.string() + ": " + reason(errno));
    FileDescriptor copy(files, fd);
    std::string_view rest = read.bytes;
    while (!rest.empty()) {
      const ssize_t w = files.write(fd, rest.data(), rest.size());
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        const int error = w < 0 ? errno : EIO;
        files.unlink(kept);
        return WriteOutcome::failed("cannot write " + kept.string() + ": " + reason(error));
      }
      rest.remove_prefix(static_cast<std::size_t>(w));
    }
    if (files.fsync(fd) != 0) {
      const int error = errno;
      files.unlink(kept);
      return WriteOutcome::failed("cannot sync " + kept.string() + ": " + reason(error));
    }
    return WriteOutcome::done();
  }
  return WriteOutcome::failed("cannot keep " + path.string() + " aside: " + reason(EEXIST));
}

// Holds the writers' lock of a preferences file from construction to destruction.
class WriterLock {
 public:
  WriterLock(FileSystem& files, const fs::path& path) {
    const fs::path folder = path.parent_path();
    std::error_code error;
    if (!folder.empty()) fs::create_directories(folder, error);
    if (error) {
      failure_ = "cannot create the folder " + folder.string() + ": " + error.message();
      return;
    }
    const fs::path lockFile = lockFileFor(path);
    // Closing it releases the lock.
    fd_ = FileDescriptor(files, files.open(lockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
    if (!fd_.valid()) {
      failure_ = "cannot lock " + lockFile.string() + ": " + reason(errno);
      return;
    }
    while (files.flock(fd_.get(), LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      failure_ = "cannot lock " + lockFile.string() + ": " + reason(errno);
      return;
    }
  }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  const std::string& failure() const { return failure_; }

 private:
  FileDescriptor fd_;
  std::string failure_;
};

// The locked read-change-write; `change` gives the file's new bytes, or none to write nothing.
WriteOutcome lockedUpdate(const fs::path& path, const WriteOptions& options,
                          const std::function<std::optional<std::string>(FileRead&)>& change) {
  FileSystem& files = options.files ? *options.files : FileSystem::real();
  if (path.filename().empty()) return WriteOutcome::failed("cannot write " + path.string() + ": " + reason(EISDIR));
  std::optional<WriterLock> lock;
  if (options.lock) {
    lock.emplace(files, path);
    if (!lock->failure().empty()) return WriteOutcome::failed(lock->failure());
    // Any temporary the lock holder finds belongs to a writer that died.
    removeLeftTemporaries(files, path, /*everyone=*/true);
  }
  FileRead current = readRegularFile(path, files);
  if (current.kind == FileKind::Unreadable) {
    return WriteOutcome::failed("cannot read " + path.string() + ": " + reason(current.error));
  }
  const std::optional<std::string> bytes = change(current);
  if (!bytes) return WriteOutcome::done();
  if (const auto failure = replaceFile(files, path, std::as_bytes(std::span(bytes->data(), bytes->size())))) {
    // After the rename the new file is in place; a folder that cannot be synced does not undo that.
    if (!failure->landed()) return WriteOutcome::failed(failure->message());
  }
  return WriteOutcome::done();
}

WriteOutcome dictionaryUpdate(const fs::path& path, const std::function<bool(Dictionary&)>& change,
                              const WriteOptions& options) {
  FileSystem& files = options.files ? *options.files : FileSystem::real();
  std::string keptFailure;
  const WriteOutcome outcome = lockedUpdate(path, options, [&](FileRead& current) -> std::optional<std::string> {
    Dictionary merged;
    // Hand-edited, truncated, another root type, what XML cannot carry, or too large: replacing it
    // would lose it, so it stays beside, or nothing is written.
    bool keep = current.kind == FileKind::TooLarge;
    if (current.kind == FileKind::Regular) {
      std::optional<Value> held = parse(current.bytes);
      if (held && held->is<Dictionary>()) {
        merged = std::move(*held->get<Dictionary>());
      } else {
        keep = !current.bytes.empty();
      }
    }
    if (!change(merged)) return std::nullopt;
    if (keep) {
      const WriteOutcome kept = keepAside(files, path);
      if (!kept) {
        keptFailure = kept.failure();
        return std::nullopt;
      }
    }
    return toXml(Value(std::move(merged)));
  });
  if (!keptFailure.empty()) return WriteOutcome::failed(keptFailure);
  return outcome;
}

}  // namespace

FileRead readRegularFile(const std::filesystem::path& path, FileSystem& files) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; O_NOCTTY: a terminal never becomes ours.
  FileDescriptor fd(files, files.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0));
  if (!fd.valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return {FileKind::Missing, {}, 0};
    if (errno == ENXIO || errno == ENODEV || errno == ELOOP) return {FileKind::NotAFile, {}, 0};
    return {FileKind::Unreadable, {}, errno};
  }
  return readOpenFile(files, fd.get(), kMaxFileBytes);
}

std::optional<Dictionary> readDictionaryFile(const std::filesystem::path& path, Log* log) {
  FileRead read = readRegularFile(path);
  if (read.kind == FileKind::NotAFile && log) logNotAFileOnce(*log, path);
  if (read.kind != FileKind::Regular) return std::nullopt;
  std::optional<Value> value = parse(read.bytes);
  if (!value || !value->is<Dictionary>()) return std::nullopt;
  return std::move(*value->get<Dictionary>());
}

WriteOutcome writeDictionaryFileAtomically(const std::filesystem::path& path, const Dictionary& dictionary) {
  if (const auto failure = replaceFile(path, toXml(Value(dictionary)))) return WriteOutcome::failed(failure->message());
  return WriteOutcome::done();
}

std::filesystem::path lockFileFor(const std::filesystem::path& path) {
  return path.parent_path() / ("." + path.filename().string() + ".lock");
}

WriteOutcome updateFile(const std::filesystem::path& path, const std::function<bool(Dictionary&)>& change,
                        const WriteOptions& options) {
  return dictionaryUpdate(path, change, options);
}

WriteOutcome mergeAndWrite(const std::filesystem::path& path, std::string_view key, Value value,
                           const WriteOptions& options) {
  return dictionaryUpdate(
      path,
      [&](Dictionary& d) {
        d.insert_or_assign(std::string(key), std::move(value));
        return true;
      },
      options);
}

WriteOutcome removeAndWrite(const std::filesystem::path& path, std::string_view key, const WriteOptions& options) {
  return dictionaryUpdate(
      path, [&](Dictionary& d) { return d.erase(std::string(key)) > 0; }, options);
}

WriteOutcome replaceLockedFile(const std::filesystem::path& path, std::string_view bytes, const WriteOptions& options) {
  return lockedUpdate(path, options, [&](FileRead&) { return std::optional<std::string>(bytes); });
}


}  // namespace foundation::plist
