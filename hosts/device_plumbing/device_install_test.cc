// The hosts run whatever mount the device root lies on: with the root, or the demo's temporary
// folder, on a noexec mount, the deliverables come from the program's own install, the host says so
// once, and the root holds the same files as anywhere else.
#include "hosts/device_plumbing/device_install.h"

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "testing/child_process.h"
#include "testing/temporary_folder.h"
#include "testing/tmpfs_mount.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;
using test_support::ChildProcess;

fs::path program() { return deliverablesFolder().parent_path() / "bin" / "lumiroll"; }

// Every path under `root`, relative to it, with the type of each.
std::set<std::string> treeOf(const fs::path& root) {
  std::set<std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    tree.insert(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
  }
  return tree;
}

// The simulator's switch and the scripted Settings app, run on `root`; their outputs.
std::string runBothHosts(const fs::path& root) {
  ChildProcess photos({program().string(), "sample-photos", (root / "var/mobile/Media/Albums").string(), "Travel=2"});
  EXPECT_EQ(photos.finish(), 0) << photos.err;
  ChildProcess sim({program().string(), "sim", "--root", root.string(), "--clock", "2026-01-05T08:00"});
  sim.send("set albumNameLockscreenLumiroll string Travel\npost com.dervaki.lumiroll/reloadLumirollSettings\nunlock\nlock\n");
  EXPECT_EQ(sim.finish(), 0) << sim.err;
  EXPECT_NE(sim.out.find("\"event\":\"wallpaper\""), std::string::npos) << sim.out << sim.err;
  ChildProcess settings({program().string(), "settings-run", "--root", root.string()});
  settings.send("tap lumirollSettings\nwait\ndump\n");
  EXPECT_EQ(settings.finish(), 0) << settings.err;
  return sim.out + settings.out;
}

TEST(NoexecMount, TheHostsLoadTheInstalledDeliverablesAndTheRootStaysAsAnywhere) {
  test_support::TemporaryFolder folder;
  const fs::path mounted = folder.path() / "noexec";
  fs::create_directories(mounted);
  // Room for a sanitizer build's deliverables, copied into three roots (tmpfs takes only what is used).
  test_support::TmpfsMount noexec(mounted, "1g", MS_NOEXEC | MS_NOSUID | MS_NODEV);
  if (!noexec.why().empty()) GTEST_SKIP() << noexec.why();

  const fs::path usual = folder.path() / "usual";
  const std::string usualOutput = runBothHosts(usual);
  EXPECT_EQ(usualOutput.find("cannot map"), std::string::npos) << usualOutput;

  const std::string output = runBothHosts(mounted);
  EXPECT_NE(output.find("cannot map the device's copy of Lumiroll.dylib"), std::string::npos) << output;
  EXPECT_NE(output.find("cannot map the device's copy of LumirollSettings"), std::string::npos) << output;
  EXPECT_EQ(treeOf(mounted), treeOf(usual));

  // The demo's temporary device on the same mount: the story runs, and its device is gone after it.
  const fs::path gallery = folder.path() / "gallery";
  ChildProcess demo({program().string(), "demo", "--script", "--gallery", gallery.string()},
                    {.environment = ChildProcess::environmentWith({"TMPDIR=" + mounted.string()})});
  EXPECT_EQ(demo.finish(std::chrono::seconds(60)), 0) << demo.err;
  for (const std::string& entry : treeOf(mounted)) EXPECT_NE(entry.rfind("lumiroll-demo-", 0), 0u) << entry << " is left";
}

}  // namespace
}  // namespace hosts
