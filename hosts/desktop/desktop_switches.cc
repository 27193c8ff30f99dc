/*
 * Remembers the last photo each screen took and deals shuffled photos from decks that outlive the
 * process. A screen's shuffle goes through nextShuffled(), which reads what applying() recorded
 * for the other screens, so those picks must be reported for a deal to avoid them. contextOf()
 * matches a saved wallpaper against the same record, and keep() writes the decks out when they
 * differ from the last successful write.
 */
#include "hosts/desktop/desktop_switches.h"

#include <utility>

namespace hosts::desktop_host {
namespace fs = std::filesystem;

DesktopSwitches::DesktopSwitches(photos::AlbumListing& listing, fs::path decksFile, foundation::Log& log,
                                 std::function<std::vector<fs::path>()> monitorPhotos)
    : listing_(listing), decksFile_(std::move(decksFile)), log_(log), monitorPhotos_(std::move(monitorPhotos)) {
  std::string problem;
  decks_ = desktop::readShuffleDecks(decksFile_, &problem);
  if (!problem.empty()) log_.log(problem + ": the shuffled albums start new decks");
  // The decks as read are the baseline, so keep() writes nothing until a deal or a dropped album
  // changes them.
  kept_ = decks_;
}

void DesktopSwitches::applying(const springboard::SwitchedPhoto& photo) {
  applied_[photo.screenCode] = {std::string(photo.mode), photo.shuffle, std::string(photo.album), photo.index};
}

std::optional<std::int64_t> DesktopSwitches::nextShuffled(const springboard::SwitchedPhoto& photo) {
  // Holding the pointer keeps this scan alive while its albums are used below.
  const std::shared_ptr<const photos::FolderScan> library = listing_.current();
  for (const photos::ScannedAlbum& album : library->albums) {
    if (album.name != photo.album) continue;
    // The switcher's album is the listing's; one that differs (changed in between) is left to chance.
    if (static_cast<std::int64_t>(album.photos.size()) != photo.count || photo.index < -1 ||
        photo.index >= photo.count) {
      return std::nullopt;
    }
    std::vector<std::string> names;
    std::map<fs::path, std::string> byPath;
    for (const photos::ScannedPhoto& p : album.photos) {
      // Names go in album order, so a position in `names` is also the photo's index in the album.
      names.push_back(p.fileName);
      byPath[album.pathOf(p)] = p.fileName;
    }
    // Shown elsewhere now: on the monitors, and on the other screens from this album.
    std::set<std::string> elsewhere;
    for (const fs::path& shown : monitorPhotos_()) {
      if (auto found = byPath.find(shown); found != byPath.end()) elsewhere.insert(found->second);
    }
    for (const auto& [screen, applied] : applied_) {
      if (screen == photo.screenCode || applied.album != photo.album || applied.index < 0) continue;
      // The recorded index may date from a longer listing: with 5 photos now, an old index of 7 is
      // skipped rather than read past the end.
      if (applied.index < photo.count) elsewhere.insert(names[static_cast<std::size_t>(applied.index)]);
    }
    // Nothing shown yet from the album (where the screen starts): only what is shown elsewhere is avoided.
    const std::string justShown = photo.index < 0 ? std::string() : names[static_cast<std::size_t>(photo.index)];
    // Both ends of the draw are inclusive, so n = 5 gives 0 to 4; n must be at least 1, since 0 -
    // 1 would wrap round.
    const auto next = decks_.deal(album.name, names, justShown, elsewhere,
                                  [this](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); });
    if (!next) return std::nullopt;
    if (dealtListener_) dealtListener_(photo.screenCode, album.name, static_cast<std::int64_t>(*next));
    return static_cast<std::int64_t>(*next);
  }
  return std::nullopt;
}

desktop::SaveContext DesktopSwitches::contextOf(int screenCode, const imaging::ImageOrigin& made) {
  desktop::SaveContext context;
  context.library = listing_.current();
  auto found = applied_.find(screenCode);
  if (found == applied_.end() || found->second.album != made.album || found->second.index != made.index) return context;
  context.mode = found->second.mode;
  context.shuffled = found->second.shuffle;
  // Points at this object's own decks, so the context must not outlive it.
  if (context.shuffled) context.decks = &decks_;
  return context;
}

void DesktopSwitches::keep(const std::set<std::string>& albums) {
  // Dropping comes before the comparison, so a dropped deck alone also causes a write.
  decks_.keepOnly(albums);
  if (decks_ == kept_) return;
  const std::optional<std::string> failure = desktop::keepShuffleDecks(decksFile_, decks_);
  // Not kept: the next host deals from the deck as it was last kept.
  if (failure && *failure != keepFailure_) log_.log(*failure);
  // Success clears the reason, so the same failure is logged again if it returns later.
  keepFailure_ = failure.value_or("");
  // Moves on only after a successful write; after a failure the next call still sees a difference
  // and tries again.
  if (!failure) kept_ = decks_;
}

}  // namespace hosts::desktop_host
