/*
 * Publishes small byte strings into a temporary folder and checks the returned paths and the file
 * names left behind. The tests cover naming by content, pruning per screen and the refusal of
 * empty input. Each has a folder of its own, so no copies carry over between them.
 */
#include "desktop/common/applied_files.h"

#include <gtest/gtest.h>

#include <set>

#include "testing/temporary_folder.h"

namespace desktop {
namespace {
namespace fs = std::filesystem;

// A set, because a directory is listed in no fixed order.
std::set<std::string> names(const fs::path& folder) {
  std::set<std::string> found;
  for (const auto& e : fs::directory_iterator(folder)) found.insert(e.path().filename().string());
  return found;
}

TEST(AppliedFiles, EachContentGetsItsOwnNameAndTheSameContentTheSameName) {
  test_support::TemporaryFolder dir;
  AppliedFiles applied(dir / "applied");
  auto a = applied.publish(Screen::Home, "first", ".jpg", nullptr);
  auto b = applied.publish(Screen::Home, "second", ".jpg", nullptr);
  auto c = applied.publish(Screen::Home, "first", ".jpg", nullptr);
  ASSERT_TRUE(a && b && c);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(*a, *c);
  EXPECT_EQ(a->filename().string().rfind("home-", 0), 0u);
  EXPECT_EQ(a->extension(), ".jpg");
  // Three calls but two contents, so two files.
  EXPECT_EQ(names(applied.folder()).size(), 2u);
}

TEST(AppliedFiles, KeepsTheLastFewOfEachScreenOrAsManyAsAskedForOneSwitch) {
  test_support::TemporaryFolder dir;
  AppliedFiles applied(dir / "applied");
  auto lock = applied.publish(Screen::Lock, "lock", ".jpg", nullptr);
  std::vector<fs::path> home;
  for (int i = 0; i < AppliedFiles::kKeptPerScreen + 3; ++i) {
    home.push_back(*applied.publish(Screen::Home, "home " + std::to_string(i), ".jpg", nullptr));
  }
  std::set<std::string> want{lock->filename().string()};
  // Seven home pictures with four kept leaves indexes 3 to 6. The lock copy is the oldest file yet
  // stays, since each screen is counted apart.
  for (std::size_t i = home.size() - AppliedFiles::kKeptPerScreen; i < home.size(); ++i) {
    want.insert(home[i].filename().string());
  }
  EXPECT_EQ(names(applied.folder()), want);
  // One switch on three monitors keeps its three copies and those of the switches before.
  const int keep = 3 * AppliedFiles::kKeptPerScreen;
  for (int i = 0; i < keep; ++i) applied.publish(Screen::Home, "monitor " + std::to_string(i), ".jpg", nullptr, keep);
  // Twelve new home copies push out the four older ones, and the lock copy makes 13.
  EXPECT_EQ(names(applied.folder()).size(), static_cast<std::size_t>(keep) + 1);
}

TEST(AppliedFiles, NothingToWriteIsAnErrorAndChangesNothing) {
  test_support::TemporaryFolder dir;
  AppliedFiles applied(dir / "applied");
  std::string why;
  EXPECT_FALSE(applied.publish(Screen::Home, "", ".jpg", &why));
  EXPECT_EQ(why, "the wallpaper copy is empty");
  // The empty check comes before the folder is made, so not even the folder appears.
  EXPECT_FALSE(fs::exists(applied.folder()));
}

}  // namespace
}  // namespace desktop
