/*
 * Runs walks through a gate placed over an in-memory library and compares what the callbacks
 * report. The virtual run loop holds a started walk until it is drained, so a test can turn the
 * switch between start and run.
 */
#include "platform/photos/access_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/virtual_run_loop.h"
#include "platform/photos/memory_library.h"
#include "platform/photos/test_walk.h"

namespace photos {
namespace {

using testing_walk::walk;
using Lines = std::vector<std::string>;

class AccessGateTest : public testing::Test {
 protected:
  void SetUp() override { inner_.addGroup("Travel", {}); }
  // Declared in order of dependence: the library refers to the loop and the gate to the library,
  // so each is destroyed before what it uses.
  foundation::VirtualRunLoop loop_{foundation::TimePoint{}};
  MemoryLibrary inner_{loop_};
  AccessGate gate_{inner_};
  const std::string denied_ = std::string("error: ") + kAccessDeniedDescription;
};

TEST_F(AccessGateTest, PassesThroughWhileAllowedAndRefusesWhileDenied) {
  EXPECT_EQ(walk(gate_, loop_), (Lines{"Travel[0]", "end"}));
  gate_.setRefused(true);
  EXPECT_TRUE(gate_.refused());
  EXPECT_EQ(walk(gate_, loop_), (Lines{denied_}));
  gate_.setRefused(false);
  EXPECT_EQ(walk(gate_, loop_), (Lines{"Travel[0]", "end"}));
}

TEST_F(AccessGateTest, TheSwitchIsReadWhenTheWalkRunsNotWhenItStarts) {
  Lines seen;
  auto record = [&](const Group* g, bool&) { seen.push_back(g ? *g->name() : "end"); };
  auto fail = [&](const Error& e) { seen.push_back("error: " + e.description); };

  // The library is a temporary, gone before the loop is drained; the pending walk must not need
  // it.
  gate_.makeLibrary()->enumerateGroups(kAllGroupTypes, record, fail);
  gate_.setRefused(true);
  loop_.drain();
  EXPECT_EQ(seen, (Lines{denied_}));

  seen.clear();
  gate_.makeLibrary()->enumerateGroups(kAllGroupTypes, record, fail);
  gate_.setRefused(false);
  loop_.drain();
  EXPECT_EQ(seen, (Lines{"Travel", "end"}));
}

TEST_F(AccessGateTest, RefusalOfAnEmptyLibraryAndAnInnerFailureGiveOneFailureCall) {
  MemoryLibrary empty{loop_};
  AccessGate gate{empty};
  gate.setRefused(true);
  // An empty library has no group to withhold, yet the refusal must still be reported, and once
  // only.
  EXPECT_EQ(walk(gate, loop_), (Lines{denied_}));

  // This gate is left open, so the failure comes from the inner library and passes through
  // unchanged.
  inner_.denyAccess(true);
  EXPECT_EQ(walk(gate_, loop_), (Lines{denied_}));
}

}  // namespace
}  // namespace photos
