#include "hosts/control_server/home_screen_control.h"

#include <glib.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "hosts/control_client/control_interface.h"
#include "platform/foundation/bus_calls.h"

namespace hosts::control {
namespace {

// Calls answered together with one queued command at most.
constexpr std::size_t kMaxJoinedCalls = 64;

// Whether a call may share the answer of a like one waiting: a lock while a lock waits leaves the
// device as one lock does (and an unlock alike); a legibility change moves the motion again, and
// every Activator listener acts anew each time (a toggle flips once per call).
bool joinsALikeCall(const std::string& method) { return method == "Lock" || method == "Unlock"; }

std::optional<home_screen::Command> commandOf(const foundation::BusObject::Invocation& call) {
  const std::string m = call.method();
  if (m == "Lock") return home_screen::Lock{};
  if (m == "Unlock") return home_screen::Unlock{};
  if (m == "Legibility") return home_screen::Legibility{};
  if (m == "Activator") return home_screen::ActivatorEvent{call.text(0)};
  return std::nullopt;
}

}  // namespace

std::unique_ptr<HomeScreenControl> HomeScreenControl::start(foundation::SessionBus& bus,
                                                            const std::string& canonicalRoot, Handlers handlers,
                                                            std::string* error, bool* taken) {
  std::unique_ptr<HomeScreenControl> control(
      new HomeScreenControl(bus, busNameForRoot(canonicalRoot), std::move(handlers)));
  HomeScreenControl* self = control.get();
  control->object_ = foundation::BusObject::exportObject(
      bus, kObjectPath, kIntrospectionXml,
      [self](foundation::BusObject::Invocation call) { self->received(std::move(call)); }, error);
  if (!control->object_) {
    *error = "cannot export the control object: " + *error;
    return nullptr;
  }
  // Exported first, so the first caller that finds the name finds the object.
  const foundation::NameRequest request = foundation::requestBusName(bus, control->name_, error);
  if (request == foundation::NameRequest::Failed) return nullptr;
  if (request == foundation::NameRequest::Held) {
    // Said as it is: another user's process holding the name is no host of this root.
    const std::optional<foundation::BusPeer> holder = foundation::busHolderNow(bus.connection(), control->name_);
    if (!holder || !holder->uid || *holder->uid == static_cast<std::uint32_t>(getuid())) {
      *error = "a home-screen host already runs for " + canonicalRoot;
      if (taken) *taken = true;
    } else {
      *error = "the bus name " + control->name_ + " of " + canonicalRoot + " is held by " + holder->description() +
               ", another user: it squats this root's name";
    }
    return nullptr;
  }
  control->ownsName_ = true;
  return control;
}

HomeScreenControl::HomeScreenControl(foundation::SessionBus& bus, std::string name, Handlers handlers)
    : bus_(bus), name_(std::move(name)), handlers_(std::move(handlers)), gate_(bus) {}

HomeScreenControl::~HomeScreenControl() {
  if (idle_) {
    g_source_destroy(idle_);
    g_source_unref(idle_);
  }
  for (Queued& queued : queue_) {
    queued.call.invocation.fail(kRefusedError, "the home-screen host is ending");
    for (auto& invocation : queued.joined) invocation.fail(kRefusedError, "the home-screen host is ending");
  }
  object_.reset();
  if (ownsName_) foundation::releaseBusName(bus_, name_);
}

void HomeScreenControl::emitEvent(const std::string& json) { object_->emit(kEventSignal, {json}); }

void HomeScreenControl::workFailed(const std::string& reason) {
  if (!running_ || failed_) return;  // the first failure says why
  failed_ = reason;
}

void HomeScreenControl::received(foundation::BusObject::Invocation invocation) {
  std::string key = invocation.method();
  if (invocation.method() == "Activator") {
    const std::string listener = invocation.text(0);
    if (listener.size() > kMaxListenerName) {
      // Refused before it is queued, logged or echoed in an event.
      invocation.fail(kRefusedError, "an Activator listener name is at most " + std::to_string(kMaxListenerName) +
                                         " bytes; this one has " + std::to_string(listener.size()));
      return;
    }
    key += " " + listener;
  }
  const std::string sender = invocation.sender();
  std::optional<home_screen::Command> command = commandOf(invocation);
  // Held by the gate's callback until the bus has said who the caller is.
  auto call = std::make_shared<Call>(Call{std::move(invocation), std::move(command), std::move(key)});
  gate_.check(sender, [this, call](bool sameUser) {
    if (!sameUser) {
      call->invocation.fail(kAccessDeniedError, "only the user running the home-screen host may control it");
      return;
    }
    admitted(std::move(*call));
  });
}

void HomeScreenControl::admitted(Call call) {
  if (!call.command && call.method == "StopDesktop") {
    // At once, between two commands' work: no wallpaper is shown on the desktop after this answer.
    if (handlers_.stopDesktop) handlers_.stopDesktop();
    call.invocation.answer();
    return;
  }
  if (!call.command) {
    call.invocation.answer(handlers_.status());
    return;
  }
  // Like the last one waiting, which has not begun (the front one has), and the same work done
  // twice is the work done once: one answer for both. A toggle or a switch is never joined.
  if (joinsALikeCall(call.method) && queue_.size() >= 2 && queue_.back().call.method == call.method &&
      queue_.back().joined.size() < kMaxJoinedCalls) {
    queue_.back().joined.push_back(std::move(call.invocation));
    return;
  }
  if (queue_.size() >= kMaxQueuedCommands) {
    call.invocation.fail(kBusyError, "the home-screen host is busy: " + std::to_string(queue_.size()) +
                                         " commands wait already; try again once they have run");
    return;
  }
  queue_.push_back({std::move(call), {}});
  if (queue_.size() == 1) next();
}

void HomeScreenControl::next() {
  if (!queue_.empty()) whenIdle(&HomeScreenControl::runCommand);
}

void HomeScreenControl::whenIdle(void (HomeScreenControl::*step)()) {
  struct Step {
    HomeScreenControl* control;
    void (HomeScreenControl::*step)();
  };
  // Below everything else on the loop: the work a command leaves runs before its answer.
  idle_ = g_idle_source_new();
  g_source_set_priority(idle_, G_PRIORITY_DEFAULT_IDLE);
  g_source_set_callback(
      idle_,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<Step*>(data);
        HomeScreenControl* control = s->control;
        g_source_unref(control->idle_);
        control->idle_ = nullptr;
        (control->*(s->step))();
        return G_SOURCE_REMOVE;
      },
      new Step{this, step}, [](gpointer data) { delete static_cast<Step*>(data); });
  g_source_attach(idle_, bus_.context());
}

void HomeScreenControl::runCommand() {
  running_ = true;
  failed_.reset();
  refused_ = handlers_.run(*queue_.front().call.command);
  whenIdle(&HomeScreenControl::answerCommand);
}

void HomeScreenControl::answer(foundation::BusObject::Invocation& invocation) {
  if (refused_) {
    invocation.fail(kRefusedError, *refused_);
  } else if (failed_) {
    invocation.fail(kFailedError, *failed_);
  } else {
    invocation.answer();
  }
}

void HomeScreenControl::answerCommand() {
  Queued done = std::move(queue_.front());
  queue_.pop_front();
  running_ = false;
  answer(done.call.invocation);
  for (auto& invocation : done.joined) answer(invocation);
  failed_.reset();
  next();
}

}  // namespace hosts::control
