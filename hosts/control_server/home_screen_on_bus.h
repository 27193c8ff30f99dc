// A home-screen session on the session bus: its Darwin notify center reaches the other processes of
// its device root (the Settings app), and the control object (control_interface.h) serves it: the
// commands of `lumiroll lock|unlock|legibility|activator`, its status, and each event line as a signal.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hosts/device_plumbing/event_stream.h"
#include "hosts/control_server/home_screen_control.h"
#include "hosts/home_screen/home_screen_session.h"
#include "hosts/home_screen/trigger_reasons.h"
#include "platform/foundation/glib_run_loop.h"
#include "platform/foundation/session_bus.h"
#include "platform/imaging/image_origins.h"

namespace hosts::control {

class NotifyCenterOnBus;

class HomeScreenOnBus {
 public:
  struct Joined {
    std::unique_ptr<HomeScreenOnBus> host;
    std::string error;  // why not, when `host` is none
    bool noBus = false;           // no bus answers: the session may go on by itself
    bool noneConfigured = false;  // ... because the machine names none (no desktop session)
    bool taken = false;           // another host already serves the root
  };
  // Joins the bus at `address` (empty: the session bus). The session and the loop must outlive it.
  static Joined join(home_screen::HomeScreenSession& session, foundation::GlibRunLoop& loop,
                     const std::filesystem::path& root, const std::string& address = "");
  HomeScreenOnBus(const HomeScreenOnBus&) = delete;
  HomeScreenOnBus& operator=(const HomeScreenOnBus&) = delete;
  // Leaves the bus in order: the name first, the connection (with what it still sends) last.
  ~HomeScreenOnBus();

  // The Status() answer: what each screen shows, the timer's next firing, the pending moments, the
  // tweak's snapshots and switchers, why a lock or Tempovue would change nothing now ("unchanged"),
  // and the last trigger with the wallpapers it changed and, when none, why ("lastTrigger").
  Json status() const;

  // What StopDesktop() does (a host that shows wallpapers on the desktop sets it).
  void onStopDesktop(std::function<void()> stop) { stopDesktop_ = std::move(stop); }

 private:
  struct Shown {
    std::string album, photo, file;
  };
  HomeScreenOnBus(home_screen::HomeScreenSession& session, foundation::RunLoop& loop, std::string root);
  void heard(const Json& line);
  void saved(int screenCode, const std::string& devicePath, const imaging::ImageOrigin& origin);
  home_screen::DeviceNow deviceNow(const check::AlbumShelf& albums) const;
  // A trigger began: `lock` for a lock, else Tempovue's (the timer, a moment).
  void triggered(const std::string& trigger, bool lock);

  struct LastTrigger {
    std::string trigger;
    std::string at;
    int wallpapers = 0;
    Json reason;  // why it would change nothing, as the host saw it then; replaced by what failed
  };

  home_screen::HomeScreenSession& session_;
  foundation::RunLoop& loop_;
  std::string root_;
  std::optional<LastTrigger> last_;
  std::optional<Shown> lockScreen_, homeScreen_;
  std::optional<foundation::TimePoint> nextTimer_;
  std::unique_ptr<foundation::SessionBus> bus_;
  std::unique_ptr<NotifyCenterOnBus> notifications_;
  std::unique_ptr<HomeScreenControl> control_;
  std::function<void()> stopDesktop_;
};

}  // namespace hosts::control
