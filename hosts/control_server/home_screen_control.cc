#include "hosts/control_server/home_screen_control.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "hosts/control_client/control_interface.h"
#include "hosts/control_client/home_screen_client.h"

namespace hosts::control {
namespace {

// DBUS_NAME_FLAG_DO_NOT_QUEUE and the RequestName answer for a name now ours.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
// Calls answered together with one queued command at most.
constexpr std::size_t kMaxJoinedCalls = 64;

// Whether a call may share the answer of a like one waiting: a lock while a lock waits leaves the
// device as one lock does (and an unlock alike); a legibility change moves the motion again, and
// every Activator listener acts anew each time (a toggle flips once per call).
bool joinsALikeCall(const std::string& method) { return method == "Lock" || method == "Unlock"; }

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
  std::string key = method;
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) {
    const gchar* listener = nullptr;
    g_variant_get(parameters, "(&s)", &listener);
    const std::size_t length = strlen(listener);
    if (length > kMaxListenerName) {
      // Refused before it is queued, logged or echoed in an event.
      const std::string why = "an Activator listener name is at most " + std::to_string(kMaxListenerName) +
                              " bytes; this one has " + std::to_string(length);
      g_dbus_method_invocation_return_dbus_error(invocation, kRefusedError, why.c_str());
      return;
    }
    key += std::string(" ") + listener;
  }
  control->received(sender ? sender : "", {invocation, commandOf(method, parameters), key});
}

const GDBusInterfaceVTable kVTable = {methodCall, nullptr, nullptr, {}};

}  // namespace

std::unique_ptr<HomeScreenControl> HomeScreenControl::start(foundation::SessionBus& bus,
                                                            const std::string& canonicalRoot, Handlers handlers,
                                                            std::string* error, bool* taken) {
  std::unique_ptr<HomeScreenControl> control(
      new HomeScreenControl(bus, busNameForRoot(canonicalRoot), std::move(handlers)));
  GError* failure = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospectionXml, &failure);
  {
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
  if (answer != kPrimaryOwner) {
    // Said as it is: another user's process holding the name is no host of this root.
    const std::string holder = busOwnerOf(bus.connection(), control->name_).value_or("");
    const auto uid = holder.empty() ? std::nullopt : busUserOf(bus.connection(), holder);
    if (!uid || *uid == static_cast<std::uint32_t>(getuid())) {
      *error = "a home-screen host already runs for " + canonicalRoot;
      if (taken) *taken = true;
    } else {
      *error = "the bus name " + control->name_ + " of " + canonicalRoot + " is held by " +
               holderOf(bus.connection(), holder) + ", another user: it squats this root's name";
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
    queued.joined.push_back(queued.call.invocation);
    for (GDBusMethodInvocation* invocation : queued.joined) {
      g_dbus_method_invocation_return_dbus_error(invocation, kRefusedError, "the home-screen host is ending");
    }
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

void HomeScreenControl::workFailed(const std::string& reason) {
  if (!running_ || failed_) return;  // the first failure says why
  failed_ = reason;
}

void HomeScreenControl::received(const std::string& sender, Call call) {
  gate_.check(sender, [this, call](bool sameUser) {
    if (!sameUser) {
      g_dbus_method_invocation_return_dbus_error(call.invocation, kAccessDeniedError,
                                                 "only the user running the home-screen host may control it");
      return;
    }
    if (!call.command && call.method == "StopDesktop") {
      // At once, between two commands' work: no wallpaper is shown on the desktop after this answer.
      if (handlers_.stopDesktop) handlers_.stopDesktop();
      g_dbus_method_invocation_return_value(call.invocation, nullptr);
      return;
    }
    if (!call.command) {
      g_dbus_method_invocation_return_value(call.invocation, g_variant_new("(s)", handlers_.status().c_str()));
      return;
    }
    // Like the last one waiting, which has not begun (the front one has), and the same work done
    // twice is the work done once: one answer for both. A toggle or a switch is never joined.
    if (joinsALikeCall(call.method) && queue_.size() >= 2 && queue_.back().call.method == call.method &&
        queue_.back().joined.size() < kMaxJoinedCalls) {
      queue_.back().joined.push_back(call.invocation);
      return;
    }
    if (queue_.size() >= kMaxQueuedCommands) {
      const std::string why = "the home-screen host is busy: " + std::to_string(queue_.size()) +
                              " commands wait already; try again once they have run";
      g_dbus_method_invocation_return_dbus_error(call.invocation, kBusyError, why.c_str());
      return;
    }
    queue_.push_back({call, {}});
    if (queue_.size() == 1) next();
  });
}

void HomeScreenControl::next() {
  if (!queue_.empty()) whenIdle(&HomeScreenControl::runCommand);
}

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

void HomeScreenControl::answer(GDBusMethodInvocation* invocation) {
  if (refused_) {
    g_dbus_method_invocation_return_dbus_error(invocation, kRefusedError, refused_->c_str());
  } else if (failed_) {
    g_dbus_method_invocation_return_dbus_error(invocation, kFailedError, failed_->c_str());
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

void HomeScreenControl::answerCommand() {
  Queued done = std::move(queue_.front());
  queue_.pop_front();
  running_ = false;
  answer(done.call.invocation);
  for (GDBusMethodInvocation* invocation : done.joined) answer(invocation);
  failed_.reset();
  next();
}

}  // namespace hosts::control
