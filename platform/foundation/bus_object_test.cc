/*
 * Exercises exported bus objects end to end over a private bus daemon, with one connection serving
 * the object and a second one calling it. Both connections are driven by one loop on one thread,
 * so a request, its handler and its reply all advance only while a test runs that loop. Each wait
 * therefore runs the loop until a captured variable is filled, with a five-second limit. The first
 * test follows method calls and their answers, the second signals and refused exports.
 */
#include "platform/foundation/bus_object.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/bus_calls.h"
#include "platform/foundation/glib_run_loop.h"
#include "testing/private_bus.h"

namespace foundation {
namespace {

using namespace std::chrono_literals;

constexpr const char* kXml = R"(<node>
  <interface name="org.example.Echo1">
    <method name="Echo"><arg name="text" type="s" direction="in"/><arg name="back" type="s" direction="out"/></method>
    <method name="Later"/>
    <signal name="Said"><arg name="text" type="s"/></signal>
  </interface>
</node>)";

class BusObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(daemon_.started());
    std::string error;
    serving_ = SessionBus::connect(loop_.context(), daemon_.address(), &error);
    calling_ = SessionBus::connect(loop_.context(), daemon_.address(), &error);
    ASSERT_TRUE(serving_ && calling_) << error;
  }
  // One call from the other connection, its reply as "value" or "error-name: message".
  std::string call(BusCalls& calls, const std::string& method, GVariant* arguments) {
    std::optional<std::string> heard;
    // The destination is the serving connection's unique name, so no well-known name has to be
    // requested first.
    calls.call({serving_->uniqueName(), "/org/example/Echo", "org.example.Echo1", method, arguments, nullptr},
               [&heard](const BusCalls::Reply& r) {
                 if (!r.value) {
                   heard = r.errorName + ": " + r.errorMessage;
                 } else if (g_variant_is_of_type(r.value, G_VARIANT_TYPE("(s)"))) {
                   // "&s" lends a pointer into the reply's own memory; assigning it to `heard`
                   // makes the copy that outlives the reply.
                   const gchar* text = nullptr;
                   g_variant_get(r.value, "(&s)", &text);
                   heard = text;
                 } else {
                   heard = "()";
                 }
               });
    // Blocking here instead would stall the handler too, since it runs on this same loop. On a
    // timeout the expectation fails without throwing, and the caller compares against "no answer".
    EXPECT_TRUE(loop_.runUntil([&] { return heard.has_value(); }, 5s));
    return heard.value_or("no answer");
  }

  // Declared first so that it is destroyed last, after the connections attached to its context.
  GlibRunLoop loop_;
  test_support::PrivateBus daemon_;
  std::unique_ptr<SessionBus> serving_, calling_;
};

TEST_F(BusObjectTest, CallsReachTheHandlerCheckedAgainstTheXmlAndEachIsAnsweredOnce) {
  std::vector<std::string> handled;
  std::optional<BusObject::Invocation> kept;
  std::string error;
  auto object = BusObject::exportObject(
      *serving_, "/org/example/Echo", kXml,
      [&](BusObject::Invocation c) {
        handled.push_back(c.method() + "(" + c.text(0) + ") from " + c.sender());
        if (c.method() == "Echo") return c.answer("back: " + c.text(0));
        // Moving the call out keeps it open after the handler returns.
        kept.emplace(std::move(c));  // answered later, or dropped
      },
      &error);
  ASSERT_TRUE(object) << error;
  EXPECT_EQ(object->interface(), "org.example.Echo1");
  BusCalls calls(*calling_);
  EXPECT_EQ(call(calls, "Echo", g_variant_new("(s)", "hello")), "back: hello");
  // The XML's types hold before a handler sees a call.
  EXPECT_EQ(call(calls, "Echo", g_variant_new("(u)", 7u)).rfind("org.freedesktop.DBus.Error.InvalidArgs", 0), 0u);
  // rfind with position 0 can match only at the start, so this checks the error name and leaves
  // the message text after it free.
  EXPECT_EQ(call(calls, "Missing", nullptr).rfind("org.freedesktop.DBus.Error.UnknownMethod", 0), 0u);
  // One entry after three calls: the wrongly typed one and the unknown method were refused before
  // the handler.
  EXPECT_EQ(handled, (std::vector<std::string>{"Echo(hello) from " + calling_->uniqueName()}));

  // A call kept and then dropped unanswered still gets an answer: nobody waits for it forever.
  std::optional<std::string> later;
  // Not through the helper above, which would wait for a reply that comes only once `kept` is
  // dropped below.
  calls.call({serving_->uniqueName(), "/org/example/Echo", "org.example.Echo1", "Later", nullptr, nullptr},
             [&later](const BusCalls::Reply& r) { later = r.errorName; });
  ASSERT_TRUE(loop_.runUntil([&] { return kept.has_value(); }, 5s));
  kept.reset();
  ASSERT_TRUE(loop_.runUntil([&] { return later.has_value(); }, 5s));
  EXPECT_EQ(*later, "org.freedesktop.DBus.Error.Failed");
}

TEST_F(BusObjectTest, SignalsGoOutByTheirXmlNamesAndBadDescriptionsAreRefused) {
  std::string error;
  auto object = BusObject::exportObject(*serving_, "/org/example/Echo", kXml, [](BusObject::Invocation) {}, &error);
  ASSERT_TRUE(object) << error;
  std::vector<std::string> heard;
  // GDBus delivers a signal on the context that was thread-default at subscription, so this must
  // come before the subscribe call.
  ThreadDefaultContext onLoop(loop_.context());
  // The null member filter lets every signal name of the interface through, so a wrongly sent
  // "Unknown" would be heard as well.
  const guint subscription = g_dbus_connection_signal_subscribe(
      calling_->connection(), nullptr, "org.example.Echo1", nullptr, "/org/example/Echo", nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant* parameters,
         gpointer data) {
        const gchar* text = nullptr;
        g_variant_get(parameters, "(&s)", &text);
        static_cast<std::vector<std::string>*>(data)->push_back(std::string(name) + " " + text);
      },
      &heard, nullptr);
  BusCalls calls(*calling_);  // a round trip, so the subscription is in place
  std::optional<std::string> owner;
  // The daemon takes one connection's messages in order, so its answer shows that the earlier
  // match rule has been handled.
  calls.owner("org.freedesktop.DBus", [&owner](std::optional<std::string> o) { owner = o.value_or(""); });
  ASSERT_TRUE(loop_.runUntil([&] { return owner.has_value(); }, 5s));

  // The refused signals come first: had either gone out, it would have arrived ahead of "Said hi".
  EXPECT_FALSE(object->emit("Unknown", {"x"}));
  EXPECT_FALSE(object->emit("Said", {"one", "two"}));
  EXPECT_TRUE(object->emit("Said", {"hi"}));
  ASSERT_TRUE(loop_.runUntil([&] { return !heard.empty(); }, 5s));
  loop_.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"Said hi"}));
  // The callback holds a bare pointer to the local `heard`, so the subscription has to end before
  // that vector does.
  g_dbus_connection_signal_unsubscribe(calling_->connection(), subscription);

  // A free path, so only the broken XML can be the reason for the refusal.
  EXPECT_FALSE(BusObject::exportObject(*serving_, "/org/example/Other", "<node><interface", [](BusObject::Invocation) {},
                                       &error));
  EXPECT_FALSE(BusObject::exportObject(*serving_, "/org/example/Echo", kXml, [](BusObject::Invocation) {}, &error))
      << "the path is taken";
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace foundation
