/*
 * Runs the loop against real time and compares what fired, recorded in local variables, with what
 * should have. The parameterised tests put the same wall-clock timer rules to a system-clock loop
 * and a half-speed one; the others cover posting across threads, quit, timeouts, clock jumps and
 * monotonic delays. Callbacks capture the locals by reference and run only while the loop is
 * iterated, so a test drives it with run, runUntil or runUntilIdle before reading its results.
 */
#include "platform/foundation/glib_run_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/persistent_timer.h"
#include "platform/objc/runtime.h"

namespace foundation {
namespace {

using namespace std::chrono_literals;

// The loop on the system clock waits on the kernel's wall-clock timer; on a supplied clock it waits
// and re-checks. The supplied one here runs at half speed, so every wake-up comes early and the
// loop must notice that the timer is not due yet.
struct WallClockCase {
  const char* name;
  bool halfSpeed;
  friend void PrintTo(const WallClockCase& c, std::ostream* os) { *os << c.name; }
};

std::unique_ptr<GlibRunLoop> makeLoop(const WallClockCase& c) {
  if (!c.halfSpeed) return std::make_unique<GlibRunLoop>();
  const TimePoint start = Clock::now();
  // For a timer due in 10 ms the loop first sleeps 10 ms, finds only 5 ms gone on this clock,
  // sleeps 5 ms more, then 2.5 ms, and so on. The timer fires about 20 real milliseconds after it
  // was scheduled.
  return std::make_unique<GlibRunLoop>([start] { return start + (Clock::now() - start) / 2; });
}

class GlibRunLoopTest : public testing::TestWithParam<WallClockCase> {
 protected:
  std::unique_ptr<GlibRunLoop> loop = makeLoop(GetParam());
};

TEST_P(GlibRunLoopTest, TimersFireInDueOrderEqualOnesInSchedulingOrderAndTheirPostsInBetween) {
  std::vector<std::string> fired;
  const TimePoint t = loop->now();
  // Scheduled first but due last, so call order alone cannot produce the expected result.
  loop->scheduleAt(t + 30ms, [&] { fired.push_back("c"); });
  loop->scheduleAt(t + 10ms, [&] {
    fired.push_back("a1");
    // By now a2 is due as well. The post still runs before it, because the loop fires one timer
    // per dispatch and its queue source has the higher priority.
    loop->post([&] { fired.push_back("posted by a1"); });
  });
  loop->scheduleAt(t + 10ms, [&] { fired.push_back("a2"); });
  loop->scheduleAt(t + 20ms, [&] { fired.push_back("b"); });
  ASSERT_TRUE(loop->runUntil([&] { return fired.size() == 5; }, 5s));
  EXPECT_EQ(fired, (std::vector<std::string>{"a1", "posted by a1", "a2", "b", "c"}));
}

TEST_P(GlibRunLoopTest, NoTimerFiresBeforeItsWallClockMoment) {
  struct Firing {
    TimePoint due, at;
  };
  std::vector<Firing> firings;
  const TimePoint t = loop->now();
  for (int i = 1; i <= 6; ++i) {
    const TimePoint due = t + i * 7ms;
    loop->scheduleAt(due, [&, due] { firings.push_back({due, loop->now()}); });
  }
  ASSERT_TRUE(loop->runUntil([&] { return firings.size() == 6; }, 5s));
  for (const Firing& f : firings)
    EXPECT_GE(f.at, f.due) << "fired " << std::chrono::duration_cast<std::chrono::microseconds>(f.due - f.at).count()
                           << " us early";
}

TEST_P(GlibRunLoopTest, CancelledTimersNeverFireEvenWhenAlreadyDue) {
  std::vector<std::string> fired;
  const TimePoint t = loop->now();
  const auto later = loop->scheduleAt(t + 5ms, [&] { fired.push_back("cancelled before due"); });
  // Filled in only after the first timer is scheduled, so that callback captures it by reference
  // and reads the real id when it runs. The first timer has the lower id, which puts it ahead at
  // the equal due moment.
  RunLoop::TimerId second = 0;
  loop->scheduleAt(t + 10ms, [&] {
    fired.push_back("first");
    loop->cancel(second);  // due at the same moment, not yet run
  });
  second = loop->scheduleAt(t + 10ms, [&] { fired.push_back("cancelled while due"); });
  loop->scheduleAt(t + 20ms, [&] { fired.push_back("last"); });
  loop->cancel(later);
  loop->cancel(later);   // already cancelled
  loop->cancel(12345);   // never issued
  // Waiting for the latest timer gives a wrongly kept one time to fire and show up in the list.
  ASSERT_TRUE(loop->runUntil([&] { return !fired.empty() && fired.back() == "last"; }, 5s));
  loop->runUntilIdle();
  EXPECT_EQ(fired, (std::vector<std::string>{"first", "last"}));
}

TEST_P(GlibRunLoopTest, ATimerDueInThePastFiresAtOnce) {
  std::vector<std::string> fired;
  loop->scheduleAt(loop->now() + 1h, [&] { fired.push_back("in an hour"); });
  loop->scheduleAt(loop->now() - 1s, [&] { fired.push_back("a second ago"); });
  loop->scheduleAt(loop->now() - 1h, [&] { fired.push_back("an hour ago"); });
  // No waiting is needed: a timer already due makes its source ready at once. The two past ones
  // run by due moment, not by scheduling order, and the one an hour ahead stays pending.
  loop->runUntilIdle();
  EXPECT_EQ(fired, (std::vector<std::string>{"an hour ago", "a second ago"}));
}

INSTANTIATE_TEST_SUITE_P(WallClocks, GlibRunLoopTest,
                         testing::Values(WallClockCase{"SystemClock", false}, WallClockCase{"HalfSpeedClock", true}),
                         [](const testing::TestParamInfo<WallClockCase>& info) { return info.param.name; });

TEST(GlibRunLoop, PostsFromOtherThreadsRunOnTheLoopThreadInEachPostersOrder) {
  GlibRunLoop loop;
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::vector<int>> seen(kThreads);
  // Neither this counter nor seen needs a lock: the posted tasks and the runUntil condition both
  // run on the loop's thread.
  int total = 0;
  bool allOnLoopThread = true;
  const auto loopThread = std::this_thread::get_id();
  std::vector<std::thread> posters;
  for (int p = 0; p < kThreads; ++p)
    posters.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i)
        loop.post([&, p, i] {
          allOnLoopThread = allOnLoopThread && std::this_thread::get_id() == loopThread;
          seen[p].push_back(i);
          ++total;
        });
    });
  const bool done = loop.runUntil([&] { return total == kThreads * kEach; }, 10s);
  // Joined before the assertion, which returns from the test on failure: destroying a thread that
  // is still joinable would terminate the process.
  for (auto& t : posters) t.join();
  ASSERT_TRUE(done);
  EXPECT_TRUE(allOnLoopThread);
  for (int p = 0; p < kThreads; ++p) {
    ASSERT_EQ(seen[p].size(), static_cast<std::size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[p][i], i) << "poster " << p;
  }
}

TEST(GlibRunLoop, RunEndsAtQuitFromATaskFromAnotherThreadOrBeforeItStarted) {
  GlibRunLoop loop;
  int ran = 0;
  loop.post([&] { ++ran; });
  // Both tasks are in one batch, and the quit flag is looked at only between iterations. Each run
  // clears the flag as it ends, so the next run below really waits.
  loop.post([&] { loop.quit(); });
  loop.run();
  EXPECT_EQ(ran, 1);

  std::thread quitter([&] {
    std::this_thread::sleep_for(20ms);
    loop.quit();
  });
  loop.run();  // sleeps until the other thread's quit
  quitter.join();

  loop.quit();
  loop.run();  // returns at once
}

TEST(GlibRunLoop, RunUntilGivesUpAtItsTimeout) {
  GlibRunLoop loop;
  const auto start = std::chrono::steady_clock::now();
  // Nothing is posted or scheduled here, so only runUntil's own timeout source can end the
  // blocking iteration.
  EXPECT_FALSE(loop.runUntil([] { return false; }, 30ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(GlibRunLoop, ReevaluatingAfterTheClockJumpedFiresWhatIsNowDue) {
  // Declared before the loop, whose clock reads it by reference, so it outlives the loop.
  Duration offset{};
  GlibRunLoop loop([&] { return Clock::now() + offset; });
  std::vector<std::string> fired;
  loop.scheduleAt(loop.now() + 1h, [&] { fired.push_back("in an hour"); });
  loop.scheduleAt(loop.now() + 3h, [&] { fired.push_back("in three hours"); });
  loop.runUntilIdle();
  offset += 2h;  // a suspended machine wakes up, or the user sets the clock ahead
  // Changing the offset wakes nothing by itself: the loop had armed a wait of 5 s, the smaller of
  // one hour and its re-check interval. After the jump the first timer is an hour overdue and the
  // second still has an hour to go.
  loop.reevaluateTimers();
  // Well before the loop's own re-check would have found it.
  ASSERT_TRUE(loop.runUntil([&] { return !fired.empty(); }, 1s));
  loop.runUntilIdle();
  EXPECT_EQ(fired, (std::vector<std::string>{"in an hour"}));
}

// A pause or a deadline is an interval: the clock set back an hour while it runs neither holds it
// for that hour nor, set ahead, ends it early; a cancelled one never runs.
TEST(GlibRunLoop, DelaysRunOnTheMonotonicClockWhateverTheWallClockDoes) {
  Duration offset{};
  GlibRunLoop loop([&] { return Clock::now() + offset; });
  std::vector<std::string> fired;
  const auto begin = std::chrono::steady_clock::now();
  loop.scheduleAfter(60ms, [&] { fired.push_back("after 60 ms"); });
  const auto cancelled = loop.scheduleAfter(10ms, [&] { fired.push_back("cancelled"); });
  loop.scheduleAfter(30ms, [&] { fired.push_back("after 30 ms"); });
  loop.cancel(cancelled);
  // With wall-clock waiting, both delays would now be an hour away and the 5 s limit below would
  // fail.
  offset -= 1h;
  loop.reevaluateTimers();
  ASSERT_TRUE(loop.runUntil([&] { return !fired.empty(); }, 5s));
  // Now an hour ahead of the starting clock: a wall-clock wait would end at once, which the 60 ms
  // lower bound below would catch if it came early.
  offset += 2h;
  loop.reevaluateTimers();
  ASSERT_TRUE(loop.runUntil([&] { return fired.size() >= 2; }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 60ms);
  EXPECT_EQ(fired, (std::vector<std::string>{"after 30 ms", "after 60 ms"}));
}

TEST(GlibRunLoop, APersistentTimerOnTheRealClockSendsItsActionOnceAtItsFireDateAndNeverAfterInvalidate) {
  GlibRunLoop loop;
  objc::Runtime runtime;
  // Built on the loop and the runtime, so it is declared after both and destroyed before them.
  PersistentTimers timers(loop, runtime);
  std::vector<TimePoint> sent;
  objc::Class& cls = runtime.registerClass("Target");
  runtime.defineMethod(cls, "updateWallpaper", objc::Imp([&](objc::Object&, const objc::Args&) {
                         sent.push_back(loop.now());
                         return std::any{};
                       }));
  auto target = runtime.createInstance(cls);
  const TimePoint fireDate = loop.now() + 15ms;
  auto kept = timers.create(fireDate, "com.dervaki.lumirolltempovue", target.get(), "updateWallpaper");
  // Same date, target and action as the kept timer, so only the invalidate call tells them apart.
  auto dropped = timers.create(fireDate, "com.dervaki.lumirolltempovue", target.get(), "updateWallpaper");
  kept->scheduleInRunLoop();
  dropped->scheduleInRunLoop();
  dropped->invalidate();
  ASSERT_TRUE(loop.runUntil([&] { return !sent.empty(); }, 5s));
  // The condition never holds, so this just iterates for another 30 ms, in which a second firing
  // or the invalidated timer would be recorded.
  loop.runUntil([] { return false; }, 30ms);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_GE(sent[0], fireDate);
}

}  // namespace
}  // namespace foundation
