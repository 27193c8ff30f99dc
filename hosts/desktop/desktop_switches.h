// What the desktop host learns of the switchers' picks as they make them (the tweak's switch
// follower): which mode made each saved wallpaper and whether it shuffles, so the desktop's copies
// take it typed with the photo library's listing; and under shuffle the deck (shuffle_deck.h) each
// screen's next photo is dealt from, kept in the device folder across restarts. Only the desktop host
// hands the tweak one: the simulator and the device draw at random, as the device does.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "desktop/common/shuffle_deck.h"
#include "desktop/session/desktop_wallpapers.h"
#include "platform/foundation/log.h"
#include "platform/imaging/image_origins.h"
#include "platform/photos/album_listing.h"
#include "platform/springboard/environment.h"

namespace hosts::desktop_host {

class DesktopSwitches : public springboard::SwitchFollower {
 public:
  // `listing`: the photo library's the switchers pick from. `monitorPhotos`: what the monitors show
  // now, so a deal does not put one photo on two of them. The decks are read from `decksFile` now (a
  // file that cannot be read is said on `log`, and the decks start afresh).
  DesktopSwitches(photos::AlbumListing& listing, std::filesystem::path decksFile, foundation::Log& log,
                  std::function<std::vector<std::filesystem::path>()> monitorPhotos);

  void applying(const springboard::SwitchedPhoto& photo) override;
  std::optional<std::int64_t> nextShuffled(const springboard::SwitchedPhoto& photo) override;

  // What the switcher said of the wallpaper just saved for `screenCode` from `made`, with the listing
  // it picked from; only the listing when no switcher applied that photo (then nothing shuffles).
  desktop::SaveContext contextOf(int screenCode, const imaging::ImageOrigin& made);

  // Keeps the decks of `albums` (those in use; the others are dropped) in the device folder when they
  // changed; a failure is said once per reason.
  void keep(const std::set<std::string>& albums);

  const desktop::ShuffleDecks& decks() const { return decks_; }

  // Told of each photo dealt for a screen, once the deck has dealt it.
  void onDealt(std::function<void(int screenCode, const std::string& album, std::int64_t index)> listener) {
    dealtListener_ = std::move(listener);
  }

 private:
  struct Applied {
    std::string mode;
    bool shuffle = false;
    std::string album;
    std::int64_t index = -1;
  };
  photos::AlbumListing& listing_;
  std::filesystem::path decksFile_;
  foundation::Log& log_;
  std::function<std::vector<std::filesystem::path>()> monitorPhotos_;
  desktop::ShuffleDecks decks_;
  desktop::ShuffleDecks kept_;
  std::string keepFailure_;
  std::map<int, Applied> applied_;  // by screen code, the last photo each screen took
  std::mt19937 random_{std::random_device{}()};
  std::function<void(int, const std::string&, std::int64_t)> dealtListener_;
};

}  // namespace hosts::desktop_host
