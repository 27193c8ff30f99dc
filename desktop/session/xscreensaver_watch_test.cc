#include "desktop/session/xscreensaver_watch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "desktop/session/session_lock_watch.h"
#include "testing/desktop/fake_services.h"
#include "testing/temporary_folder.h"

namespace desktop {
namespace {
namespace fs = std::filesystem;

// xscreensaver-command, played by a script on PATH: -time prints the state file (none: no daemon),
// -watch prints the events file's lines as they are added, and ends at "END" (the daemon quitting).
class XscreensaverWatchTest : public ::testing::Test {
 protected:
  XscreensaverWatchTest() : context_(g_main_context_new()) {
    const fs::path script = dir_ / "xscreensaver-command";
    std::ofstream(script) << "#!/bin/sh\n"
                             "case \"$1\" in\n"
                             "  -time) cat '" << (dir_ / "state").string() << "' 2>/dev/null || exit 1 ;;\n"
                             "  -watch) tail -n +1 -f '" << (dir_ / "events").string() << "' | while read -r l; do\n"
                             "      [ \"$l\" = END ] && exit 0; echo \"$l\"; done ;;\n"
                             "esac\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(dir_ / "events");
    const char* path = g_getenv("PATH");
    oldPath_ = path ? path : "";
    g_setenv("PATH", (dir_.path().string() + ":" + oldPath_).c_str(), TRUE);
    const char* display = g_getenv("DISPLAY");
    if (display) oldDisplay_ = display;
    g_setenv("DISPLAY", ":97", TRUE);  // the script answers; no server is reached
  }
  ~XscreensaverWatchTest() override {
    g_setenv("PATH", oldPath_.c_str(), TRUE);
    if (oldDisplay_) {
      g_setenv("DISPLAY", oldDisplay_->c_str(), TRUE);
    } else {
      g_unsetenv("DISPLAY");
    }
    g_main_context_unref(context_);
  }
  void state(const char* text) { std::ofstream(dir_ / "state") << "XScreenSaver 6.06: screen " << text << " since now\n"; }
  void event(const char* line) { std::ofstream(dir_ / "events", std::ios::app) << line << "\n"; }
  bool waitFor(const std::function<bool()>& done) { return testing::iterateUntil(context_, done); }

  test_support::TemporaryFolder dir_;
  std::string oldPath_;
  std::optional<std::string> oldDisplay_;
  GMainContext* context_;
  foundation::RecordingLog log_;
  std::vector<bool> changes_;
};

TEST_F(XscreensaverWatchTest, TheDaemonsStateThenItsLocksAndUnlocksUntilItQuits) {
  state("non-blanked");
  SessionLockWatch watch(nullptr, nullptr, context_, log_, [this](bool locked) { changes_.push_back(locked); },
                         DesktopKind::Xfce);
  ASSERT_TRUE(waitFor([&] { return !changes_.empty(); }));  // the daemon's state, asked once it is found
  EXPECT_EQ(watch.source(), "xscreensaver");
  EXPECT_EQ(changes_, std::vector<bool>{false});
  event("BLANK Sun Jan  3 10:00:00 2027");  // blanked is not locked
  event("LOCK Sun Jan  3 10:00:01 2027");
  event("UNBLANK Sun Jan  3 10:00:09 2027");
  ASSERT_TRUE(waitFor([&] { return changes_.size() >= 3; })) << changes_.size();
  EXPECT_EQ(changes_, (std::vector<bool>{false, true, false}));
  std::filesystem::remove(dir_ / "state");
  event("END");
  ASSERT_TRUE(waitFor([&] { return watch.source().empty(); }));
  EXPECT_NE(log_.lines.back().find("not heard"), std::string::npos) << log_.lines.back();
}

TEST_F(XscreensaverWatchTest, ALockedScreenIsSaidLockedAndNoDaemonIsNoSource) {
  const auto locked = [this] {
    std::optional<std::optional<bool>> answer;
    askXscreensaverLocked(context_, nullptr, [&answer](std::optional<bool> l) { answer = l; });
    EXPECT_FALSE(answer) << "answered before the command ran";
    EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
    return answer.value_or(std::nullopt);
  };
  EXPECT_EQ(locked(), std::nullopt);
  state("locked");
  EXPECT_EQ(locked(), true);
  state("blanked");
  EXPECT_EQ(locked(), false);
  // A desktop of other lockers never asks xscreensaver.
  SessionLockWatch gnome(nullptr, nullptr, context_, log_, [](bool) {}, DesktopKind::Gnome);
  EXPECT_EQ(gnome.source(), "");
}

// Without a display there is no xscreensaver of this session: its command would fall back to ":0",
// which may be another session's server and locker.
TEST_F(XscreensaverWatchTest, WithoutADisplayNoDaemonIsAsked) {
  state("locked");
  g_unsetenv("DISPLAY");
  std::optional<std::optional<bool>> answer;
  askXscreensaverLocked(context_, nullptr, [&answer](std::optional<bool> l) { answer = l; });
  ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, std::nullopt);
  SessionLockWatch watch(nullptr, nullptr, context_, log_, [this](bool locked) { changes_.push_back(locked); },
                         DesktopKind::Xfce);
  ASSERT_TRUE(waitFor([&] { return watch.settled(); }));
  EXPECT_EQ(watch.source(), "");
  EXPECT_TRUE(changes_.empty());
}

}  // namespace
}  // namespace desktop
