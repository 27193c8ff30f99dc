// The server side of the control object (control_interface.h), exported by the home-screen host on
// its bus connection: it owns the device root's well-known name, checks each caller's user, and runs
// the home-screen commands one at a time, each when the main loop has nothing else ready, answering
// once the loop is idle again, as the host paces the commands of its standard input.
//
// Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/home_screen/script.h"
#include "platform/foundation/bus_object.h"
#include "platform/foundation/same_user_gate.h"
#include "platform/foundation/session_bus.h"

// GLib's own declaration, repeated so that this header needs no GLib include.
typedef struct _GSource GSource;

namespace hosts::control {

class HomeScreenControl {
 public:
  struct Handlers {
    // Runs a home-screen command (lock, unlock, legibility, activator); why it is refused, or none.
    std::function<std::optional<std::string>(const home_screen::Command&)> run;
    // The Status() text.
    std::function<std::string()> status;
    // StopDesktop(): stop showing wallpapers on the desktop; none where the host shows none.
    std::function<void()> stopDesktop;
  };

  // Exports the object and takes the name of `canonicalRoot`. None, with the reason in `error`, when
  // the name is taken ("a home-screen host already runs for ROOT", and `taken` set when given) or the
  // bus refuses. `bus` must outlive the object.
  static std::unique_ptr<HomeScreenControl> start(foundation::SessionBus& bus, const std::string& canonicalRoot,
                                                  Handlers handlers, std::string* error, bool* taken = nullptr);
  // Gives the name back; calls not yet answered get an error.
  ~HomeScreenControl();
  HomeScreenControl(const HomeScreenControl&) = delete;
  HomeScreenControl& operator=(const HomeScreenControl&) = delete;

  // Broadcasts the signal Event(json).
  void emitEvent(const std::string& json);
  // The work of the command in progress failed (a wallpaper was not written): its callers get an
  // error with `reason`. Ignored between commands.
  void workFailed(const std::string& reason);

 private:
  struct Call {
    foundation::BusObject::Invocation invocation;
    std::optional<home_screen::Command> command;  // none: Status() or StopDesktop()
    std::string method;                           // with its argument: what makes two calls the same
  };
  HomeScreenControl(foundation::SessionBus& bus, std::string name, Handlers handlers);
  // A call that has come in (the exported object's handler).
  void received(foundation::BusObject::Invocation invocation);
  void admitted(Call call);
  void next();
  void whenIdle(void (HomeScreenControl::*step)());
  void runCommand();
  void answerCommand();
  void answer(foundation::BusObject::Invocation& invocation);

  foundation::SessionBus& bus_;
  std::string name_;
  Handlers handlers_;
  foundation::SameUserGate gate_;
  std::unique_ptr<foundation::BusObject> object_;
  bool ownsName_ = false;
  struct Queued {
    Call call;
    std::vector<foundation::BusObject::Invocation> joined;  // later calls like it, answered with it
  };
  std::deque<Queued> queue_;  // the front one is in progress while `idle_` is set
  bool running_ = false;      // the front one has run and awaits its answer
  std::optional<std::string> refused_;
  std::optional<std::string> failed_;
  GSource* idle_ = nullptr;
};

}  // namespace hosts::control
