// The home-screen host on the user's desktop: `lumiroll springboard --desktop auto|gnome|kde|files`.
// The wallpaper store keeps writing the device's two files; each one saved is then shown on the
// desktop, the session's locks and unlocks run the home screen's lock and unlock, and the monitor's
// size is the screen's unless --screen says otherwise.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/session/desktop_kind.h"
#include "desktop/session/desktop_wallpapers.h"
#include "desktop/session/session_lock_watch.h"
#include "hosts/command_line/options.h"
#include "hosts/desktop/desktop_switches.h"
#include "hosts/home_screen/home_screen_options.h"
#include "hosts/home_screen/home_screen_session.h"
#include "platform/foundation/glib_run_loop.h"
#include "platform/foundation/log.h"
#include "platform/foundation/session_bus.h"

namespace hosts::desktop_host {

// A bus of that type on `context`; null when there is none, said on `log` (null: a bus whose absence
// is no news, as the system bus, only asked when no screensaver answers).
std::unique_ptr<foundation::SessionBus> connectBus(GBusType type, GMainContext* context, foundation::Log* log);

struct DesktopHostOptions {
  // None: the desktop found ("auto") for a user's install (no --root), files only for a given root.
  std::optional<desktop::DesktopChoice> choice;
  // --monitors same: every monitor shows the device's photo, not each its own.
  bool samePhotoOnEveryMonitor = false;
  // --fit fill: a photo of the other shape than its monitor is cropped to fill it, not shown whole.
  desktop::PhotoFit fit = desktop::PhotoFit::Whole;
  bool rootGiven = false;
  bool screenGiven = false;
};

// Adds --desktop and --monitors to a home-screen host's rows and makes --root optional: without it the device root
// is the user's (under XDG_DATA_HOME) and the photos the XDG pictures folder's subfolders.
void addDesktopOptions(CommandLine& line, DesktopHostOptions& desktop);

// The user's defaults for what the command line left out; the desktop choice that results.
desktop::DesktopChoice applyUserDefaults(home_screen::HomeScreenHostOptions& options, const DesktopHostOptions& desktop);

class DesktopAttachment {
 public:
  // Connects to the session and system buses for any desktop but files (a bus that does not answer
  // is said on `err`). Log lines go to `err`, each after `prefix`.
  DesktopAttachment(desktop::DesktopChoice choice, foundation::GlibRunLoop& loop, std::ostream& err,
                    std::string prefix);
  ~DesktopAttachment();
  DesktopAttachment(const DesktopAttachment&) = delete;
  DesktopAttachment& operator=(const DesktopAttachment&) = delete;

  // Before the session is made: the primary monitor's size for the device's screen, unless given.
  // The desktop's own copies are made for each monitor's size as the desktop reports it at each switch.
  void takeMonitorSize(home_screen::HomeScreenHostOptions& options, bool screenGiven);
  // Once the tweak is loaded: shows the store's wallpapers on the desktop (copies made from the photos
  // of `options`' photos folder), and follows the switchers' picks: under shuffle each screen's next
  // photo is dealt from its album's deck.
  void attach(home_screen::HomeScreenSession& session, const home_screen::HomeScreenHostOptions& options,
              const DesktopHostOptions& desktop);
  // Once the home screen has launched: follows the session's locks for the host's whole life, the
  // device taking the session's state at once and whenever a lock source appears. A lock the session
  // did not make (`lumiroll lock`, a script's `lock`) switches as any lock does; once its work has
  // run, the device unlocks again while the session is unlocked, so it is never left locked alone
  // and the session's next lock switches.
  void followSessionLocks(home_screen::HomeScreenSession& session);
  // Shows nothing on the desktop from now on (the user's settings are being restored): the device's
  // files and the session's locks go on. Its saved originals are left to the restore.
  void stopShowing();

  // Before the session ends: the screens' places not kept yet (a switch just before the end) are kept now.
  void keepPendingPlaces();

  // On a desktop (any choice but files) the end of standard input does not end the host: a user
  // service has none. `quit`, SIGTERM (the service stopping, the session ending) or SIGINT end it.
  bool outlivesInput() const { return choice_ != desktop::DesktopChoice::Files; }

 private:
  void writeLockAhead(home_screen::HomeScreenSession& session);
  // The screens' places: put back from the device folder before the first switch, kept there after
  // each wallpaper saved (once the switch has moved its index on).
  void goOnFromKeptPlaces(home_screen::HomeScreenSession& session);
  void keepPlacesSoon();
  void keepPlaces();
  std::filesystem::path placesFile_;
  Json keptPlaces_;            // as last read or kept
  Json placedAtStart_ = Json::object();  // the indices put back at start (indicesFrom)
  std::string placesFailure_;  // the last failure to keep them, said once
  guint keepPlaces_ = 0;       // the idle that keeps them
  home_screen::HomeScreenSession* home_ = nullptr;
  desktop::DesktopChoice choice_;
  foundation::GlibRunLoop& loop_;
  foundation::CallbackLog log_;
  std::unique_ptr<foundation::SessionBus> session_;
  std::unique_ptr<foundation::SessionBus> system_;
  std::optional<imaging::Size> screen_;
  std::unique_ptr<desktop::DesktopWallpapers> wallpapers_;
  std::unique_ptr<DesktopSwitches> switches_;  // the tweak's switch follower, while shown on a desktop
  std::unique_ptr<desktop::SessionLockWatch> locks_;
  std::optional<bool> sessionLocked_;  // as the lock source last said; none before it says
  guint backInStep_ = 0;               // the idle that unlocks a device locked alone
};

}  // namespace hosts::desktop_host
