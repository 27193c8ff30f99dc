#include "platform/foundation/same_user_gate.h"

#include <gio/gio.h>
#include <unistd.h>

#include <utility>

namespace foundation {
namespace {

constexpr const char* kBusName = "org.freedesktop.DBus";

}  // namespace

SameUserGate::SameUserGate(SessionBus& bus) : calls_(bus) {}

SameUserGate::~SameUserGate() = default;

void SameUserGate::check(const std::string& sender, std::function<void(bool)> done) {
  Peer& peer = peers_[sender];
  if (peer.known) {
    done(peer.sameUser);
    return;
  }
  peer.waiting.push_back(std::move(done));
  if (peer.waiting.size() > 1) return;  // asked already

  // The gate's calls end with it, so `this` is safe in their callbacks.
  calls_.call({kBusName, "/org/freedesktop/DBus", kBusName, "GetConnectionUnixUser",
               g_variant_new("(s)", sender.c_str()), "(u)", std::chrono::milliseconds(25000)},
              [this, sender](const BusCalls::Reply& reply) {
                if (reply.value) {
                  guint32 uid = 0;
                  g_variant_get(reply.value, "(u)", &uid);
                  return answered(sender, uid == getuid());
                }
                // A process that posts and ends at once has often left before we ask. Then the bus
                // speaks for it: a session bus of our user admits only our user.
                if (reply.errorName != "org.freedesktop.DBus.Error.NameHasNoOwner") return answered(sender, false);
                calls_.user(kBusName, [this, sender](std::optional<std::uint32_t> uid) {
                  answered(sender, uid && *uid == static_cast<std::uint32_t>(getuid()));
                });
              });
}

void SameUserGate::answered(const std::string& sender, bool sameUser) {
  Peer& peer = peers_[sender];
  peer.known = true;
  peer.sameUser = sameUser;
  auto waiting = std::move(peer.waiting);
  peer.waiting.clear();
  for (auto& done : waiting) done(sameUser);
}

}  // namespace foundation
