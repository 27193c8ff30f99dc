/*
 * Deals photos from per-album decks, each stored as the set of names already dealt; the cards left
 * are worked out from the album's current list on every call. Dealing, offering and taking all
 * start by pruning the deck to that list. Offering does not mark anything as dealt, so a caller
 * records what was really shown by taking it. The decks travel to and from disk as one JSON
 * document.
 */
#include "desktop/common/shuffle_deck.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "desktop/common/json_file.h"
#include "platform/foundation/replace_file.h"

namespace desktop {
namespace {

// Fisher-Yates with the given draw.
void shuffle(std::vector<std::size_t>& order, const Draw& draw) {
  // `draw(i)` must return less than i, as it indexes the part not yet settled.
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[draw(i)]);
}

}  // namespace

// Makes an empty deck for an album not seen before. Pruning forgets a removed photo for good, so
// if it returns it is a card left again.
std::set<std::string>& ShuffleDecks::deckOf(const std::string& album, const std::vector<std::string>& photos) {
  std::set<std::string>& dealt = dealt_[album];
  // Photos removed from the album drop out of its deck.
  const std::set<std::string> now(photos.begin(), photos.end());
  std::erase_if(dealt, [&](const std::string& name) { return !now.contains(name); });
  return dealt;
}

std::optional<std::size_t> ShuffleDecks::deal(const std::string& album, const std::vector<std::string>& photos,
                                              const std::string& justShown, const std::set<std::string>& elsewhere,
                                              const Draw& draw) {
  if (photos.empty()) return std::nullopt;
  std::set<std::string>& dealt = deckOf(album, photos);
  std::vector<std::size_t> left;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    // The photo just shown is dealt, whoever chose it.
    if (photos[i] == justShown) dealt.insert(justShown);
    if (!dealt.contains(photos[i])) left.push_back(i);
  }
  if (left.empty()) {
    // The deck's end: every photo back, the one just shown and those shown elsewhere last.
    dealt.clear();
    for (std::size_t i = 0; i < photos.size(); ++i) left.push_back(i);
  }
  const auto without = [&](auto excluded) {
    std::vector<std::size_t> kept;
    for (std::size_t i : left) {
      if (!excluded(photos[i])) kept.push_back(i);
    }
    return kept;
  };
  // The exclusions are loosened in steps: first those shown elsewhere are allowed, then the just
  // shown photo itself. The last step is reached only when the album holds nothing but that photo,
  // so `from` is never empty at the draw.
  std::vector<std::size_t> from = without([&](const std::string& p) { return p == justShown || elsewhere.contains(p); });
  if (from.empty()) from = without([&](const std::string& p) { return p == justShown; });
  if (from.empty()) from = left;
  const std::size_t chosen = from[draw(from.size())];
  dealt.insert(photos[chosen]);
  return chosen;
}

std::vector<std::size_t> ShuffleDecks::offered(const std::string& album, const std::vector<std::string>& photos,
                                               std::size_t shown, const Draw& draw) {
  const std::set<std::string>& dealt = deckOf(album, photos);
  std::vector<std::size_t> left, again;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    // With photos 0 to 5, 0 shown and 0, 1, 2 dealt, `left` gets 3, 4, 5 and `again` gets 1, 2.
    // They are shuffled apart so that no dealt photo comes ahead of a card left.
    if (i != shown) (dealt.contains(photos[i]) ? again : left).push_back(i);
  }
  shuffle(left, draw);
  shuffle(again, draw);
  left.insert(left.end(), again.begin(), again.end());
  return left;
}

void ShuffleDecks::take(const std::string& album, const std::vector<std::string>& photos, const std::string& photo) {
  std::set<std::string>& dealt = deckOf(album, photos);
  // A name outside the album is ignored.
  if (std::ranges::find(photos, photo) != photos.end()) dealt.insert(photo);
}

void ShuffleDecks::keepOnly(const std::set<std::string>& albums) {
  std::erase_if(dealt_, [&](const auto& deck) { return !albums.contains(deck.first); });
}

std::string ShuffleDecks::toJson() const {
  // Starting from an object makes an empty set of decks write {} rather than null.
  nlohmann::json albums = nlohmann::json::object();
  for (const auto& [album, dealt] : dealt_) albums[album] = {{"dealt", nlohmann::json(dealt)}};
  return nlohmann::json{{"albums", albums}}.dump(2) + "\n";
}

ShuffleDecks ShuffleDecks::fromJson(std::string_view text, std::string* problem) {
  // With exceptions off, bad text parses to a discarded value, which is not an object and is
  // reported as such.
  return fromDocument(nlohmann::json::parse(text, nullptr, false), problem);
}

ShuffleDecks ShuffleDecks::fromDocument(const nlohmann::json& json, std::string* problem) {
  ShuffleDecks decks;
  if (!json.is_object()) {
    if (problem) *problem = "is not a JSON object";
    return decks;
  }
  const auto albums = json.find("albums");
  // An object without usable albums gives no decks and reports no problem.
  if (albums == json.end() || !albums->is_object()) return decks;
  for (const auto& [album, deck] : albums->items()) {
    if (!deck.is_object() || !deck.contains("dealt") || !deck["dealt"].is_array()) continue;
    std::set<std::string>& dealt = decks.dealt_[album];
    for (const auto& name : deck["dealt"]) {
      if (name.is_string()) dealt.insert(name.get<std::string>());
    }
  }
  return decks;
}

ShuffleDecks readShuffleDecks(const std::filesystem::path& file, std::string* problem) {
  const std::optional<nlohmann::json> json = readJsonFile(file);
  if (!json) return {};  // none kept yet
  std::string why;
  ShuffleDecks decks = ShuffleDecks::fromDocument(*json, &why);
  if (!why.empty() && problem) *problem = file.string() + " " + why;
  return decks;
}

std::optional<std::string> keepShuffleDecks(const std::filesystem::path& file, const ShuffleDecks& decks) {
  auto failure = foundation::replaceFile(file, decks.toJson());
  // A failure that says the new content landed is not reported, and the decks count as kept.
  if (failure && !failure->landed()) return "cannot keep the shuffle decks: " + failure->message();
  return std::nullopt;
}

}  // namespace desktop
