/*
 * Checks the virtual run loop and the two notification centers built on it. Nothing runs until a
 * test calls advance() or drain(), so each one can look at the state before and after delivery.
 * Callbacks capture locals by reference, which works because the loop runs them inside the test
 * body.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/notifications.h"
#include "platform/foundation/virtual_run_loop.h"

namespace foundation {
namespace {

using namespace std::chrono_literals;

TEST(VirtualRunLoop, TimersFireInTimeOrderAndCancelledOnesNever) {
  VirtualRunLoop loop(TimePoint{});
  std::vector<std::string> fired;
  loop.scheduleAt(TimePoint{} + 20s, [&] { fired.push_back("20"); });
  auto id = loop.scheduleAt(TimePoint{} + 10s, [&] { fired.push_back("10"); });
  loop.scheduleAt(TimePoint{} + 5s, [&] {
    fired.push_back("5");
    // The queue is drained before the clock leaves 5s, so the posted task reads 5 and not 15.
    loop.post([&] { fired.push_back("posted@" + std::to_string((loop.now() - TimePoint{}) / 1s)); });
  });
  loop.cancel(id);
  loop.advance(15s);
  EXPECT_EQ(fired, (std::vector<std::string>{"5", "posted@5"}));
  EXPECT_EQ(loop.now(), TimePoint{} + 15s);
  // 15s + 5s lands exactly on the last timer's due time: the end of an advance is inclusive.
  loop.advance(5s);
  EXPECT_EQ(fired.back(), "20");
}

TEST(DarwinNotifyCenter, DeliversAfterThePosterReturnsAndCoalesces) {
  VirtualRunLoop loop(TimePoint{});
  DarwinNotifyCenter center(loop);
  int calls = 0;
  center.addObserver("a", [&] { ++calls; });
  std::vector<std::string> seen;
  center.addPostListener([&](const std::string& n) { seen.push_back(n); });
  center.post("a");
  center.post("a");
  center.post("b");
  EXPECT_EQ(calls, 0);
  loop.drain();
  EXPECT_EQ(calls, 1);
  center.post("a");
  loop.drain();
  EXPECT_EQ(calls, 2);
  // The listener hears each post, repeats and the unobserved "b" included, while the observer got
  // one call per drain.
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "a", "b", "a"}));
}

TEST(NotificationCenter, EveryPostReachesEveryObserverOnTheMainQueue) {
  VirtualRunLoop loop(TimePoint{});
  NotificationCenter center(loop);
  std::vector<std::string> got;
  center.addObserver("x", [&](const std::string& n) { got.push_back("1" + n); });
  center.addObserver("x", [&](const std::string& n) { got.push_back("2" + n); });
  center.post("x");
  center.post("x");
  EXPECT_TRUE(got.empty());
  loop.drain();
  EXPECT_EQ(got, (std::vector<std::string>{"1x", "2x", "1x", "2x"}));
}

}  // namespace
}  // namespace foundation
