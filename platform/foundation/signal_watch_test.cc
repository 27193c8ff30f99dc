#include "platform/foundation/signal_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace foundation {
namespace {

using namespace std::chrono_literals;

TEST(SignalWatch, DeliversTheSignalOnTheLoopAndNotAfterItIsGone) {
  GlibRunLoop loop;
  int heard = 0;
  {
    SignalWatch watch(loop, SIGUSR1, [&heard] { ++heard; });
    ASSERT_EQ(raise(SIGUSR1), 0);  // would end the process if the watch did not hold it
    EXPECT_EQ(heard, 0);           // not inside the raise: on the loop
    EXPECT_TRUE(loop.runUntil([&] { return heard == 1; }, 5s));
  }
  {
    SignalWatch watch(loop, SIGUSR1, [&heard] { ++heard; });
    ASSERT_EQ(raise(SIGUSR1), 0);
  }  // gone before the loop ran
  loop.runUntil([] { return false; }, 100ms);
  EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace foundation
