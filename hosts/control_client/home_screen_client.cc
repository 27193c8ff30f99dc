#include "hosts/control_client/home_screen_client.h"

#include <gio/gio.h>
#include <unistd.h>

#include <deque>
#include <utility>

#include "hosts/control_client/control_interface.h"
#include "platform/foundation/darwin_bus_transport.h"

namespace hosts::control {
namespace {

// Events held while the bus is asked whether their sender is the host: a host prints a few lines per
// switch, so this holds many switches' worth while one question is out.
constexpr std::size_t kMaxHeldEvents = 256;

GVariant* argumentsOf(const std::optional<std::string>& argument) {
  return argument ? g_variant_new("(s)", argument->c_str()) : nullptr;
}

}  // namespace

// The event listener, and the events held while the bus is asked about their sender.
struct HomeScreenClient::Link {
  std::function<void(const std::string&)> listener;
  struct Held {
    std::string sender;
    std::string json;
    bool afterTheQuestion;  // arrived once the owner was asked: the answer may not speak for it
  };
  std::deque<Held> held;  // events in order, while `asking`
  bool asking = false;
};

HomeScreenClient::HomeScreenClient(foundation::SessionBus& bus, const std::filesystem::path& root)
    : bus_(bus),
      root_(foundation::canonicalDeviceRoot(root)),
      busName_(busNameForRoot(root_)),
      calls_(bus),
      link_(std::make_shared<Link>()) {}

HomeScreenClient::~HomeScreenClient() {
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.connection(), subscription_);
}

HomeScreenClient::Answer HomeScreenClient::answerOf(const foundation::BusCalls::Reply& reply) const {
  Answer answer;
  if (!reply.value) {
    const std::string& name = reply.errorName;
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" || name == "org.freedesktop.DBus.Error.NameHasNoOwner") {
      answer.error = "no home-screen host runs for " + root_;
    } else if (reply.timedOut || name == "org.freedesktop.DBus.Error.NoReply") {
      answer.error = kNotAnswering;
    } else {
      answer.error = reply.errorMessage;
    }
    return answer;
  }
  if (g_variant_is_of_type(reply.value, G_VARIANT_TYPE("(s)"))) {
    const gchar* text = nullptr;
    g_variant_get(reply.value, "(&s)", &text);
    answer.value = text;
  }
  return answer;
}

std::optional<std::string> HomeScreenClient::refusalOf(const std::optional<foundation::BusPeer>& owner) const {
  if (!owner) return "no home-screen host runs for " + root_;
  // A bus that admits other users lets any of them take the name first: believe only our own user.
  if (owner->name != trusted_ && (!owner->uid || *owner->uid != static_cast<std::uint32_t>(getuid()))) {
    return "the bus name " + busName_ + " of " + root_ + " is held by " + owner->description() +
           ", not by a home-screen host of this user; not believed";
  }
  return std::nullopt;
}

HomeScreenClient::Answer HomeScreenClient::call(const std::string& method, std::optional<std::string> argument) {
  const std::optional<foundation::BusPeer> owner = foundation::busHolderNow(bus_.connection(), busName_);
  if (auto refusal = refusalOf(owner)) return Answer{refusal, {}};
  trusted_ = owner->name;
  // To the owner checked, so the name cannot change hands in between. No auto-start: a host is
  // started by a person, never by the bus.
  return answerOf(foundation::busCallNow(
      bus_.connection(), {owner->name, kObjectPath, kInterface, method, argumentsOf(argument), nullptr, timeout_}));
}

void HomeScreenClient::findTrustedOwner(std::function<void(std::optional<std::string>, std::string)> done) {
  // One question at a time, its answer for every call that came meanwhile, so the calls reach the
  // host in the order made, and together when made together.
  ownerWaiters_.push_back(std::move(done));
  if (ownerWaiters_.size() > 1) return;
  // The client's callbacks never outlive it (calls_ cancels them), so `this` is safe in them.
  calls_.owner(busName_, [this](std::optional<std::string> unique) {
    if (!unique) return ownerFound(std::nullopt, "no home-screen host runs for " + root_);
    if (*unique == trusted_) return ownerFound(unique, {});
    calls_.user(*unique, [this, unique = *unique](std::optional<std::uint32_t> uid) {
      // A bus that admits other users lets any of them take the name first: believe only our own user.
      if (uid && *uid == static_cast<std::uint32_t>(getuid())) {
        trusted_ = unique;
        return ownerFound(unique, {});
      }
      calls_.process(unique, [this, unique, uid](std::optional<std::uint32_t> pid) {
        ownerFound(std::nullopt, refusalOf(foundation::BusPeer{unique, uid, pid}).value_or(""));
      });
    });
  });
}

void HomeScreenClient::ownerFound(std::optional<std::string> owner, const std::string& refusal) {
  auto waiting = std::move(ownerWaiters_);
  ownerWaiters_.clear();
  const std::weak_ptr<Link> alive = link_;  // a callback may end the client
  for (auto& done : waiting) {
    done(owner, refusal);
    if (alive.expired()) return;
  }
}

void HomeScreenClient::callAsync(const std::string& method, std::optional<std::string> argument,
                                 std::function<void(Answer)> done) {
  // To the owner checked, so the name cannot change hands in between: a unique name is never given
  // again, so one found to be the host's is called at once. Gone (the host restarted), the name's
  // new owner is asked for and checked.
  if (!trusted_.empty()) return callOwner(trusted_, method, std::move(argument), std::move(done), true);
  findTrustedOwner([this, method, argument, done = std::move(done)](std::optional<std::string> owner,
                                                                    std::string refusal) mutable {
    if (!owner) return done(Answer{refusal, {}});
    callOwner(*owner, method, std::move(argument), std::move(done), false);
  });
}

void HomeScreenClient::callOwner(const std::string& owner, const std::string& method,
                                 std::optional<std::string> argument, std::function<void(Answer)> done,
                                 bool againWhenGone) {
  GVariant* arguments = argumentsOf(argument);
  calls_.call({owner, kObjectPath, kInterface, method, arguments, nullptr, timeout_},
              [this, owner, method, argument = std::move(argument), done = std::move(done),
               againWhenGone](const foundation::BusCalls::Reply& reply) mutable {
                const bool gone = reply.errorName == "org.freedesktop.DBus.Error.ServiceUnknown" ||
                                  reply.errorName == "org.freedesktop.DBus.Error.NameHasNoOwner";
                if (!gone || !againWhenGone) return done(answerOf(reply));
                if (trusted_ == owner) trusted_.clear();
                callAsync(method, std::move(argument), std::move(done));
              });
}

void HomeScreenClient::onEvent(std::function<void(const std::string&)> listener) {
  link_->listener = std::move(listener);
  if (subscription_) return;
  foundation::ThreadDefaultContext onMainLoop(bus_.context());
  // From the name's owner only: another process cannot speak for the host.
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_.connection(), busName_.c_str(), kInterface, kEventSignal, kObjectPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        auto* client = static_cast<HomeScreenClient*>(data);
        if (!sender || !client->link_->listener || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) return;
        const gchar* json = nullptr;
        g_variant_get(parameters, "(&s)", &json);
        client->heardEvent(sender, json);
      },
      // No destroy notification: GDBus queues it on the loop, which may never run again, and it does not
      // call back after the unsubscription on this thread, so the client itself is the callback's data.
      this, nullptr);
}

void HomeScreenClient::heardEvent(const std::string& sender, std::string json) {
  Link& link = *link_;
  // A unique name is never given again, so one found to be the host's own stays believed; in order
  // behind the events still held.
  if (!link.asking && sender == trusted_) return link.listener(json);
  if (link.held.size() >= kMaxHeldEvents) return;  // a flood while the bus is asked: dropped
  link.held.push_back({sender, std::move(json), link.asking});
  if (!link.asking) askAboutHeld();
}

void HomeScreenClient::askAboutHeld() {
  Link& link = *link_;
  link.asking = true;
  for (Link::Held& held : link.held) held.afterTheQuestion = false;
  findTrustedOwner([this](std::optional<std::string>, std::string) {
    Link& link = *link_;
    link.asking = false;
    const std::weak_ptr<Link> alive = link_;  // a listener may end the client
    while (!link.held.empty()) {
      // Sent after the question by someone the answer did not name: the bus is asked again.
      if (link.held.front().sender != trusted_ && link.held.front().afterTheQuestion) return askAboutHeld();
      const Link::Held held = std::move(link.held.front());
      link.held.pop_front();
      if (held.sender != trusted_ || !link.listener) continue;
      link.listener(held.json);
      if (alive.expired()) return;
    }
  });
}

}  // namespace hosts::control
