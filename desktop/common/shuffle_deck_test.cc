#include "desktop/common/shuffle_deck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "testing/temporary_folder.h"

namespace desktop {
namespace {

std::vector<std::string> album(int n, int from = 1) {
  std::vector<std::string> photos;
  for (int i = from; i < from + n; ++i) photos.push_back("P" + std::to_string(i));
  return photos;
}

struct Draws {
  std::mt19937 random{7};
  Draw draw() {
    return [this](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  }
};

// Deals `n` photos for one screen, each after the one before: the names in turn.
std::vector<std::string> dealRun(ShuffleDecks& decks, const std::vector<std::string>& photos, std::string shown, int n,
                                 Draws& draws, const std::set<std::string>& elsewhere = {}) {
  std::vector<std::string> run;
  for (int i = 0; i < n; ++i) {
    auto next = decks.deal("A", photos, shown, elsewhere, draws.draw());
    if (!next) break;
    shown = photos[*next];
    run.push_back(shown);
  }
  return run;
}

TEST(ShuffleDeck, EveryPhotoOnceBeforeAnyAgainAndNeverTwiceInARow) {
  for (int size : {1, 2, 3, 7}) {
    for (int seed = 0; seed < 20; ++seed) {
      ShuffleDecks decks;
      Draws draws;
      draws.random.seed(seed);
      const auto photos = album(size);
      // The first photo was shown without a deal (the first switch): the deck counts it.
      const auto run = dealRun(decks, photos, photos[0], 3 * size, draws);
      ASSERT_EQ(run.size(), std::size_t(3 * size));
      std::vector<std::string> shown{photos[0]};
      shown.insert(shown.end(), run.begin(), run.end());
      for (int deck = 0; deck < 3; ++deck) {
        const std::set<std::string> once(shown.begin() + deck * size, shown.begin() + (deck + 1) * size);
        EXPECT_EQ(once.size(), std::size_t(size)) << "deck " << deck << " of " << size << ", seed " << seed;
      }
      for (std::size_t i = 1; i < shown.size() && size > 1; ++i) {
        EXPECT_NE(shown[i], shown[i - 1]) << "at " << i << " of " << size << ", seed " << seed;
      }
    }
  }
}

TEST(ShuffleDeck, PhotosShownElsewhereAreNotDealtWhileAnotherIsLeft) {
  ShuffleDecks decks;
  Draws draws;
  const auto photos = album(4);
  // Mid-deck: the other screens' photos are dealt already.
  decks.take("A", photos, "P2");
  for (int i = 0; i < 20; ++i) {
    ShuffleDecks copy = decks;
    auto next = copy.deal("A", photos, "P1", {"P2", "P3"}, draws.draw());
    ASSERT_TRUE(next);
    EXPECT_EQ(photos[*next], "P4");
  }
  // The deck's end: the new deck does not start with what is on screen, while it has another.
  decks.take("A", photos, "P3");
  decks.take("A", photos, "P4");
  for (int i = 0; i < 20; ++i) {
    ShuffleDecks copy = decks;
    auto next = copy.deal("A", photos, "P1", {"P2", "P3"}, draws.draw());
    ASSERT_TRUE(next);
    EXPECT_EQ(photos[*next], "P4");
  }
  // Nothing else left: not the one just shown.
  for (int i = 0; i < 20; ++i) {
    ShuffleDecks copy = decks;
    auto next = copy.deal("A", photos, "P1", {"P2", "P3", "P4"}, draws.draw());
    ASSERT_TRUE(next);
    EXPECT_NE(photos[*next], "P1");
  }
}

TEST(ShuffleDeck, TheDeckFollowsTheAlbum) {
  const struct {
    const char* what;
    std::vector<std::string> now;
    std::set<std::string> expected;  // what the rest of the deck can deal
  } cases[] = {
      {"unchanged", {"P1", "P2", "P3", "P4"}, {"P3", "P4"}},
      {"photos added join the rest", {"P1", "P2", "P3", "P4", "N1", "N2"}, {"P3", "P4", "N1", "N2"}},
      {"a removed photo drops out", {"P1", "P2", "P4"}, {"P4"}},
      {"a dealt photo removed: the rest as it was", {"P1", "P3", "P4"}, {"P3", "P4"}},
  };
  for (const auto& c : cases) {
    ShuffleDecks decks;
    decks.take("A", album(4), "P1");
    decks.take("A", album(4), "P2");
    Draws draws;
    std::set<std::string> dealt;
    std::string shown = "P1";
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      auto next = decks.deal("A", c.now, shown, {}, draws.draw());
      ASSERT_TRUE(next) << c.what;
      shown = c.now[*next];
      dealt.insert(shown);
    }
    EXPECT_EQ(dealt, c.expected) << c.what;
  }
  // A photo gone from the album and back later is a card left again.
  ShuffleDecks decks;
  decks.take("A", album(3), "P1");
  decks.take("A", album(3), "P2");
  (void)decks.offered("A", {"P1", "P3"}, 0, Draws().draw());
  Draws draws;
  std::set<std::string> dealt;
  for (int i = 0; i < 2; ++i) dealt.insert(album(3)[*decks.deal("A", album(3), "P1", {}, draws.draw())]);
  EXPECT_EQ(dealt, (std::set<std::string>{"P2", "P3"}));
}

TEST(ShuffleDeck, OtherMonitorsAreOfferedTheCardsLeftFirst) {
  ShuffleDecks decks;
  const auto photos = album(6);
  decks.take("A", photos, "P1");
  decks.take("A", photos, "P2");
  decks.take("A", photos, "P3");
  Draws draws;
  const auto offered = decks.offered("A", photos, 0, draws.draw());
  ASSERT_EQ(offered.size(), 5u);
  EXPECT_EQ(std::set<std::size_t>(offered.begin(), offered.begin() + 3), (std::set<std::size_t>{3, 4, 5}));
  EXPECT_EQ(std::set<std::size_t>(offered.begin() + 3, offered.end()), (std::set<std::size_t>{1, 2}));
}

TEST(ShuffleDeck, KeptInAFileAndOnlyTheAlbumsInUse) {
  test_support::TemporaryFolder dir;
  const auto file = dir / "desktop" / "shuffle-decks.json";
  std::string problem;
  EXPECT_EQ(readShuffleDecks(file, &problem), ShuffleDecks{});
  EXPECT_EQ(problem, "");
  ShuffleDecks decks;
  decks.take("A", album(3), "P2");
  decks.take("B", album(3), "P1");
  ASSERT_FALSE(keepShuffleDecks(file, decks));
  EXPECT_EQ(readShuffleDecks(file, &problem), decks);
  // Another album chosen: its deck starts anew, the old one goes.
  decks.keepOnly({"B"});
  ShuffleDecks onlyB;
  onlyB.take("B", album(3), "P1");
  EXPECT_EQ(decks, onlyB);
  // A broken file is said and gives fresh decks; entries of other shapes are left out.
  std::ofstream(file) << "not json";
  EXPECT_EQ(readShuffleDecks(file, &problem), ShuffleDecks{});
  EXPECT_NE(problem.find("is not a JSON object"), std::string::npos) << problem;
  EXPECT_EQ(ShuffleDecks::fromJson(R"({"albums":{"B":{"dealt":["P1",3]},"C":[1],"D":{"dealt":"P1"}}})"), onlyB);
}

}  // namespace
}  // namespace desktop
