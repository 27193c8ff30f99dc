/*
 * Checks a SessionLockWatch against fake lock services on private buses. The fakes get a service
 * thread of their own, while the watch is given a context that runs only when the test iterates
 * it. A test brings up the fake first, then the watch, changes the fake's state and iterates until
 * the expected reports have been appended to a shared vector. That order matters, because the
 * chosen source is read right after construction.
 */
#include "platform/desktop/session_lock_watch.h"

#include <gtest/gtest.h>

#include "platform/desktop/testing/fake_services.h"

namespace desktop {
namespace {
using testing::FakeLogind;
using testing::FakeScreenSaver;
using testing::iterateUntil;

class SessionLockWatchTest : public ::testing::Test {
 protected:
  SessionLockWatchTest() : client_(bus_.connect()), context_(g_main_context_new()) {}
  ~SessionLockWatchTest() override { g_main_context_unref(context_); }

  std::unique_ptr<SessionLockWatch> watch(GDBusConnection* session, GDBusConnection* system) {
    return std::make_unique<SessionLockWatch>(session, system, context_, log_,
                                              [this](bool locked) { changes_.push_back(locked); });
  }
  // Uses >= so that a surplus report ends the wait too; the exact comparison of the vector then
  // catches it.
  bool waitFor(std::size_t count) {
    return iterateUntil(context_, [&] { return changes_.size() >= count; });
  }
  // Lets anything else that would arrive arrive.
  void settle() {
    // The predicate never holds, so this iterates for the full 200 ms and its false result is
    // expected.
    iterateUntil(context_, [] { return false; }, std::chrono::milliseconds(200));
  }

  // Declared before client_, so the daemon runs before client_ connects and is ended after it is
  // released.
  testing::PrivateBus bus_;
  testing::ServiceThread services_;
  GRef<GDBusConnection> client_;
  GMainContext* context_;
  foundation::RecordingLog log_;
  std::vector<bool> changes_;
};

TEST_F(SessionLockWatchTest, ScreensaverSignalsAreLocksAndUnlocksOnce) {
  ASSERT_TRUE(client_) << "no private bus";
  for (const char* name : {"org.gnome.ScreenSaver", "org.freedesktop.ScreenSaver"}) {
    changes_.clear();
    FakeScreenSaver saver(services_, bus_, name);
    auto w = watch(client_.get(), nullptr);
    EXPECT_EQ(w->source(), name);
    saver.setActive(true);
    saver.setActive(true);  // KDE says it twice, on two paths
    saver.setActive(false);
    ASSERT_TRUE(waitFor(2)) << name;
    settle();
    EXPECT_EQ(changes_, (std::vector<bool>{true, false})) << name;
  }
}

TEST_F(SessionLockWatchTest, OnlyTheScreensaverItselfIsBelieved) {
  ASSERT_TRUE(client_) << "no private bus";
  FakeScreenSaver saver(services_, bus_, "org.gnome.ScreenSaver");
  auto w = watch(client_.get(), nullptr);
  // Another peer sends the same signal, straight to the watcher's connection.
  GRef<GDBusConnection> intruder = bus_.connect();
  // A signal with a destination is delivered without a match rule. Path, interface, member and
  // argument all look right here; the sender alone differs.
  g_dbus_connection_emit_signal(intruder.get(), g_dbus_connection_get_unique_name(client_.get()),
                                "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
                                g_variant_new("(b)", TRUE), nullptr);
  // Flushed so that the signal is out before settle() starts; otherwise an empty vector could just
  // mean it was not sent yet.
  g_dbus_connection_flush_sync(intruder.get(), nullptr, nullptr);
  settle();
  EXPECT_TRUE(changes_.empty());
  // The genuine signal must still get through, which shows that the watch was listening all along.
  saver.setActive(true);
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(changes_, std::vector<bool>{true});
}

TEST_F(SessionLockWatchTest, WithoutAScreensaverLogindsLockedHintIsHeard) {
  ASSERT_TRUE(client_) << "no private bus";
  testing::PrivateBus systemBus;
  GRef<GDBusConnection> system = systemBus.connect();
  ASSERT_TRUE(system);
  FakeLogind logind(services_, systemBus);
  auto w = watch(client_.get(), system.get());
  EXPECT_EQ(w->source(), "logind");
  logind.setLocked(true);
  logind.setLocked(false);
  ASSERT_TRUE(waitFor(2));
  EXPECT_EQ(changes_, (std::vector<bool>{true, false}));
}

TEST_F(SessionLockWatchTest, NothingToHearIsSaidAndHarmless) {
  auto w = watch(client_.get(), nullptr);
  EXPECT_EQ(w->source(), "");
  // Counted before the second watch exists, so the one line belongs to the first.
  ASSERT_EQ(log_.lines.size(), 1u);
  EXPECT_NE(log_.lines[0].find("locks only on command"), std::string::npos) << log_.lines[0];
  auto none = watch(nullptr, nullptr);
  EXPECT_EQ(none->source(), "");
}

}  // namespace
}  // namespace desktop
