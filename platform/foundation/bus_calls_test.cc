/*
 * Exercises BusCalls on a real private bus, with an asking and an asked connection in one process
 * and on one loop. Answers come in only while the loop is run, so the tests store them in
 * optionals and run it until those are filled. One test puts the questions about names, both
 * asynchronously and blocking. The other covers a peer that holds its answer back, a name nobody
 * owns and an object destroyed with a call in flight.
 */
#include "platform/foundation/bus_calls.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/glib_run_loop.h"
#include "testing/private_bus.h"

namespace foundation {
namespace {

using namespace std::chrono_literals;

class BusCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp() skips the test body, so the tests can rely on both connections.
    ASSERT_TRUE(daemon_.started());
    std::string error;
    asking_ = SessionBus::connect(loop_.context(), daemon_.address(), &error);
    asked_ = SessionBus::connect(loop_.context(), daemon_.address(), &error);
    ASSERT_TRUE(asking_ && asked_) << error;
  }
  // The 5 s limit turns an answer that never comes into a failed assertion rather than a hang.
  bool runUntil(const std::function<bool()>& done) { return loop_.runUntil(done, 5s); }

  // Declared before the connections that use its context, so it is destroyed after them.
  GlibRunLoop loop_;
  test_support::PrivateBus daemon_;
  std::unique_ptr<SessionBus> asking_, asked_;
};

TEST_F(BusCallsTest, ThePeerQuestionsAreAnsweredOnTheLoopAndNoneWhereTheBusHasNoAnswer) {
  // A positive id means that owning has begun, not that the name is already held, which is why the
  // owner is asked for repeatedly below.
  ASSERT_EQ(g_bus_own_name_on_connection(asked_->connection(), "org.example.Asked", G_BUS_NAME_OWNER_FLAGS_NONE,
                                         nullptr, nullptr, nullptr, nullptr) > 0,
            true);
  BusCalls calls(*asking_);
  // The outer optional says that an answer came, the inner one is the answer. For a name without
  // an owner the outer is set and the inner is empty.
  std::optional<std::optional<std::string>> owner, nobody;
  std::optional<std::optional<std::uint32_t>> uid, pid, goneUid;
  // Until the name is taken the bus has no owner for it; asked again until it has.
  std::function<void()> askOwner = [&] {
    calls.owner("org.example.Asked", [&](std::optional<std::string> o) {
      // Asks again from within the completion. Each round goes through the loop as a new call, so
      // the stack does not grow.
      if (!o) return askOwner();
      owner = o;
    });
  };
  askOwner();
  calls.owner("org.example.Nobody", [&](std::optional<std::string> o) { nobody = o; });
  calls.user(asked_->uniqueName(), [&](std::optional<std::uint32_t> u) { uid = u; });
  calls.process(asked_->uniqueName(), [&](std::optional<std::uint32_t> p) { pid = p; });
  // A well-formed unique name that no connection on this small bus has.
  calls.user(":1.9999", [&](std::optional<std::uint32_t> u) { goneUid = u; });
  // The loop has not run since the questions were put, so a value here would mean a callback made
  // from inside the call.
  EXPECT_FALSE(owner || nobody || uid || pid || goneUid) << "answered inside the question";
  ASSERT_TRUE(runUntil([&] { return owner && nobody && uid && pid && goneUid; }));
  EXPECT_EQ(*owner, asked_->uniqueName());
  EXPECT_EQ(*nobody, std::nullopt);
  // Both connections belong to this process, so the bus must report the test's own uid and pid.
  EXPECT_EQ(*uid, static_cast<std::uint32_t>(getuid()));
  EXPECT_EQ(*pid, static_cast<std::uint32_t>(getpid()));
  EXPECT_EQ(*goneUid, std::nullopt);

  // Blocks without running the loop, which works because the daemon answers and not the asked
  // connection.
  const std::optional<BusPeer> now = busHolderNow(asking_->connection(), "org.example.Asked");
  ASSERT_TRUE(now);
  EXPECT_EQ(now->description(),
            "a process of uid " + std::to_string(getuid()) + " (pid " + std::to_string(getpid()) + ")");
  EXPECT_FALSE(busHolderNow(asking_->connection(), "org.example.Nobody"));
}

// A peer whose one method takes calls and never answers them.
struct HungPeer {
  HungPeer(GDBusConnection* connection, GMainContext* context) : connection(connection) {
    // Method calls are delivered on the context that is thread-default at registration.
    ThreadDefaultContext onLoop(context);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.example.Hung'><method name='Wait'/></interface></node>", nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           GDBusMethodInvocation* invocation, gpointer data) { static_cast<HungPeer*>(data)->held = invocation; },
        nullptr, nullptr, {}};
    // Registers this as the handler's data, so the peer must stay at its address until it is
    // unregistered.
    registration = g_dbus_connection_register_object(connection, "/org/example/Hung", node->interfaces[0], &vtable,
                                                     this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
  }
  ~HungPeer() {
    // Returning a value also consumes the invocation, which would otherwise leak.
    if (held) g_dbus_method_invocation_return_value(held, nullptr);
    g_dbus_connection_unregister_object(connection, registration);
  }
  GDBusConnection* connection;
  unsigned registration = 0;
  GDBusMethodInvocation* held = nullptr;
};

// Holds copies, because the Reply passed to a callback is gone once that returns.
struct Heard {
  std::string errorName;
  bool timedOut = false;
};

TEST_F(BusCallsTest, APeerThatNeverAnswersCostsItsOwnCallOnlyAndAGoneObjectHearsNothing) {
  HungPeer peer(asked_->connection(), loop_.context());
  BusCalls calls(*asking_);
  std::optional<Heard> hung, refused;
  // The reply is held back, so this call can end only by its 300 ms timeout.
  calls.call({asked_->uniqueName(), "/org/example/Hung", "org.example.Hung", "Wait", nullptr, nullptr, 300ms},
             [&](const BusCalls::Reply& r) { hung = Heard{r.errorName, r.timedOut}; });
  calls.call({"org.example.Nobody", "/", "org.example.X", "Y", nullptr, nullptr},
             [&](const BusCalls::Reply& r) { refused = Heard{r.errorName, r.timedOut}; });
  int ticks = 0;
  loop_.scheduleAt(loop_.now() + 20ms, [&] { ++ticks; });
  // Waits for the refusal, the 20 ms timer and the arrival of the held call. All three should come
  // well before 300 ms, so the hung call must still be open afterwards.
  ASSERT_TRUE(runUntil([&] { return refused && ticks == 1 && peer.held; }));
  EXPECT_FALSE(hung) << "the loop ran on while the call waited";
  EXPECT_EQ(refused->errorName, "org.freedesktop.DBus.Error.NameHasNoOwner");  // never auto-started
  ASSERT_TRUE(runUntil([&] { return hung.has_value(); }));
  EXPECT_TRUE(hung->timedOut);

  bool heard = false;
  {
    // Destroyed before the loop runs again, so the answer cannot have been delivered yet.
    BusCalls gone(*asking_);
    gone.owner("org.freedesktop.DBus", [&](std::optional<std::string>) { heard = true; });
  }
  // Runs the loop for the full 100 ms to give a stray callback the chance to show itself.
  loop_.runUntil([] { return false; }, 100ms);
  EXPECT_FALSE(heard);
}

}  // namespace
}  // namespace foundation
