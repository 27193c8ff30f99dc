// Property-list files: reading a dictionary, writing one whole, and the merge-and-write that
// every writer of the preferences file goes through.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <string>

#include "platform/foundation/file_descriptor.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/replace_file.h"

namespace foundation::plist {
namespace {

namespace fs = std::filesystem;

// Larger files are not preferences; reading one whole would only cost memory.
constexpr off_t kMaxFileBytes = 64 << 20;

enum class ReadStatus { Read, Missing, Failed };

ReadStatus readWholeFile(const fs::path& path, std::string& out) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) return ReadStatus::Failed;
  out.clear();
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadStatus::Failed;
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    if (out.size() > static_cast<std::size_t>(kMaxFileBytes)) return ReadStatus::Failed;
  }
  return ReadStatus::Read;
}

// Creates a new file that did not exist (O_EXCL) at `path`, readable as the umask allows.
int createExclusive(const fs::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// Copies the file at `path` to the first free name of "<name>.unreadable", "<name>.unreadable.2", ...
// Never replaces an earlier copy. Returns whether the copy is complete and on disk.
bool keepUnreadableCopy(const fs::path& path) {
  FileDescriptor source(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid()) return false;
  for (int n = 1; n <= 1000; ++n) {
    fs::path kept = path;
    kept += n == 1 ? ".unreadable" : ".unreadable." + std::to_string(n);
    FileDescriptor copy(createExclusive(kept));
    if (!copy.valid()) {
      if (errno == EEXIST) continue;
      return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ok = got == 0;
        break;
      }
      if (!writeAll(copy.get(), std::as_bytes(std::span(buffer, static_cast<std::size_t>(got))))) {
        ok = false;
        break;
      }
    }
    ok = ok && ::fsync(copy.get()) == 0;
    ok = copy.close() && ok;
    if (!ok) ::unlink(kept.c_str());
    return ok;
  }
  return false;
}

}  // namespace

std::optional<Dictionary> readDictionaryFile(const std::filesystem::path& path) {
  std::string bytes;
  if (readWholeFile(path, bytes) != ReadStatus::Read) return std::nullopt;
  std::optional<Value> value = parse(bytes);
  if (!value || !value->is<Dictionary>()) return std::nullopt;
  return std::move(*value->get<Dictionary>());
}

bool writeDictionaryFileAtomically(const std::filesystem::path& path, const Dictionary& dictionary) {
  return !replaceFile(path, toXml(Value(dictionary)));
}

bool mergeAndWrite(const std::filesystem::path& path, std::string_view key, Value value) {
  Dictionary merged;
  std::string bytes;
  const ReadStatus status = readWholeFile(path, bytes);
  if (status != ReadStatus::Missing) {
    std::optional<Value> held = status == ReadStatus::Read ? parse(bytes) : std::nullopt;
    if (held && held->is<Dictionary>()) {
      merged = std::move(*held->get<Dictionary>());
    } else if (status == ReadStatus::Failed || !bytes.empty()) {
      // The file holds something this reader cannot use (hand-edited, truncated, another root type):
      // replacing it would lose that, so a copy stays beside it, or nothing is written.
      if (!keepUnreadableCopy(path)) return false;
    }
  }
  merged.insert_or_assign(std::string(key), std::move(value));
  return writeDictionaryFileAtomically(path, merged);
}

}  // namespace foundation::plist
