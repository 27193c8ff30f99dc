/*
 * Serves the control object: a call passes the same-user gate, then Status is answered at once and
 * the other commands join a queue. The queue runs one command at a time in two idle steps,
 * runCommand and then answerCommand, with refused_ carrying the result between them. The call
 * stays at the front of the queue until it is answered, which is how received knows that a command
 * is in progress. Everything is driven from the bus's main context.
 */
#include "hosts/control/home_screen_control.h"

#include <gio/gio.h>

#include <utility>

#include "hosts/control/control_interface.h"

namespace hosts::control {
namespace {

// DBUS_NAME_FLAG_DO_NOT_QUEUE and the RequestName answer for a name now ours.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

// No command stands for Status, the one method of the interface that is answered without queueing.
// The "&s" format borrows the string from the parameters, so there is nothing to free.
std::optional<home_screen::Command> commandOf(const gchar* method, GVariant* parameters) {
  const std::string m = method;
  if (m == "Lock") return home_screen::Lock{};
  if (m == "Unlock") return home_screen::Unlock{};
  if (m == "Legibility") return home_screen::Legibility{};
  if (m == "Activator") {
    const gchar* listener = nullptr;
    g_variant_get(parameters, "(&s)", &listener);
    return home_screen::ActivatorEvent{listener};
  }
  return std::nullopt;
}

void methodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* control = static_cast<HomeScreenControl*>(data);
  // GDBus checked the method and its arguments against the introspection data.
  control->received(sender ? sender : "", {invocation, commandOf(method, parameters)});
}

// The property getter and setter are null because the interface has only methods and a signal.
const GDBusInterfaceVTable kVTable = {methodCall, nullptr, nullptr, {}};

}  // namespace

// On failure returns null with the reason in *error, which must not be null. *taken is written
// only when the name has another owner, so the caller sets it to false beforehand. An early return
// destroys the half-built control, whose destructor undoes just what registration_ and ownsName_
// record.
std::unique_ptr<HomeScreenControl> HomeScreenControl::start(foundation::SessionBus& bus,
                                                            const std::string& canonicalRoot, Handlers handlers,
                                                            std::string* error, bool* taken) {
  std::unique_ptr<HomeScreenControl> control(
      new HomeScreenControl(bus, busNameForRoot(canonicalRoot), std::move(handlers)));
  GError* failure = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospectionXml, &failure);
  {
    // GDBus delivers an object's calls on the context that is the thread's default at
    // registration, so this scope ties them to the bus's loop.
    foundation::ThreadDefaultContext onMainLoop(bus.context());
    control->registration_ = g_dbus_connection_register_object(bus.connection(), kObjectPath, node->interfaces[0],
                                                               &kVTable, control.get(), nullptr, &failure);
  }
  g_dbus_node_info_unref(node);
  if (!control->registration_) {
    *error = std::string("cannot export the control object: ") + failure->message;
    g_error_free(failure);
    return nullptr;
  }
  // Exported first, so the first caller that finds the name finds the object.
  GVariant* reply = g_dbus_connection_call_sync(
      bus.connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", control->name_.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, &failure);
  if (!reply) {
    *error = std::string("cannot take the name ") + control->name_ + ": " + failure->message;
    g_error_free(failure);
    return nullptr;
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  // Without queueing, any other answer means the request did not make this host the owner, even if
  // this same connection already holds the name.
  if (answer != kPrimaryOwner) {
    *error = "a home-screen host already runs for " + canonicalRoot;
    if (taken) *taken = true;
    return nullptr;
  }
  control->ownsName_ = true;
  return control;
}

HomeScreenControl::HomeScreenControl(foundation::SessionBus& bus, std::string name, Handlers handlers)
    : bus_(bus), name_(std::move(name)), handlers_(std::move(handlers)), gate_(bus) {}

HomeScreenControl::~HomeScreenControl() {
  // The pending step holds a plain pointer to this object, so it must be destroyed before the
  // object goes.
  if (idle_) {
    g_source_destroy(idle_);
    g_source_unref(idle_);
  }
  // This includes a command that has run but not been answered yet, so no queued caller is left
  // waiting for a reply.
  for (Call& call : queue_) {
    g_dbus_method_invocation_return_dbus_error(call.invocation, kRefusedError, "the home-screen host is ending");
  }
  if (registration_) g_dbus_connection_unregister_object(bus_.connection(), registration_);
  if (ownsName_) {
    GVariant* reply = g_dbus_connection_call_sync(bus_.connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ReleaseName",
                                                  g_variant_new("(s)", name_.c_str()), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }
}

void HomeScreenControl::emitEvent(const std::string& json) {
  g_dbus_connection_emit_signal(bus_.connection(), nullptr, kObjectPath, kInterface, kEventSignal,
                                g_variant_new("(s)", json.c_str()), nullptr);
}

void HomeScreenControl::received(const std::string& sender, Call call) {
  // Each call gets exactly one reply: a refusal or the status here, or later the one from
  // answerCommand or the destructor.
  gate_.check(sender, [this, call](bool sameUser) {
    if (!sameUser) {
      g_dbus_method_invocation_return_dbus_error(call.invocation, kAccessDeniedError,
                                                 "only the user running the home-screen host may control it");
      return;
    }
    if (!call.command) {
      g_dbus_method_invocation_return_value(call.invocation, g_variant_new("(s)", handlers_.status().c_str()));
      return;
    }
    queue_.push_back(call);
    // A size of 1 means the queue was idle. With more, a step is already pending and answerCommand
    // will reach this call through next.
    if (queue_.size() == 1) next();
  });
}

void HomeScreenControl::next() {
  if (!queue_.empty()) whenIdle(&HomeScreenControl::runCommand);
}

// Runs a step once the loop has no ready source of higher priority. Only one step may be pending,
// since idle_ holds a single source; the queue ensures this by starting a command only after the
// previous one is answered.
void HomeScreenControl::whenIdle(void (HomeScreenControl::*step)()) {
  struct Step {
    HomeScreenControl* control;
    void (HomeScreenControl::*step)();
  };
  idle_ = g_idle_source_new();
  g_source_set_priority(idle_, G_PRIORITY_DEFAULT_IDLE);
  g_source_set_callback(
      idle_,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<Step*>(data);
        HomeScreenControl* control = s->control;
        // Our reference is dropped and idle_ cleared before the step runs, because the step may
        // call whenIdle and store a new source there. The context keeps the running source alive
        // meanwhile.
        g_source_unref(control->idle_);
        control->idle_ = nullptr;
        (control->*(s->step))();
        return G_SOURCE_REMOVE;
      },
      new Step{this, step}, [](gpointer data) { delete static_cast<Step*>(data); });
  g_source_attach(idle_, bus_.context());
}

void HomeScreenControl::runCommand() {
  refused_ = handlers_.run(*queue_.front().command);
  // The answer waits for another idle turn, so work the command posted to the loop runs first. In
  // the test, Lock posts "lock's work", and the client sees it done when the answer arrives.
  whenIdle(&HomeScreenControl::answerCommand);
}

void HomeScreenControl::answerCommand() {
  // Copied out because pop_front destroys the element. Popping before next lets the following
  // command become the front.
  Call call = queue_.front();
  queue_.pop_front();
  if (refused_) {
    g_dbus_method_invocation_return_dbus_error(call.invocation, kRefusedError, refused_->c_str());
  } else {
    g_dbus_method_invocation_return_value(call.invocation, nullptr);
  }
  next();
}

}  // namespace hosts::control
