#include "desktop/session/session_lock_watch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/desktop/fake_services.h"

namespace desktop {
namespace {
using testing::FakeLogind;
using testing::FakeScreenSaver;
using testing::iterateUntil;

class SessionLockWatchTest : public ::testing::Test {
 protected:
  SessionLockWatchTest() : client_(testing::connect(bus_)), context_(g_main_context_new()) {}
  ~SessionLockWatchTest() override { g_main_context_unref(context_); }

  std::unique_ptr<SessionLockWatch> watch(GDBusConnection* session, GDBusConnection* system) {
    return std::make_unique<SessionLockWatch>(session, system, context_, log_,
                                              [this](bool locked) { changes_.push_back(locked); });
  }
  bool waitFor(std::size_t count) {
    return iterateUntil(context_, [&] { return changes_.size() >= count; });
  }
  // Lets anything else that would arrive arrive.
  void settle() {
    iterateUntil(context_, [] { return false; }, std::chrono::milliseconds(200));
  }

  test_support::PrivateBus bus_;
  testing::ServiceThread services_;
  GRef<GDBusConnection> client_;
  GMainContext* context_;
  foundation::RecordingLog log_;
  std::vector<bool> changes_;
};

// Each source tells its present state when it is first heard, then every signal; repeats are passed
// on, as the host compares with the device's own state.
TEST_F(SessionLockWatchTest, AScreensaverTellsItsStateThenEachSignal) {
  ASSERT_TRUE(client_) << "no private bus";
  for (const char* name : {"org.gnome.Shell.ScreenShield", "org.gnome.ScreenSaver", "org.freedesktop.ScreenSaver"}) {
    changes_.clear();
    FakeScreenSaver saver(services_, bus_, name);
    saver.startActive(true);
    auto w = watch(client_.get(), nullptr);
    ASSERT_TRUE(waitFor(1)) << name;  // its state, asked once its owner is known
    EXPECT_EQ(w->source(), name);
    saver.setActive(true);  // KDE says it twice, on two paths
    saver.setActive(false);
    ASSERT_TRUE(waitFor(3)) << name;
    settle();
    EXPECT_EQ(changes_, (std::vector<bool>{true, true, false})) << name;
  }
}

// GNOME's screensaver service starts only when called and may exit; the shell restarts: a source
// that appears later is heard from then on, and its state taken.
TEST_F(SessionLockWatchTest, SourcesAreFollowedAsTheyAppearAndVanish) {
  ASSERT_TRUE(client_) << "no private bus";
  auto w = watch(client_.get(), nullptr);
  ASSERT_TRUE(iterateUntil(context_, [&] { return w->settled(); }));
  EXPECT_EQ(w->source(), "");
  auto service = std::make_unique<FakeScreenSaver>(services_, bus_, "org.gnome.ScreenSaver");
  ASSERT_TRUE(iterateUntil(context_, [&] { return w->source() == "org.gnome.ScreenSaver"; }));
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(changes_, std::vector<bool>{false});
  service->setActive(true);
  ASSERT_TRUE(waitFor(2));
  EXPECT_EQ(changes_, (std::vector<bool>{false, true}));
  changes_.pop_back();

  // The shell's own shield comes first; once there, the service's signals are no longer heard.
  auto shield = std::make_unique<FakeScreenSaver>(services_, bus_, "org.gnome.Shell.ScreenShield");
  shield->startActive(true);
  ASSERT_TRUE(iterateUntil(context_, [&] { return w->source() == "org.gnome.Shell.ScreenShield"; }));
  ASSERT_TRUE(waitFor(2));
  EXPECT_EQ(changes_.back(), true);
  service->setActive(false);
  settle();
  EXPECT_EQ(changes_.size(), 2u);

  // The shell goes (a restart): the service is heard again, and asked.
  shield.reset();
  ASSERT_TRUE(iterateUntil(context_, [&] { return w->source() == "org.gnome.ScreenSaver"; }));
  ASSERT_TRUE(waitFor(3));
  EXPECT_EQ(changes_.back(), false);
  service.reset();
  ASSERT_TRUE(iterateUntil(context_, [&] { return w->source().empty(); }));
  EXPECT_EQ(std::count_if(log_.lines.begin(), log_.lines.end(),
                          [](const std::string& l) { return l.find("locks only on command") != std::string::npos; }),
            2);
}

TEST_F(SessionLockWatchTest, OnlyTheScreensaverItselfIsBelieved) {
  ASSERT_TRUE(client_) << "no private bus";
  FakeScreenSaver saver(services_, bus_, "org.gnome.ScreenSaver");
  auto w = watch(client_.get(), nullptr);
  // Another peer sends the same signal, straight to the watcher's connection.
  GRef<GDBusConnection> intruder = testing::connect(bus_);
  g_dbus_connection_emit_signal(intruder.get(), g_dbus_connection_get_unique_name(client_.get()),
                                "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
                                g_variant_new("(b)", TRUE), nullptr);
  g_dbus_connection_flush_sync(intruder.get(), nullptr, nullptr);
  settle();
  EXPECT_EQ(changes_, std::vector<bool>{false});  // the state asked at start, nothing of the intruder's
  saver.setActive(true);
  ASSERT_TRUE(waitFor(2));
  EXPECT_EQ(changes_, (std::vector<bool>{false, true}));
}

TEST_F(SessionLockWatchTest, WithoutAScreensaverLogindsLockedHintIsHeard) {
  ASSERT_TRUE(client_) << "no private bus";
  test_support::PrivateBus systemBus;
  GRef<GDBusConnection> system = testing::connect(systemBus);
  ASSERT_TRUE(system);
  FakeLogind logind(services_, systemBus);
  auto w = watch(client_.get(), system.get());
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(w->source(), "logind");
  logind.setLocked(true);
  logind.setLocked(false);
  ASSERT_TRUE(waitFor(3));
  // The session's LockedHint asked at start, then each change.
  EXPECT_EQ(changes_, (std::vector<bool>{false, true, false}));
  // A screensaver on the session bus is heard before logind.
  FakeScreenSaver saver(services_, bus_, "org.freedesktop.ScreenSaver");
  ASSERT_TRUE(iterateUntil(context_, [&] { return w->source() == "org.freedesktop.ScreenSaver"; }));
  logind.setLocked(true);
  settle();
  EXPECT_EQ(changes_, (std::vector<bool>{false, true, false, false}));
}

TEST_F(SessionLockWatchTest, NothingToHearIsSaidAndHarmless) {
  auto w = watch(client_.get(), nullptr);
  EXPECT_TRUE(log_.lines.empty()) << "said before the bus told its owners";
  ASSERT_TRUE(iterateUntil(context_, [&] { return w->settled(); }));
  EXPECT_EQ(w->source(), "");
  ASSERT_EQ(log_.lines.size(), 1u);
  EXPECT_NE(log_.lines[0].find("locks only on command"), std::string::npos) << log_.lines[0];
  auto none = watch(nullptr, nullptr);
  ASSERT_TRUE(iterateUntil(context_, [&] { return none->settled(); }));
  EXPECT_EQ(none->source(), "");
}

}  // namespace
}  // namespace desktop
