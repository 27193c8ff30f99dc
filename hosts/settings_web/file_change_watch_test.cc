/*
 * Writes real files into a temporary folder and runs the loop to count the watch's callbacks, both
 * when one is due and when none may come.
 */
#include "hosts/settings_web/file_change_watch.h"

#include <gtest/gtest.h>

#include "platform/foundation/glib_run_loop.h"
#include "platform/foundation/plist.h"
#include "testing/temporary_folder.h"

namespace hosts::web {
namespace {

// A writer's replacement of the file (a temporary, then a rename), by any process, is one change.
TEST(FileChangeWatch, HearsEachReplacementOfTheFileOnceAndNothingElse) {
  test_support::TemporaryFolder folder;
  foundation::GlibRunLoop loop;
  const auto file = folder.path() / "com.dervaki.lumiroll.plist";
  int heard = 0;
  FileChangeWatch watch(loop, file, [&] { ++heard; });
  ASSERT_TRUE(watch.watching());
  ASSERT_TRUE(foundation::plist::mergeAndWrite(file, "shuffleLumiroll", foundation::plist::Value(true)));
  // Stops as soon as the first call arrives; the five seconds are just the limit for a slow
  // machine.
  loop.runUntil([&] { return heard > 0; }, std::chrono::seconds(5));
  EXPECT_EQ(heard, 1);
  // The condition is never met, so the loop runs the full 150 ms, well past the 40 ms burst, and a
  // second call for the same write would show.
  loop.runUntil([] { return false; }, std::chrono::milliseconds(150));
  EXPECT_EQ(heard, 1) << "one write is one change";
  ASSERT_TRUE(foundation::plist::mergeAndWrite(folder.path() / "other.plist", "x", foundation::plist::Value(true)));
  loop.runUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(heard, 1) << "another file of the folder is not this one";
  // The value changes from true to false, and the count must go on to 2: the watch still hears
  // after its first burst.
  ASSERT_TRUE(foundation::plist::mergeAndWrite(file, "shuffleLumiroll", foundation::plist::Value(false)));
  loop.runUntil([&] { return heard > 1; }, std::chrono::seconds(5));
  EXPECT_EQ(heard, 2);
}

}  // namespace
}  // namespace hosts::web
