/*
 * Exercises file replacement on a real temporary folder, both in one call and staged for a later
 * commit. The tests compare contents, folder listings and permissions after successes and forced
 * failures, so a leftover temporary or a damaged target shows up. Failures come from obstacles in
 * the path and from a file size limit set in a forked child, which reports its result through a
 * pipe.
 */
#include "platform/foundation/replace_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include <gtest/gtest.h>

#include "testing/plist_test_support.h"
#include "testing/temporary_folder.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;
using plist::testing::readFile;
using plist::testing::writeFile;

// Lists one level only, dot files included, so a forgotten hidden temporary is seen too. A set
// makes the order of the directory scan irrelevant.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The step and errno of a replacement run in a child whose files cannot grow beyond `limit` bytes, so
// the write fails part-way as on a full disk.
std::pair<ReplaceStep, int> failureUnderFileSizeLimit(rlim_t limit, const fs::path& path, const std::string& bytes) {
  int pipe[2];
  if (::pipe(pipe) != 0) return {ReplaceStep::CreateFolder, 0};
  const pid_t pid = ::fork();
  // The limit and the ignored signal stay in the child, leaving the other tests untouched. SIGXFSZ
  // would end the child by default; ignored, it lets the write fail with EFBIG instead. _exit
  // skips the exit handlers and stream buffers inherited from the test process.
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    const auto failure = replaceFile(path, bytes);
    // The step travels as a plain int, with -1 for a replacement that succeeded.
    const int report[2] = {failure ? static_cast<int>(failure->step) : -1, failure ? failure->error : 0};
    (void)!::write(pipe[1], report, sizeof report);
    ::_exit(0);
  }
  ::close(pipe[1]);
  // With the parent's write end closed above, a child that dies early gives end of file rather
  // than a read that blocks, and these initial values stand.
  int report[2] = {-1, 0};
  (void)!::read(pipe[0], report, sizeof report);
  ::close(pipe[0]);
  ::waitpid(pid, nullptr, 0);
  return {static_cast<ReplaceStep>(report[0]), report[1]};
}

TEST(ReplaceFile, ReplacesWholeContentsCreatingFoldersAndLeavesNoTemporary) {
  test_support::TemporaryFolder root;
  const fs::path path = root.path() / "var/mobile/wallpaper.jpg";
  // The long contents and the 0600 mode set up the second replacement: a file overwritten in place
  // could keep either the old tail or the old mode.
  ASSERT_EQ(replaceFile(path, std::string(300000, 'a'), 0600), std::nullopt);
  EXPECT_EQ(readFile(path), std::string(300000, 'a'));
  ASSERT_EQ(replaceFile(path, std::string_view("short")), std::nullopt);
  EXPECT_EQ(readFile(path), "short");  // no tail of the longer old file
  EXPECT_EQ(namesIn(path.parent_path()), std::set<std::string>{"wallpaper.jpg"});

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // umask can only be read by setting it, so the old value is put back at once. With a mask of 022
  // the expected mode is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);  // the new file's permissions, not the old one's
}

TEST(ReplaceFile, EachFailingStepIsNamedWithItsReasonAndLosesNothing) {
  test_support::TemporaryFolder root;
  const fs::path kept = root.path() / "kept";
  writeFile(kept, "old contents");
  fs::create_directories(root.path() / "folder/inside");

  struct {
    const char* what;
    fs::path target;
    ReplaceStep step;
    // Several codes are accepted where the errno for one obstacle can differ between systems.
    std::set<int> errors;
  } cases[] = {
      {"a file where a folder must be", kept / "sub/file", ReplaceStep::CreateFolder, {EEXIST, ENOTDIR}},
      {"a file standing as the folder", kept / "file", ReplaceStep::CreateFolder, {EEXIST, ENOTDIR}},
      {"a folder in the target's place", root.path() / "folder", ReplaceStep::Rename, {EISDIR, ENOTEMPTY, EEXIST}},
      {"no file name", root.path() / "folder/", ReplaceStep::CreateTemporary, {EISDIR}},
  };
  for (const auto& c : cases) {
    const auto failure = replaceFile(c.target, std::string_view("new"));
    ASSERT_TRUE(failure) << c.what;
    EXPECT_EQ(failure->step, c.step) << c.what;
    EXPECT_TRUE(c.errors.count(failure->error)) << c.what << ": " << failure->message();
  }

  writeFile(kept, "old contents");
  // The contents exceed the 4096 byte limit, so the failure falls in the write step, after the
  // temporary exists and before any rename.
  const auto [step, error] = failureUnderFileSizeLimit(4096, kept, std::string(100000, 'x'));
  EXPECT_EQ(step, ReplaceStep::Write);
  EXPECT_EQ(error, EFBIG);

  EXPECT_EQ(readFile(kept), "old contents");
  // The extra parentheses keep the comma between the names from splitting the macro's arguments.
  EXPECT_EQ(namesIn(root.path()), (std::set<std::string>{"folder", "kept"}));  // every temporary removed
  EXPECT_EQ(namesIn(root.path() / "folder"), std::set<std::string>{"inside"});
}

TEST(ReplaceFile, FailureMessageNamesTheStepThePathAndTheReason) {
  const ReplaceFailure failure{ReplaceStep::Write, ENOSPC, "/root/.prefs.plist.tmp-1-0"};
  EXPECT_EQ(failure.message(), "cannot write /root/.prefs.plist.tmp-1-0: No space left on device");
}

}  // namespace
}  // namespace foundation

namespace foundation {
namespace {

TEST(StagedReplacement, WaitsBesideTheTargetUntilCommittedAndLeavesNothingWhenDropped) {
  test_support::TemporaryFolder root;
  const fs::path path = root.path() / "wallpaper.jpg";
  writeFile(path, "old");
  {
    // The length 3 leaves out the literal's terminating zero.
    auto staged = stageReplacement(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("new"), 3));
    ASSERT_TRUE(std::holds_alternative<StagedReplacement>(staged));
    EXPECT_EQ(readFile(path), "old");
    // Only the count is checked, so the test does not depend on how the temporary is named.
    EXPECT_EQ(namesIn(root.path()).size(), 2u);  // the target and its temporary
  }
  EXPECT_EQ(namesIn(root.path()), std::set<std::string>{"wallpaper.jpg"});  // dropped: temporary removed
  EXPECT_EQ(readFile(path), "old");

  auto staged = stageReplacement(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("new"), 3));
  ASSERT_TRUE(std::holds_alternative<StagedReplacement>(staged));
  // Committing through the moved-to object shows that the staged temporary passes along with a
  // move.
  StagedReplacement moved = std::move(std::get<StagedReplacement>(staged));
  EXPECT_EQ(moved.commit(), std::nullopt);
  EXPECT_EQ(readFile(path), "new");
  EXPECT_EQ(namesIn(root.path()), std::set<std::string>{"wallpaper.jpg"});
  const auto again = moved.commit();  // once only
  ASSERT_TRUE(again);
  EXPECT_EQ(again->step, ReplaceStep::Rename);

  // A folder put in the target's place meanwhile: the rename fails, and the temporary goes.
  const fs::path blocked = root.path() / "blocked";
  // Nothing stands at the target yet, so staging succeeds and the obstacle is met only at the
  // commit.
  auto waiting = stageReplacement(blocked, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("x"), 1));
  ASSERT_TRUE(std::holds_alternative<StagedReplacement>(waiting));
  fs::create_directories(blocked / "inside");
  const auto failure = std::get<StagedReplacement>(waiting).commit();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, ReplaceStep::Rename);
  // `waiting` is still alive here, so it is the failed commit that removed the temporary, not the
  // destructor.
  EXPECT_EQ(namesIn(root.path()), (std::set<std::string>{"blocked", "wallpaper.jpg"}));
}

}  // namespace
}  // namespace foundation
