// Property lists: the value type, strict reading of XML and binary files, Apple-format XML writing,
// and the one merge-and-write that every writer of the preferences file goes through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/file_system.h"
#include "platform/foundation/log.h"

namespace foundation::plist {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;

struct Date {  // seconds since 2001-01-01T00:00:00Z
  double seconds = 0;
  bool operator==(const Date&) const = default;
};
struct Data {
  std::vector<std::uint8_t> bytes;
  bool operator==(const Data&) const = default;
};
__extension__ typedef __int128 Int128;
// An integer beyond the signed 64-bit range that fits 128 bits (other writers store unsigned 64-bit
// values so). Integers within the 64-bit range are always std::int64_t, so each number has one form.
struct WideInteger {
  Int128 value = 0;
  bool operator==(const WideInteger&) const = default;
};

class Value {
 public:
  using Storage = std::variant<bool, std::int64_t, double, std::string, Date, Data, Array, Dictionary, WideInteger>;

  Value() : storage_(false) {}
  Value(bool b) : storage_(b) {}                                      // NOLINT
  Value(int i) : storage_(static_cast<std::int64_t>(i)) {}            // NOLINT
  Value(std::int64_t i) : storage_(i) {}                              // NOLINT
  Value(double d) : storage_(d) {}                                    // NOLINT
  Value(std::string s) : storage_(std::move(s)) {}                    // NOLINT
  Value(const char* s) : storage_(std::string(s)) {}                  // NOLINT
  Value(Date d) : storage_(d) {}                                      // NOLINT
  Value(Data d) : storage_(std::move(d)) {}                           // NOLINT
  Value(Array a) : storage_(std::move(a)) {}                          // NOLINT
  Value(Dictionary d) : storage_(std::move(d)) {}                     // NOLINT
  // The one form of an integer: std::int64_t when it fits, a WideInteger otherwise.
  static Value integer(Int128 i);

  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;
  // Takes nested containers apart on the heap, so a deeply nested value costs no call stack to free.
  ~Value();

  template <typename T>
  const T* get() const { return std::get_if<T>(&storage_); }
  template <typename T>
  T* get() { return std::get_if<T>(&storage_); }
  template <typename T>
  bool is() const { return std::holds_alternative<T>(storage_); }
  const Storage& storage() const { return storage_; }

  // Reading a setting of another type than expected, as the platform's number and boolean accessors
  // do. A number: an integer, a real, or a boolean as 0/1; none for text and everything else.
  std::optional<double> asNumber() const;
  // An integer part, truncated toward zero (12.9 gives 12); none when not a number or when a real is
  // not a number or lies outside the signed 64-bit range.
  std::optional<std::int64_t> asInteger() const;
  // asInteger within the signed 32-bit range (what an intValue field holds); none beyond it.
  std::optional<std::int32_t> asInt32() const;
  // A truth: a boolean, or a number that is not zero; none when not a number.
  std::optional<bool> asBool() const;

  bool operator==(const Value& other) const { return storage_ == other.storage_; }

 private:
  Storage storage_;
};

// Parses a whole property list, XML or binary (told apart by the "bplist00" magic), accepting what
// Python's plistlib accepts as long as the XML form can carry it back. Strict: integers are decimal (or
// "0x" hexadecimal), reals are read in the C locale, text that is not a number is not one, and a
// truncated or malformed document, a key without a value, an unknown element, entity declarations, a
// binary reference cycle, a null or UID, or containers nested deeper than kMaxDepth give none. Integers
// within 128 bits stay integers; one beyond that is read as the nearest real; of a repeated dictionary
// key the last value counts. Nesting costs heap, never call stack.
inline constexpr int kMaxDepth = 100000;
std::optional<Value> parse(std::string_view bytes);

// Files larger than this are not preferences: readers never read them whole, and a write keeps them aside.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

// What reading a file found. Readers open without blocking and look (fstat) before they read, so a
// folder, FIFO or device, or a link to one, is never read, and they read at most kMaxFileBytes.
enum class FileKind { Missing, Regular, NotAFile, TooLarge, Unreadable };
struct FileRead {
  FileKind kind = FileKind::Missing;
  std::string bytes;  // when Regular
  int error = 0;      // when Unreadable: the errno
};
FileRead readRegularFile(const std::filesystem::path& path, FileSystem& files = FileSystem::real());

// The dictionary a file holds; none when the file is missing, not a regular file, larger than
// kMaxFileBytes, unreadable, malformed or not a dictionary. With a log, a path that names something
// other than a regular file is logged once per process and path: "<path>: not a preferences file".
std::optional<Dictionary> readDictionaryFile(const std::filesystem::path& path, Log* log = nullptr);

// The XML form Apple's writer produces (header, DOCTYPE, tab indentation, keys in byte order). Dates
// are written in whole seconds. Text XML cannot carry (control characters, malformed UTF-8) is written
// as U+FFFD, so every document this gives can be read again.
std::string toXml(const Value& value);

// What a write did: done, or why not, as one line naming the step, the file and strerror's reason.
class WriteOutcome {
 public:
  static WriteOutcome done() { return WriteOutcome(std::string()); }
  static WriteOutcome failed(std::string why) { return WriteOutcome(std::move(why)); }
  explicit operator bool() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }

 private:
  explicit WriteOutcome(std::string failure) : failure_(std::move(failure)) {}
  std::string failure_;
};

// Writes the whole dictionary as an XML property list: a temporary file in the same folder, then a
// rename over the old one, so readers see the old file or the new one, never a part. Creates missing
// folders. Takes no lock: for files only one writer touches.
WriteOutcome writeDictionaryFileAtomically(const std::filesystem::path& path, const Dictionary& dictionary);

struct WriteOptions {
  FileSystem* files = nullptr;  // the machine's when none
  // Only the test that shows what the lock prevents switches it off.
  bool lock = true;
};

// The lock file every writer of `path` holds while it reads, changes and writes: ".<name>.lock" beside it
// (never the file itself, which each write replaces).
std::filesystem::path lockFileFor(const std::filesystem::path& path);

// The write contract of every writer of the system, for one change of the dictionary: under an
// exclusive flock of lockFileFor(path), held from the read to the rename, start from an empty dictionary,
// add every entry the file holds now (a missing file or one that is not a regular file adds nothing),
// apply `change`, and write the whole dictionary atomically unless `change` says there is nothing to
// write (returns false). Readers take no lock and never wait.
// Temporary files that a killed writer left behind are removed first. A regular file that holds no
// readable dictionary (or is larger than kMaxFileBytes) is first kept aside, under the first free name
// of "<name>.unreadable", "<name>.unreadable.2", ... (a second link to it, or else a copy); when that
// cannot be done nothing is written. A failure of any step leaves the old file as it was, byte for byte.
WriteOutcome updateFile(const std::filesystem::path& path, const std::function<bool(Dictionary&)>& change,
                        const WriteOptions& options = {});
// updateFile setting one key.
WriteOutcome mergeAndWrite(const std::filesystem::path& path, std::string_view key, Value value,
                           const WriteOptions& options = {});
// updateFile removing one key (nothing is written when the file does not hold it).
WriteOutcome removeAndWrite(const std::filesystem::path& path, std::string_view key, const WriteOptions& options = {});

// Replaces the file with `bytes` as they are, under the same lock as updateFile.
WriteOutcome replaceLockedFile(const std::filesystem::path& path, std::string_view bytes,
                               const WriteOptions& options = {});

}  // namespace foundation::plist
