/*
 * Plants mistakes, damaged files and withheld permissions in a temporary device root, runs
 * checkDevice over it and looks for phrases in what it printed. A Device holds the root with its
 * sample albums and, once write is called, a preferences file. Its check runs in the test's own
 * process. The tests that depend on permission bits go through checkAsUser instead, because root
 * reads a folder whatever its mode says. A status of 0 stands for no findings and 1 for some, so
 * checkAsUser reports its own failures with other numbers.
 */
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "hosts/check/check_commands.h"
#include "hosts/command_line/nearest_name.h"
#include "hosts/demo/sample_photos.h"
#include "platform/foundation/device_root.h"
#include "platform/foundation/plist.h"
#include "preferences_file/keys.h"
#include "testing/temporary_folder.h"

namespace hosts::check {
namespace {

namespace plist = foundation::plist;

TEST(NearestName, CaseFirstThenAFewEdits) {
  const std::vector<std::string> names{"Travel", "Family", "Travels 2025", "lumirollEnabled"};
  // One letter differs, and only in its case, so this wins over "Travels 2025", which also begins
  // alike.
  EXPECT_EQ(nearestName("travel", names), "Travel");
  // Two neighbouring letters are swapped here; the next name lacks one letter.
  EXPECT_EQ(nearestName("Famliy", names), "Family");
  EXPECT_EQ(nearestName("lumirolEnabled", names), "lumirollEnabled");
  EXPECT_EQ(nearestName("Holidays", names), std::nullopt);
  EXPECT_EQ(nearestName("Travel", names), std::nullopt);  // itself is no hint
  // The shortest names have six letters, so a word of two is at least four edits from each of them
  // and gets no hint.
  EXPECT_EQ(nearestName("ab", names), std::nullopt);
}

// A fresh device root with two albums, "Travel" with two photos and "Empty" with none, and no
// preferences file until write is called. The tests' album names and the album count of 2 in the
// JSON test rest on these.
struct Device {
  test_support::TemporaryFolder root;
  Device() { EXPECT_FALSE(demo::writeSampleAlbums(root / "var/mobile/Media/Albums", {{"Travel", 2}, {"Empty", 0}})); }
  // Replaces the whole preferences file, so settings of an earlier call do not linger. The ASSERT
  // leaves this function alone: a test goes on after a failed write, with the failure recorded.
  void write(const plist::Dictionary& settings) {
    const auto file = foundation::DeviceRoot(root.path()).resolve(preferences_file::kPath);
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(plist::writeDictionaryFileAtomically(file, settings));
  }
  // Gives no photos folder, so checkDevice has to find the albums under the root by itself. The
  // text is assigned, not appended, so one string can serve several calls.
  int check(std::string* out) {
    std::ostringstream text;
    const int status = checkDevice(root.path(), std::nullopt, text);
    *out = text.str();
    return status;
  }
};

TEST(CheckDevice, FindsEveryPlantedMistake) {
  Device d;
  // Nine settings make ten findings: each is wrong in one way, except "moments", whose "25:00" and
  // integer 5 are reported separately. Adding a setting here changes the total expected below.
  d.write({{"albumNameLockscreenLumirol", "Travel"},
           {"albumNameHomescreenLumiroll", "travel"},
           {"albumNameLockscreenTempovue", "Empty"},
           {"lumirollEnabled", "yes"},
           {"blurStrengthTempovue", 41.0},
           {"blurModeLumiroll", std::int64_t{7}},
           {"tempovueTime", "2s"},
           {"moments", plist::Array{"07:30", "25:00", std::int64_t{5}}},
           {"cycleEndTime", "8pm"}});
  std::string out;
  EXPECT_EQ(d.check(&out), 1);
  for (const char* finding : {"'albumNameLockscreenLumirol' is not a preferences key", "did you mean 'Travel'?",
                              "the album 'Empty' holds no photo", "lumirollEnabled takes a bool, not a string",
                              "blurStrengthTempovue is 41, outside its range 0 to 40",
                              "blurModeLumiroll is 7, none of its choices", "tempovueTime '2s' is no interval",
                              "moments: '25:00' is no time", "moments: an entry of type int is no time",
                              "cycleEndTime '8pm' is no time HH:MM", "10 findings in "}) {
    EXPECT_NE(out.find(finding), std::string::npos) << finding << " not in:\n" << out;
  }
  // The good entry of a list with bad ones must not be named along with them.
  EXPECT_EQ(out.find("07:30"), std::string::npos) << out;
}

TEST(CheckDevice, ACleanDeviceAndOneWithoutAFileHaveNothing) {
  Device d;
  std::string out;
  EXPECT_EQ(d.check(&out), 0) << out;
  EXPECT_NE(out.find("no preferences file"), std::string::npos) << out;
  // These values sit on the edges of what is accepted: 40 is the top of the blur range, 2147483647
  // the largest signed 32-bit number, and 00:00 and 23:59 the first and last minute of a day. An
  // empty album name is no finding either.
  d.write({{"albumNameLockscreenLumiroll", "Travel"},
           {"albumNameHomescreenLumiroll", ""},
           {"lumirollEnabled", false},
           {"blurStrengthLumiroll", 40.0},
           {"wallpaperModeTempovue", std::int64_t{2}},
           {"tempovueTime", "2147483647"},
           {"moments", plist::Array{"00:00", "23:59"}}});
  EXPECT_EQ(d.check(&out), 0) << out;
  EXPECT_NE(out.find("no mistakes found"), std::string::npos) << out;
}

TEST(CheckDevice, AnUnreadableFileIsAFinding) {
  Device d;
  const auto file = foundation::DeviceRoot(d.root.path()).resolve(preferences_file::kPath);
  std::filesystem::create_directories(file.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the check reads the file. It would not create the folder, hence the step above.
  std::ofstream(file) << "<plist><dict><key>a</key>";
  std::string out;
  EXPECT_EQ(d.check(&out), 1);
  EXPECT_NE(out.find("no readable property list"), std::string::npos) << out;
}

// checkDevice as a user whom permissions bind: as root, in a child process that has become nobody.
int checkAsUser(const std::filesystem::path& root, const std::optional<std::filesystem::path>& photos, bool json,
                std::string* out) {
  // An ordinary user is already bound by permissions and needs no child process.
  if (geteuid() != 0) {
    std::ostringstream text;
    const int status = checkDevice(root, photos, text, json);
    *out = text.str();
    return status;
  }
  int pipeFds[2];
  // No expected status is -1, so a failed pipe fails the calling test.
  if (pipe(pipeFds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    // Groups go first and the user last, because after setuid the process has no right left to
    // change its groups. The change cannot be undone, which is why it happens in a child. Status
    // 99 is neither 0 nor 1, so a failure here cannot pass for a check's result.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    std::ostringstream text;
    const int status = checkDevice(root, photos, text, json);
    const std::string printed = text.str();
    (void)!write(pipeFds[1], printed.data(), printed.size());
    // Unlike exit, _exit runs no exit handlers and flushes no stdio buffers copied from the
    // parent, so the test runner's pending output is not printed twice.
    _exit(status);
  }
  // While the parent holds this end open, the read loop below would never see the end of the file.
  close(pipeFds[1]);
  out->clear();
  char buffer[4096];
  // Reading to the end comes before waitpid: a child with more output than the pipe holds would
  // block in write while the parent waited for it. Both 0 (end) and -1 (error) stop the loop.
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out->append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and gives -1, which fails the test.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Where check cannot look, or what it cannot read, is a finding with its reason, never "all is fine".
TEST(CheckDevice, WhatCannotBeLookedAtIsAFindingWithItsReason) {
  namespace fs = std::filesystem;
  using Setup = std::function<void(const fs::path& root, const fs::path& file)>;
  // Returns a setup that keeps its own copy of the bytes, since it runs long after this call has
  // returned.
  const auto writeFile = [](std::string bytes) {
    return [bytes](const fs::path&, const fs::path& file) { std::ofstream(file, std::ios::binary) << bytes; };
  };
  // Writes sound preferences that choose "Travel", so that the findings come from the permissions
  // taken away afterwards.
  const auto choose = [](const fs::path& file) {
    ASSERT_TRUE(plist::writeDictionaryFileAtomically(file, {{"albumNameLockscreenLumiroll", "Travel"}}));
  };
  // One way to spoil the device: setup is given the root and the path of the preferences file, and
  // every phrase in "said" has to appear in the output.
  struct Case {
    std::string name;
    Setup setup;
    std::optional<std::string> photos;  // relative to the root; "/..." as it stands
    std::vector<std::string> said;
  };
  // In the garbage case the literal is split before "ELF" because a hex escape takes in all hex
  // digits that follow, and E is one.
  const std::vector<Case> cases = {
      {"unreadable root", [](const fs::path& root, const fs::path&) { fs::permissions(root, fs::perms::none); }, {},
       {"the device root ", " cannot be read (Permission denied)"}},
      {"unreadable album",
       [&](const fs::path& root, const fs::path& file) {
         // The album is both chosen by a key and present in the photos folder, so it is expected
         // in two findings: one for the key and one for the album itself.
         choose(file);
         fs::permissions(root / "var/mobile/Media/Albums/Travel", fs::perms::none);
       },
       {},
       {"albumNameLockscreenLumiroll: the album 'Travel' cannot be read (Permission denied)",
        "the album 'Travel' cannot be read (Permission denied): the tweak leaves it out"}},
      {"unreadable photos folder",
       [&](const fs::path& root, const fs::path& file) {
         choose(file);
         fs::permissions(root / "var/mobile/Media/Albums", fs::perms::none);
       },
       {},
       {"Albums cannot be read (Permission denied)"}},
      {"missing --photos", [](const fs::path&, const fs::path&) {}, "/nonexistent-photos",
       {"the photos folder /nonexistent-photos cannot be read (No such file or directory)"}},
      {"--photos a file", writeFile("<plist><dict/></plist>"), "var/mobile/Library/Preferences/com.dervaki.lumiroll.plist",
       {"cannot be read (Not a directory)"}},
      {"empty preferences", writeFile(""), {}, {"(it is empty): the tweak reads none of it"}},
      {"truncated XML", writeFile("<?xml version=\"1.0\"?><plist><dict><key>a</key>"), {}, {"cut short (no </plist>)"}},
      {"malformed XML", writeFile("<plist><dict><key>a</dict></plist>"), {}, {"(it is a malformed XML property list)"}},
      {"truncated binary", writeFile("bplist00\xd1\x01"), {}, {"(it is a binary property list, cut short or damaged)"}},
      {"garbage", writeFile("\x7f""ELF garbage"), {}, {"(it is neither an XML nor a binary property list)"}},
      {"not a dictionary", writeFile("<plist><array><string>x</string></array></plist>"), {},
       {"(it holds a value of type array, not a dictionary of settings)"}},
      {"a folder", [](const fs::path&, const fs::path& file) { fs::create_directory(file); }, {}, {"(it is a folder)"}},
      {"unreadable preferences",
       [&](const fs::path&, const fs::path& file) {
         // The file is written before its permissions go, and its folder stays readable, so the
         // check sees that the file exists but cannot open it.
         choose(file);
         fs::permissions(file, fs::perms::none);
       },
       {},
       {"(it cannot be read: Permission denied)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device d;
    // Nobody may reach the device; each case takes away what it takes away.
    fs::permissions(d.root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const auto file = foundation::DeviceRoot(d.root.path()).resolve(preferences_file::kPath);
    // Setups open or create the file itself and rely on its folder being there.
    fs::create_directories(file.parent_path());
    c.setup(d.root.path(), file);
    std::optional<fs::path> photos;
    // A relative path is taken from the root: the "--photos a file" case names the preferences
    // file that its setup has just written.
    if (c.photos) photos = c.photos->front() == '/' ? fs::path(*c.photos) : d.root.path() / *c.photos;
    std::string out;
    EXPECT_EQ(checkAsUser(d.root.path(), photos, false, &out), 1) << out;
    for (const std::string& said : c.said) EXPECT_NE(out.find(said), std::string::npos) << said << " not in:\n" << out;
    EXPECT_EQ(out.find("no mistakes found"), std::string::npos) << out;
    // Permissions come back from the outside in, since a folder cannot be reached through a closed
    // parent. Without this an ordinary user could not enter the tree to delete it.
    fs::permissions(d.root.path(), fs::perms::owner_all);
    for (const char* sub : {"var/mobile/Media/Albums", "var/mobile/Media/Albums/Travel"}) {
      std::error_code ignored;
      fs::permissions(d.root.path() / sub, fs::perms::owner_all, ignored);
    }
  }
}

TEST(CheckDevice, JsonGivesEachFindingAndTheKeyItIsAbout) {
  Device d;
  // Lets others list and enter the root, since checkAsUser may look at it as another user.
  std::filesystem::permissions(d.root.path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  d.write({{"lumirollEnabled", "yes"}, {"albumNameLockscreenLumiroll", "Travel"}});
  std::string out;
  EXPECT_EQ(checkAsUser(d.root.path(), std::nullopt, true, &out), 1);
  // The last argument turns exceptions off: text that does not parse gives a discarded value,
  // which is no object, so the next line fails and shows the output.
  const auto report = nlohmann::json::parse(out, nullptr, false);
  ASSERT_TRUE(report.is_object()) << out;
  // This has to stop the test on failure, because the lines below index the first finding.
  ASSERT_EQ(report["findings"].size(), 1u) << out;
  EXPECT_EQ(report["findings"][0]["key"], "lumirollEnabled");
  EXPECT_EQ(report["findings"][0]["finding"], "lumirollEnabled takes a bool, not a string: the tweak ignores it");
  // "Empty" counts as an album too, though it holds no photo.
  EXPECT_EQ(report["albums"], 2);
  EXPECT_EQ(report["root"], d.root.path().string());
  d.write({{"albumNameLockscreenLumiroll", "Travel"}});
  EXPECT_EQ(checkAsUser(d.root.path(), std::nullopt, true, &out), 0);
  // Without findings the list must still be there: an absent key would read as null, which differs
  // from an empty array.
  EXPECT_EQ(nlohmann::json::parse(out)["findings"], nlohmann::json::array());
}

}  // namespace
}  // namespace hosts::check
