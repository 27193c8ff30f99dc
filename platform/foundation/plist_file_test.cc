#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "platform/foundation/plist.h"
#include "platform/foundation/testdata/plist_test_support.h"

namespace foundation::plist {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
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
  EXPECT_EQ(withFileSizeLimit(4096, [&] { return writeDictionaryFileAtomically(file(), large); }), false);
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

TEST_F(PlistFile, MergeAndWriteReplacesNothingWhenTheCopyCannotBeKept) {
  const std::string junk(20000, '<');
  writeFile(file(), junk);
  EXPECT_EQ(withFileSizeLimit(4096, [&] { return mergeAndWrite(file(), "lumirollEnabled", false); }), false);
  EXPECT_EQ(readFile(file()), junk);
  EXPECT_EQ(namesIn(folder_.path()), std::set<std::string>{"com.dervaki.lumiroll.plist"});
}

}  // namespace
}  // namespace foundation::plist
