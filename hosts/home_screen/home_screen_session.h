// The home-screen process as the hosts run it: its services on a run loop the host hands in, the
// tweak installed into the device root and loaded from there as the substrate would, every event
// reported on an event stream, and the script commands that do not depend on the kind of clock.
// The simulator runs it on the virtual loop, `lumiroll springboard` on the real one.
//
// Main thread only.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "hosts/device_plumbing/event_stream.h"
#include "hosts/home_screen/home_screen_options.h"
#include "hosts/home_screen/script.h"
#include "platform/foundation/device_root.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/objc/runtime.h"
#include "platform/photos/folder_library.h"
#include "platform/springboard/environment.h"
#include "platform/springboard/home_screen_process.h"

namespace hosts::home_screen {

class HomeScreenSession {
 public:
  // Events go to `out`, each stamped with the loop's time. The loop must outlive the session.
  HomeScreenSession(const HomeScreenHostOptions& options, foundation::RunLoop& loop, std::ostream& out);
  HomeScreenSession(const HomeScreenSession&) = delete;
  HomeScreenSession& operator=(const HomeScreenSession&) = delete;

  // Installs the deliverables into the root and loads the tweak from there. An error text, or none.
  // What the load posts is left on the loop.
  std::optional<std::string> loadTweak();

  // Runs one command; an error text for a command the device refuses. `advance` is always refused:
  // only the host can move its clock.
  std::optional<std::string> run(const Command& command);

  // `set`, `unset`, `prefs-file` and `post` stand for other processes: the home screen's main loop
  // need not run around them, so what they post may coalesce as on the device.
  static bool isOtherProcess(const Command& command);

  // Where a warning goes besides its "warning" event: the host's standard error.
  void onWarning(std::function<void(const std::string& text)> sink) { warningSink_ = std::move(sink); }
  // Told after each `lock` and `unlock` the device has taken, whoever asked (a host's own input, the
  // control object, the session's locks): true locked.
  void onLockChange(std::function<void(bool locked)> listener) { lockListener_ = std::move(listener); }
  // Told before each Activator event is sent (the device view's switch buttons, `lumiroll activator`).
  void onActivator(std::function<void(const std::string& listener)> listener) {
    activatorListener_ = std::move(listener);
  }
  // What the `state` event reports: the tweak's snapshots and switchers.
  Json stateReport() const;
  // Puts the switchers' photo indices back, shaped as the report's "switchers" ({"lumiroll":
  // {"homeIndex", "lockIndex"}, "tempovue": {...}}); an index left out, or not a whole number, stays.
  void placeSwitchers(const Json& switchers);
  // Sees each command before it runs (the bus host notes which trigger came last).
  void onCommand(std::function<void(const Command&)> listener) { commandListener_ = std::move(listener); }
  // The photos folder as `lumiroll check` reads it.
  std::filesystem::path photosFolder() const { return photos_.photosFolder(); }
  photos::FolderLibrary& photoLibrary() { return photos_; }

  springboard::HomeScreenProcess& process() { return process_; }
  EventStream& events() { return events_; }

 private:
  void reportMoments();
  void warn(const std::string& text);
  std::filesystem::path preferencesFile() const;

  std::optional<std::string> apply(const Launch&);
  std::optional<std::string> apply(const Lock&);
  std::optional<std::string> apply(const Unlock&);
  std::optional<std::string> apply(const Legibility&);
  std::optional<std::string> apply(const Advance&);
  std::optional<std::string> apply(const Set&);
  std::optional<std::string> apply(const Unset&);
  std::optional<std::string> apply(const PrefsFile&);
  std::optional<std::string> apply(const Post&);
  std::optional<std::string> apply(const ActivatorEvent&);
  std::optional<std::string> apply(const DenyPhotos&);
  std::optional<std::string> apply(const AllowPhotos&);
  std::optional<std::string> apply(const State&);

  foundation::RunLoop& loop_;
  EventStream events_;
  foundation::CallbackLog log_;
  foundation::DeviceRoot root_;
  photos::FolderLibrary photos_;
  springboard::HomeScreenProcess process_;
  springboard::TweakStateFunction* state_ = nullptr;
  springboard::TweakPlaceFunction* place_ = nullptr;
  objc::Imp momentSlot_;
  bool warnings_;
  std::function<void(const std::string&)> warningSink_;
  std::function<void(const Command&)> commandListener_;
  std::function<void(bool)> lockListener_;
  std::function<void(const std::string&)> activatorListener_;
};

}  // namespace hosts::home_screen
