// Replacing a file's contents in one step: readers see the old file or the new one, never a part, and
// after a crash the file holds one or the other.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/file_system.h"

namespace foundation {

// The steps of a replacement, in the order they run.
enum class ReplaceStep { CreateFolder, CreateTemporary, Write, SyncFile, CloseFile, Rename, SyncFolder };

struct ReplaceFailure {
  ReplaceStep step;
  int error;                   // the errno the step failed with
  std::filesystem::path path;  // what the step worked on: the folder, the temporary file or the target
  // "cannot write /a/.b.tmp-1-0: No space left on device"
  std::string message() const;
  // Whether the new contents are in place all the same: only the folder's sync failed.
  bool landed() const { return step == ReplaceStep::SyncFolder; }
};

// The step's short name, as failures are reported: "create temporary", "write", "sync folder", ...
std::string_view stepName(ReplaceStep step);

// Writes `bytes` to a new file in the folder of `path` (created exclusively under a unique name, with
// permissions `mode` less the umask), syncs it, renames it over `path` and syncs the folder. Missing
// folders are created. Gives none on success. On a failure before the rename the temporary file is
// removed and `path` is left as it was; a failure of the folder's sync (step SyncFolder) means the new
// contents are in place but may not survive a crash.
[[nodiscard]] std::optional<ReplaceFailure> replaceFile(const std::filesystem::path& path,
                                                        std::span<const std::byte> bytes, mode_t mode = 0666);
[[nodiscard]] std::optional<ReplaceFailure> replaceFile(const std::filesystem::path& path, std::string_view bytes,
                                                        mode_t mode = 0666);
[[nodiscard]] std::optional<ReplaceFailure> replaceFile(const std::filesystem::path& path,
                                                        std::span<const std::uint8_t> bytes, mode_t mode = 0666);
// The same through `files` (tests hand in a wrapper that fails chosen calls).
[[nodiscard]] std::optional<ReplaceFailure> replaceFile(FileSystem& files, const std::filesystem::path& path,
                                                        std::span<const std::byte> bytes, mode_t mode = 0666);

// A replacement done up to its rename: the new contents wait, written and synced, in the temporary
// file beside the target, which is untouched. commit() does the rest, so the costly steps can run
// ahead of the moment the file must change. Dropped uncommitted, it removes its temporary.
class StagedReplacement {
 public:
  // `keeper`: a descriptor holding the temporary's lock (see removeLeftTemporaries), closed with it.
  StagedReplacement(FileSystem& files, std::filesystem::path target, std::filesystem::path temporary, int keeper = -1)
      : files_(&files), target_(std::move(target)), temporary_(std::move(temporary)), keeper_(keeper) {}
  StagedReplacement(StagedReplacement&& other) noexcept;
  StagedReplacement& operator=(StagedReplacement&& other) noexcept;
  ~StagedReplacement();

  const std::filesystem::path& target() const { return target_; }
  // Renames the temporary over the target and syncs the folder, with replaceFile's failures for
  // those steps (a failed rename removes the temporary). Once only: later calls fail with EINVAL.
  [[nodiscard]] std::optional<ReplaceFailure> commit();

 private:
  void discard();
  void letGo();
  FileSystem* files_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty once committed or discarded
  int keeper_ = -1;
};

// replaceFile's steps up to the rename, with its failures for them.
[[nodiscard]] std::variant<StagedReplacement, ReplaceFailure> stageReplacement(FileSystem& files,
                                                                              const std::filesystem::path& path,
                                                                              std::span<const std::byte> bytes,
                                                                              mode_t mode = 0666);
[[nodiscard]] std::variant<StagedReplacement, ReplaceFailure> stageReplacement(const std::filesystem::path& path,
                                                                              std::span<const std::uint8_t> bytes,
                                                                              mode_t mode = 0666);
// The temporaries replaceFile made beside `path` (".<name>.tmp-<pid>-<n>") that no writer holds any
// more: a writer killed between creating and renaming one. A writer holds a shared flock on its
// temporary from its creation to its rename, so one whose lock can be taken is dead whatever its pid
// (one made in the last few seconds is left, as its lock may not be taken yet). With `everyone`,
// those of live writers too (for a caller holding a lock that keeps every other writer out). How many
// it removed.
std::size_t removeLeftTemporaries(FileSystem& files, const std::filesystem::path& path, bool everyone = false);

}  // namespace foundation
