// The desktop host's shuffle: every photo of an album is shown once before any comes again, across
// the screens and monitors that show it. An album's deck is the photos dealt since it began (by file
// name); the cards left are the album's other photos, so photos added to the album join them and
// removed ones drop out. The decks are kept in the device folder across restarts; only the decks of
// the albums in use are kept, so another album starts a deck of its own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/common/photo_choice.h"

namespace desktop {

class ShuffleDecks {
 public:
  // The photo a screen that has just shown `justShown` takes next from `album` (its photos' file names
  // in album order): `justShown` counts as dealt, then one of the cards left is drawn with `draw` and
  // dealt, neither `justShown` nor one of `elsewhere` (what the other screens and monitors show) while
  // the cards left hold another. No card left: a new deck begins, of the whole album. Its place in
  // `photos`; none for an empty album.
  std::optional<std::size_t> deal(const std::string& album, const std::vector<std::string>& photos,
                                  const std::string& justShown, const std::set<std::string>& elsewhere,
                                  const Draw& draw);
  // The photos offered to the other monitors while photos[shown] is the primary's: the cards left in
  // an order drawn with `draw`, then the album's other photos (dealt already) in a drawn order.
  std::vector<std::size_t> offered(const std::string& album, const std::vector<std::string>& photos,
                                   std::size_t shown, const Draw& draw);
  // The photo was shown (on another monitor, or where no deal chose it): no longer a card left.
  void take(const std::string& album, const std::vector<std::string>& photos, const std::string& photo);
  // Drops the decks of the albums not named.
  void keepOnly(const std::set<std::string>& albums);

  // {"albums": {"NAME": {"dealt": [file names]}}}.
  std::string toJson() const;
  // From toJson's text; entries of other shapes are left out, and text that is not a JSON object
  // gives no decks (said in `problem`).
  static ShuffleDecks fromJson(std::string_view text, std::string* problem = nullptr);
  // The same from the document already parsed (a discarded value is text that was no JSON).
  static ShuffleDecks fromDocument(const nlohmann::json& json, std::string* problem = nullptr);

  bool operator==(const ShuffleDecks&) const = default;

 private:
  // The album's deck, brought to its photos as they are now.
  std::set<std::string>& deckOf(const std::string& album, const std::vector<std::string>& photos);
  std::map<std::string, std::set<std::string>> dealt_;
};

// The decks kept in `file`: none when there is no file; one that cannot be read is said in `problem`.
ShuffleDecks readShuffleDecks(const std::filesystem::path& file, std::string* problem);
// Replaces `file` whole; an error text, or none.
std::optional<std::string> keepShuffleDecks(const std::filesystem::path& file, const ShuffleDecks& decks);

}  // namespace desktop
