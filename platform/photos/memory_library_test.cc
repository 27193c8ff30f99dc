/*
 * Walks an in-memory photo library and compares what its callbacks wrote down with the expected
 * lines. Starting a walk calls nothing yet; the callbacks run when the virtual loop is drained, so
 * a test can change groups or access in between and see which state the walk used. The last test
 * goes down to the assets and checks fitted sizes and recorded origins.
 */
#include "platform/photos/memory_library.h"

#include <gtest/gtest.h>

#include "platform/imaging/image_origins.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/virtual_run_loop.h"
#include "platform/photos/test_walk.h"

namespace photos {
namespace {

using testing_walk::assetsOf;
using testing_walk::walk;
using Lines = std::vector<std::string>;

// The buffer holds width * height * 3 values, so a 4 by 4 image gets 48. The cast makes the whole
// product a size_t instead of an int.
std::shared_ptr<imaging::Image> solid(int width, int height) {
  auto image = std::make_shared<imaging::Image>();
  image->width = width;
  image->height = height;
  image->bands = 3;
  image->pixels.assign(static_cast<std::size_t>(width) * height * 3, 128);
  return image;
}

class MemoryLibraryTest : public testing::Test {
 protected:
  foundation::VirtualRunLoop loop_{foundation::TimePoint{}};
  MemoryLibrary library_{loop_};
};

TEST_F(MemoryLibraryTest, GroupsInTheOrderAddedThenTheClosingCall) {
  library_.addGroup("Travel", {{"a.jpg", solid(4, 4)}, {"b.jpg", solid(4, 4)}});
  library_.addGroup(std::nullopt, {});
  library_.addGroup("Pets", {});
  EXPECT_EQ(walk(library_, loop_), (Lines{"Travel[2]", "(no name)[0]", "Pets[0]", "end"}));
  // Group calls count from 0, so the stop comes on the unnamed group: Pets is not listed, and a
  // stopped walk gets no closing call.
  EXPECT_EQ(walk(library_, loop_, /*stopAt=*/1), (Lines{"Travel[2]", "(no name)[0]"}));
}

TEST_F(MemoryLibraryTest, EmptyLibraryGivesOnlyTheClosingCall) { EXPECT_EQ(walk(library_, loop_), (Lines{"end"})); }

TEST_F(MemoryLibraryTest, GroupsAddedAfterTheStartAreSeenByTheWalk) {
  auto library = library_.makeLibrary();
  Lines seen;
  library->enumerateGroups(kAllGroupTypes, [&](const Group* g, bool&) { seen.push_back(g ? *g->name() : "end"); },
                           [&](const Error& e) { seen.push_back(e.description); });
  // Added between the start and the drain. A walk that copied the groups when started would report
  // only "end".
  library_.addGroup("Late", {});
  loop_.drain();
  EXPECT_EQ(seen, (Lines{"Late", "end"}));
}

TEST_F(MemoryLibraryTest, DeniedAccessCallsOnlyTheFailureBlockAndIsDecidedWhenTheWalkRuns) {
  library_.addGroup("Travel", {});
  library_.denyAccess(true);
  EXPECT_EQ(walk(library_, loop_), (Lines{std::string("error: ") + kAccessDeniedDescription}));

  auto library = library_.makeLibrary();
  Lines seen;
  library->enumerateGroups(kAllGroupTypes, [&](const Group* g, bool&) { seen.push_back(g ? *g->name() : "end"); },
                           [&](const Error& e) { seen.push_back(e.description); });
  // The walk was started while access was denied, yet it must list Travel, because the flag is
  // read when the loop runs.
  library_.denyAccess(false);
  loop_.drain();
  EXPECT_EQ(seen, (Lines{"Travel", "end"}));
}

TEST_F(MemoryLibraryTest, WalkWithoutTheAlbumTypeListsNoGroup) {
  library_.addGroup("Travel", {});
  Lines seen;
  // The library object is a temporary that is gone before the drain. The mask keeps Travel out,
  // but the closing call still comes.
  library_.makeLibrary()->enumerateGroups(1u, [&](const Group* g, bool&) { seen.push_back(g ? *g->name() : "end"); }, {});
  loop_.drain();
  EXPECT_EQ(seen, (Lines{"end"}));
}

TEST_F(MemoryLibraryTest, AssetsInOrderWithStopAndFittedImagesWithTheirOrigin) {
  library_.addGroup("Travel", {{"wide.png", solid(40, 20)}, {"broken.jpg", nullptr}, {"c.jpg", solid(2, 2)}});
  // A failed ASSERT_NE leaves only the callback, not the test. This flag, set at the callback's
  // end, also shows a walk that never delivered the group.
  bool checked = false;
  library_.makeLibrary()->enumerateGroups(
      kAllGroupTypes,
      [&](const Group* group, bool&) {
        if (!group) return;
        EXPECT_EQ(assetsOf(*group), (Lines{"0:wide.png", "1:broken.jpg", "2:c.jpg", "-1"}));
        EXPECT_EQ(assetsOf(*group, /*stopAt=*/1), (Lines{"0:wide.png", "1:broken.jpg"}));

        std::vector<const Asset*> assets;
        group->enumerateAssets([&](const Asset* a, std::int64_t, bool&) { if (a) assets.push_back(a); });
        // Assets are used inside the walk, as the switcher does.
        imaging::ImageRef fitted = assets[0]->fullScreenImage({10, 10});
        ASSERT_NE(fitted, nullptr);
        // The tighter side decides: 10 / 40 = 0.25 against 10 / 20 = 0.5, so 40 by 20 becomes 10
        // by 5.
        EXPECT_EQ(fitted->size(), (imaging::Size{10, 5}));
        EXPECT_EQ(imaging::originOf(*fitted), (imaging::ImageOrigin{"Travel", 0, "wide.png"}));

        std::string why;
        // A photo without an image is still listed as an asset; only asking for its picture fails,
        // with a reason that names the file.
        EXPECT_EQ(assets[1]->fullScreenImage({10, 10}, &why), nullptr);
        EXPECT_NE(why.find("broken.jpg"), std::string::npos) << why;

        imaging::ImageRef small = assets[2]->fullScreenImage({10, 10});
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(small->size(), (imaging::Size{2, 2}));  // never enlarged
        EXPECT_EQ(imaging::originOf(*small).index, 2);
        checked = true;
      },
      {});
  loop_.drain();
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace photos
