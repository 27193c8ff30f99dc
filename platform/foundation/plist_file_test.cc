#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "platform/foundation/plist.h"
#include "testing/faulty_file_system.h"
#include "testing/plist_test_support.h"

namespace foundation::plist {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// Every name in the folder but the writers' lock file, which stays once made.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".lock") != 0) names.insert(name);
  }
  return names;
}

// Runs `body` in a child process whose files cannot grow beyond `limit` bytes, so a write fails
// part-way as on a full disk. Gives body's result, or none when the child did not finish.
std::optional<bool> withFileSizeLimit(rlim_t limit, const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

class PlistFile : public ::testing::Test {
 protected:
  fs::path file(const std::string& name = "com.dervaki.lumiroll.plist") const { return folder_.path() / name; }
  testing::TemporaryFolder folder_;
};

TEST_F(PlistFile, ReadsOnlyFilesHoldingADictionary) {
  const struct {
    const char* what;
    std::string contents;
    bool readable;
  } cases[] = {
      {"XML dictionary", toXml(Value(Dictionary{{"a", 1}})), true},
      {"array root", toXml(Value(Array{1})), false},
      {"truncated", toXml(Value(Dictionary{{"a", 1}})).substr(0, 150), false},
      {"empty", "", false},
      {"text", "lumirollEnabled = YES", false},
  };
  for (const auto& c : cases) {
    writeFile(file(), c.contents);
    EXPECT_EQ(readDictionaryFile(file()).has_value(), c.readable) << c.what;
  }
  EXPECT_EQ(readDictionaryFile(file("missing.plist")), std::nullopt);
  fs::create_directory(file("folder.plist"));
  EXPECT_EQ(readDictionaryFile(file("folder.plist")), std::nullopt);
}

TEST_F(PlistFile, WritesAtomicallyCreatingFolders) {
  const fs::path path = folder_.path() / "var/mobile/Library/Preferences/com.dervaki.lumiroll.plist";
  const Dictionary first{{"shuffleLumiroll", true}};
  ASSERT_TRUE(writeDictionaryFileAtomically(path, first));
  EXPECT_EQ(readFile(path), toXml(Value(first)));
  const Dictionary second{{"shuffleLumiroll", false}, {"blurStrengthLumiroll", 12.5}};
  ASSERT_TRUE(writeDictionaryFileAtomically(path, second));
  EXPECT_EQ(readDictionaryFile(path), second);
  EXPECT_EQ(namesIn(path.parent_path()), std::set<std::string>{"com.dervaki.lumiroll.plist"});  // no temporaries
}

TEST_F(PlistFile, FailedWriteLeavesTheOldFileAndNoTemporary) {
  writeFile(file("blocker"), "a regular file");
  EXPECT_FALSE(writeDictionaryFileAtomically(file("blocker") / "sub/prefs.plist", {{"a", 1}}));
  EXPECT_EQ(readFile(file("blocker")), "a regular file");

  const Dictionary old{{"lumirollEnabled", true}};
  ASSERT_TRUE(writeDictionaryFileAtomically(file(), old));
  const Dictionary large{{"albumNameLockscreenLumiroll", std::string(100000, 'x')}};
  EXPECT_EQ(withFileSizeLimit(4096, [&] { return static_cast<bool>(writeDictionaryFileAtomically(file(), large)); }), false);
  EXPECT_EQ(readFile(file()), toXml(Value(old)));
  EXPECT_EQ(namesIn(folder_.path()), (std::set<std::string>{"blocker", "com.dervaki.lumiroll.plist"}));
}

TEST_F(PlistFile, MergeAndWriteStartsAMissingFileWithTheOneKey) {
  ASSERT_TRUE(mergeAndWrite(file(), "tempovueTime", "90"));
  EXPECT_EQ(readDictionaryFile(file()), (Dictionary{{"tempovueTime", "90"}}));
  ASSERT_TRUE(mergeAndWrite(file(), "tempovueTime", "120"));
  EXPECT_EQ(readDictionaryFile(file()), (Dictionary{{"tempovueTime", "120"}}));
}

// A file plistlib wrote, with every type, keeps every value through a merge; plistlib reads the result
// as the same dictionary plus the one key.
TEST_F(PlistFile, MergeAndWriteKeepsEveryOtherValueUnchanged) {
  SKIP_WITHOUT_PLISTLIB();
  for (const char* format : {"FMT_XML", "FMT_BINARY"}) {
    const std::string fixture = std::string(R"(
import datetime, plistlib, sys
v = {
    "lumirollGeneralEnabled": False, "wallpaperModeLumiroll": 2, "blurStrengthLumiroll": 12.9,
    "cycleStartTime": "07:15", "moments": ["08:30", "21:05"], "big": -2**63, "tiny": 5e-324,
    "when": datetime.datetime(2014, 9, 17, 8, 30, 1), "blob": bytes(range(256)) * 3,
    "nested": {"a": [{"b": b"\x00"}, [], {}], "c": 0.1},
    "albumNameHomescreenLumiroll": "Caf\u00e9 & <friends> \U0001F600",
}
)") + "sys.stdout.buffer.write(plistlib.dumps(v, fmt=plistlib." + format + "))\n";
    const auto bytes = testing::runPython(fixture);
    ASSERT_TRUE(bytes) << format;
    writeFile(file(), *bytes);
    ASSERT_TRUE(mergeAndWrite(file(), "shuffleLumiroll", true)) << format;
    const auto same = testing::runPython(fixture.substr(0, fixture.rfind("sys.stdout")) +
                                             "got = plistlib.loads(sys.stdin.buffer.read())\n"
                                             "v['shuffleLumiroll'] = True\n"
                                             "print('same' if got == v else 'differs: %r' % got)\n",
                                         readFile(file()));
    ASSERT_TRUE(same) << format;
    EXPECT_EQ(*same, "same\n") << format;
    EXPECT_FALSE(fs::exists(file("com.dervaki.lumiroll.plist.unreadable"))) << format;
  }
}

TEST_F(PlistFile, MergeAndWriteKeepsACopyOfAnUnreadableFile) {
  const std::string handEdited = toXml(Value(Dictionary{{"a", 1}, {"b", 2}})).substr(0, 200);
  writeFile(file(), handEdited);
  ASSERT_TRUE(mergeAndWrite(file(), "lumirollEnabled", false));
  EXPECT_EQ(readDictionaryFile(file()), (Dictionary{{"lumirollEnabled", false}}));
  EXPECT_EQ(readFile(file("com.dervaki.lumiroll.plist.unreadable")), handEdited);

  // A second unreadable file goes to the next free name; the first copy stays as it was.
  const std::string arrayRoot = toXml(Value(Array{"not", "a", "dictionary"}));
  writeFile(file(), arrayRoot);
  ASSERT_TRUE(mergeAndWrite(file(), "lumirollEnabled", true));
  EXPECT_EQ(readFile(file("com.dervaki.lumiroll.plist.unreadable")), handEdited);
  EXPECT_EQ(readFile(file("com.dervaki.lumiroll.plist.unreadable.2")), arrayRoot);
  EXPECT_EQ(readDictionaryFile(file()), (Dictionary{{"lumirollEnabled", true}}));

  // An empty file holds nothing to lose.
  writeFile(file(), "");
  ASSERT_TRUE(mergeAndWrite(file(), "lumirollEnabled", false));
  EXPECT_EQ(namesIn(folder_.path()),
            (std::set<std::string>{"com.dervaki.lumiroll.plist", "com.dervaki.lumiroll.plist.unreadable",
                                   "com.dervaki.lumiroll.plist.unreadable.2"}));
}

// The real file system, except that it has no links and its disk is full.
class LinklessFullDisk final : public FileSystem {
 public:
  explicit LinklessFullDisk(bool full) : full_(full) {}
  int open(const fs::path& p, int f, mode_t m) override { return real().open(p, f, m); }
  ssize_t read(int fd, void* b, std::size_t n) override { return real().read(fd, b, n); }
  ssize_t write(int fd, const void* b, std::size_t n) override {
    if (!full_) return real().write(fd, b, n);
    errno = ENOSPC;
    return -1;
  }
  int fsync(int fd) override { return real().fsync(fd); }
  int close(int fd) override { return real().close(fd); }
  int fstat(int fd, struct stat* st) override { return real().fstat(fd, st); }
  int flock(int fd, int op) override { return real().flock(fd, op); }
  int rename(const fs::path& a, const fs::path& b) override { return real().rename(a, b); }
  int link(const fs::path&, const fs::path&) override {
    errno = EPERM;
    return -1;
  }
  int unlink(const fs::path& p) override { return real().unlink(p); }

 private:
  static FileSystem& real() { return FileSystem::real(); }
  bool full_;
};

TEST_F(PlistFile, MergeAndWriteReplacesNothingWhenTheCopyCannotBeKept) {
  const std::string junk(20000, '<');
  writeFile(file(), junk);
  LinklessFullDisk linkless(false);
  ASSERT_TRUE(mergeAndWrite(file(), "lumirollEnabled", false, {&linkless}));  // copied instead of linked
  EXPECT_EQ(readFile(file("com.dervaki.lumiroll.plist.unreadable")), junk);

  writeFile(file(), junk);
  fs::remove(file("com.dervaki.lumiroll.plist.unreadable"));
  LinklessFullDisk full(true);
  const WriteOutcome outcome = mergeAndWrite(file(), "lumirollEnabled", false, {&full});
  EXPECT_FALSE(outcome);
  EXPECT_NE(outcome.failure().find(std::strerror(ENOSPC)), std::string::npos) << outcome.failure();
  EXPECT_EQ(readFile(file()), junk);
  EXPECT_EQ(namesIn(folder_.path()), std::set<std::string>{"com.dervaki.lumiroll.plist"});
}

// Folders, FIFOs, devices and links to them are never read (a FIFO would block, a device never end):
// readers give none and log once; a write replaces what holds no data and keeps no copy of it, and a
// folder in the file's place is a reported failure.
TEST_F(PlistFile, OnlyRegularFilesAreRead) {
  fs::create_directory(file("folder"));
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", file("zero"));
  fs::create_symlink(file("fifo"), file("link-to-fifo"));
  fs::create_symlink(file("folder"), file("link-to-folder"));
  fs::create_symlink(file("loop"), file("loop"));
  for (const char* name : {"folder", "fifo", "zero", "link-to-fifo", "link-to-folder", "loop"}) {
    foundation::RecordingLog log;
    EXPECT_EQ(readDictionaryFile(file(name), &log), std::nullopt) << name;
    EXPECT_EQ(readDictionaryFile(file(name), &log), std::nullopt) << name;
    EXPECT_EQ(log.lines, std::vector<std::string>{file(name).string() + ": not a preferences file"}) << name;
  }
  for (const char* name : {"fifo", "zero", "link-to-fifo"}) {
    ASSERT_TRUE(mergeAndWrite(file(name), "lumirollEnabled", true)) << name;
    EXPECT_EQ(readDictionaryFile(file(name)), (Dictionary{{"lumirollEnabled", true}})) << name;
    EXPECT_FALSE(fs::exists(file(std::string(name) + ".unreadable"))) << name;
  }
  const WriteOutcome outcome = mergeAndWrite(file("folder"), "lumirollEnabled", true);
  EXPECT_FALSE(outcome);
  EXPECT_NE(outcome.failure().find(std::strerror(EISDIR)), std::string::npos) << outcome.failure();
  EXPECT_TRUE(fs::is_directory(file("folder")));
}

// A file beyond the size limit is not read, and a write keeps it aside as a second link: no copy
// that could fill the disk.
TEST_F(PlistFile, AFileBeyondTheLimitIsKeptAsideWithoutACopy) {
  {
    std::ofstream out(file());
  }
  fs::resize_file(file(), kMaxFileBytes + 1);  // sparse: costs no disk
  EXPECT_EQ(readDictionaryFile(file()), std::nullopt);
  ASSERT_TRUE(mergeAndWrite(file(), "lumirollEnabled", true));
  EXPECT_EQ(readDictionaryFile(file()), (Dictionary{{"lumirollEnabled", true}}));
  EXPECT_EQ(fs::file_size(file("com.dervaki.lumiroll.plist.unreadable")), kMaxFileBytes + 1);
}

// Each call of a merge-and-write, failed in turn with each errno a disk gives: either the write is
// reported with strerror's reason and the old file is there byte for byte with no temporary left,
// or the call did not matter and the new file is complete.
TEST_F(PlistFile, EveryFailingStepLeavesTheOldFileAndSaysWhy) {
  using Kind = foundation::testing::FaultyFileSystem::Kind;
  const std::string old = toXml(Value(Dictionary{{"albumNameLockscreenLumiroll", "Travel"}, {"other", 7}}));
  const Dictionary changed{{"albumNameLockscreenLumiroll", "Travel"}, {"other", 7}, {"lumirollEnabled", false}};
  writeFile(file(), old);
  foundation::testing::FaultyFileSystem clean;
  ASSERT_TRUE(mergeAndWrite(file(), "lumirollEnabled", false, {&clean}));
  const auto calls = clean.calls();
  std::set<Kind> reported;
  int faults = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    for (int error : {EIO, ENOSPC, EROFS, EDQUOT}) {
      for (bool shortFirst : {false, true}) {
        if (shortFirst && calls[i].kind != Kind::Write) continue;
        writeFile(file(), old);
        foundation::testing::FaultyFileSystem faulty;
        faulty.failCall(i, error, shortFirst);
        const WriteOutcome outcome = mergeAndWrite(file(), "lumirollEnabled", false, {&faulty});
        ++faults;
        const std::string what = "call " + std::to_string(i) + " (" + calls[i].path + "), " + std::strerror(error);
        if (outcome) {
          EXPECT_EQ(readDictionaryFile(file()), changed) << what;
        } else {
          reported.insert(calls[i].kind);
          EXPECT_EQ(readFile(file()), old) << what;
          EXPECT_NE(outcome.failure().find(std::strerror(error)), std::string::npos) << what << ": " << outcome.failure();
          EXPECT_EQ(namesIn(folder_.path()), std::set<std::string>{"com.dervaki.lumiroll.plist"}) << what;
        }
      }
    }
  }
  // Opening, locking, reading, writing, syncing, closing and renaming each report their failure.
  for (Kind k : {Kind::Open, Kind::Flock, Kind::Fstat, Kind::Read, Kind::Write, Kind::Fsync, Kind::Close, Kind::Rename}) {
    EXPECT_TRUE(reported.count(k)) << "a failing call of kind " << static_cast<int>(k) << " was never reported";
  }
  EXPECT_GT(faults, 50);
}

// A writer killed between creating its temporary file and the rename leaves that file; readers never
// look at it and the next writer, holding the lock, removes it.
TEST_F(PlistFile, TheNextWriterRemovesTemporariesOfAKilledOne) {
  ASSERT_TRUE(mergeAndWrite(file(), "a", 1));
  writeFile(file(".com.dervaki.lumiroll.plist.tmp-99999-0"), std::string(5000, 'x'));
  EXPECT_EQ(readDictionaryFile(file()), (Dictionary{{"a", 1}}));
  ASSERT_TRUE(mergeAndWrite(file(), "b", 2));
  EXPECT_EQ(namesIn(folder_.path()), std::set<std::string>{"com.dervaki.lumiroll.plist"});
}

// Writers in separate processes, each setting keys of its own, as four Settings apps and the
// home screen would: with the lock every key arrives; without it some are lost, so this test sees
// the fault it guards against.
std::size_t keysLostByConcurrentWriters(const fs::path& path, bool lock) {
  constexpr int kWriters = 5, kWrites = 500;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kWrites; ++i) {
        ok = static_cast<bool>(mergeAndWrite(path, "w" + std::to_string(w) + "-" + std::to_string(i), i,
                                             {.files = nullptr, .lock = lock})) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto held = readDictionaryFile(path);
  return kWriters * kWrites - (held ? held->size() : 0);
}

TEST_F(PlistFile, ConcurrentWritersLoseNothing) {
  // In memory where the machine has it: the lock works the same, and 2,500 syncs to a disk would
  // only make the test slow.
  std::string pattern = fs::exists("/dev/shm") ? "/dev/shm/plist-writers-XXXXXX" : (folder_.path() / "XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path path = fs::path(pattern) / "com.dervaki.lumiroll.plist";
  const std::size_t lostWithLock = keysLostByConcurrentWriters(path, true);
  EXPECT_EQ(lostWithLock, 0u);
  std::size_t lostWithoutLock = 0;
  for (int round = 0; round < 3 && lostWithoutLock == 0; ++round) {
    fs::remove(path);
    lostWithoutLock = keysLostByConcurrentWriters(path, false);
  }
  EXPECT_GT(lostWithoutLock, 0u);
  std::printf("keys lost of 2500: %zu with the lock, %zu without\n", lostWithLock, lostWithoutLock);
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace foundation::plist
