// What the home-screen host holds for the desktop: the desktop chosen (or found, for "auto"), the
// folder of shown copies and the user's saved settings under the device root. Each wallpaper the
// device saves is shown on the desktop as copies made from its photo for each monitor: the primary
// monitor shows the device's photo, each other monitor the album's next (see photo_choice.h), or the
// same photo when asked. A desktop that cannot be reached, or a write that does not hold, is said in
// the log and the wallpapers stay the device's files only.
//
// Main thread only.
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "desktop/common/applied_files.h"
#include "desktop/common/desktop_wallpaper.h"
#include "desktop/common/gio_ref.h"
#include "desktop/common/monitor_copy.h"
#include "desktop/common/original_values.h"
#include "desktop/common/randr_monitors.h"
#include "desktop/common/shuffle_deck.h"
#include "desktop/session/desktop_kind.h"
#include "desktop/session/desktop_places.h"
#include "platform/foundation/log.h"
#include "platform/imaging/image.h"
#include "platform/imaging/image_origins.h"
#include "platform/photos/folder_scan.h"

namespace desktop {

class SwayOutputWatch;
class PlasmaScreenWatch;

struct DesktopShowing {
  std::filesystem::path photos;  // the photos folder the device's albums are read from
  bool samePhotoOnEveryMonitor = false;
  PhotoFit fit = PhotoFit::Whole;
  // The size of a monitor the desktop does not report.
  imaging::Size fallbackMonitor{1920, 1080};
};

// The desktop `choice` names, or finds for "auto".
DesktopKind wantedDesktop(DesktopChoice choice, const DesktopPlaces& places, GDBusConnection* session);

// The monitors of a desktop of that kind as it lays them out now, primary first; empty when it does
// not say.
MonitorLayout desktopMonitors(DesktopKind kind, const DesktopPlaces& places, GDBusConnection* session);

// What the switcher that saved a wallpaper says of it.
struct SaveContext {
  // The device is locked as it saves (a lock switched it). A lock screen that reads its picture as
  // it locks has read it already: it is given the album's next photo ahead, the one the next lock
  // switches to, unless the album is shuffled (then the next is drawn at the lock).
  bool locked = false;
  // The mode that switched ("lumiroll", "tempovue"); empty when no switcher said.
  std::string mode;
  // The album is shuffled: the other monitors' photos are drawn too, from `decks` when given.
  bool shuffled = false;
  ShuffleDecks* decks = nullptr;
  // The photo library's listing the switcher picked from: the album's photos in their order, for the
  // other monitors. None: every monitor shows the device's photo.
  std::shared_ptr<const photos::FolderScan> library;
};

class DesktopWallpapers {
 public:
  // `session` may be null (no session bus). Signals (the monitors changing) are delivered on
  // `context`, the host's main loop. The log must outlive this.
  DesktopWallpapers(DesktopChoice choice, const std::filesystem::path& root, GDBusConnection* session,
                    GMainContext* context, foundation::Log& log, const DesktopPlaces& places, DesktopShowing showing);
  ~DesktopWallpapers();
  DesktopWallpapers(const DesktopWallpapers&) = delete;
  DesktopWallpapers& operator=(const DesktopWallpapers&) = delete;


  // A wallpaper file the store has written, made of the photo `made` names: copies are made and shown.
  void saved(Screen screen, const std::filesystem::path& file, const imaging::ImageOrigin& made,
             SaveContext context = {});
  // The monitors changed (or the compositor restarted): the background is made again for them.
  void monitorsChanged();
  // At start, for a lock screen that reads its picture as it locks: the copy of the photo the first
  // lock switches to (`album`'s photo at `index`, unblurred) is written ahead, so that lock already
  // shows Lumiroll's photo rather than the one left from before.
  void lockAhead(const photos::FolderScan& library, const std::string& album, std::int64_t index);
  // Under a shuffle deck the lock screen's next photo is dealt right after its switch (`album`'s photo
  // at `index`): after a lock's switch, for a lock screen that reads its picture as it locks, its
  // copy is written ahead then, so the next lock shows the photo it switches to.
  void lockDealt(const photos::FolderScan& library, const std::string& album, std::int64_t index);
  // The photos the monitors show, as last chosen for them (none for a single monitor, which shows the
  // device's photo).
  std::vector<std::filesystem::path> monitorPhotos() const;

  // The user's pick wins: a background set by someone else (the desktop's own settings, another
  // program) is kept as the user's own for restore, said once, and pauses the desktop's background
  // (a note in the device folder, so a new host stays paused) until `resume`: the user running
  // `lumiroll desktop resume`, which removes the note, or switching from the device view. The
  // device's own wallpapers, and the lock screen's copies, go on switching.
  bool paused() const;
  // Resumes, `how` said in the log, and shows the device's home screen again at once.
  void resume(const std::string& how);

  DesktopKind kind() const { return kind_; }
  bool readsLockPictureAsItLocks() const { return desktop_ && desktop_->readsLockPictureAsItLocks(); }

 private:
  struct Saved {
    std::filesystem::path file;
    imaging::ImageOrigin made;
    bool ahead = false;  // show the album's next photo rather than this one
    bool shuffled = false;
    ShuffleDecks* decks = nullptr;
    std::shared_ptr<const photos::FolderScan> library;
  };
  // What each monitor's copy is made from: the photos chosen from the album as the switcher's library
  // lists it, else the device's file.
  std::vector<std::filesystem::path> sourcesFor(const Saved& saved, const MonitorLayout& layout);
  void show(Screen screen, const Saved& saved);
  // The desktop said its background may have changed: looked at once the change has settled (a
  // write of several keys, Lumiroll's own included, signals key by key).
  void backgroundChanged();
  // Someone else's pick pauses.
  void lookAtBackground();
  // The note went (`lumiroll desktop resume`): the background is Lumiroll's again.
  void noteChanged();
  // What each monitor showed last, by its id: read at start, written after each choice.
  void loadPicks();
  void keepPicks();

  foundation::Log& log_;
  std::string originalsWarning_;  // filled while the saved settings are read
  OriginalValues originals_;
  AppliedFiles applied_;
  DesktopShowing showing_;
  std::unique_ptr<DesktopWallpaper> desktop_;
  DesktopKind kind_ = DesktopKind::Files;
  std::optional<Saved> home_;
  std::mt19937 random_{std::random_device{}()};
  bool toldShown_ = false;
  bool toldLockScreen_ = false;
  GRef<GDBusConnection> session_;
  guint monitorsSignal_ = 0;
  guint compositorWatch_ = 0;
  std::string compositorOwner_;
  std::unique_ptr<RandrWatch> randr_;
  std::filesystem::path root_;
  bool wasPaused_ = false;  // as the note said when last looked at
  bool backgroundHeld_ = false;  // the last background shown held: what the desktop shows is ours
  GFileMonitor* noteMonitor_ = nullptr;
  GMainContext* context_ = nullptr;
  GSource* settle_ = nullptr;  // the look at the background, pending
  std::map<std::string, std::filesystem::path> lastPicks_;
  std::unique_ptr<SwayOutputWatch> sway_;
  std::unique_ptr<PlasmaScreenWatch> plasma_;
  // The layout the home screen's copies were last made for (as the desktop said, empty when it did
  // not), and the pixels of the lock screen's copy: a followed layout that differs remakes them.
  MonitorLayout madeFor_;
  std::optional<Saved> lock_;
  imaging::Size lockPixels_{};
  // A lock's switch under a deck, its copy left to the deal that follows (lockDealt): the device's
  // lock file and the blur its photo was given.
  std::optional<Saved> awaitingDeal_;
};

}  // namespace desktop
