// Which local user is at the other end of a TCP connection, from the kernel's socket tables (as
// `ss -p` finds it): the peer's own socket, looked up by its address and port, has an owner. So a
// server on loopback can refuse every other user outright, whatever they know.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <istream>
#include <string>
#include <variant>

namespace hosts::web {

// A TCP endpoint: an IPv4 or IPv6 address (16 bytes, IPv4 in the first 4) and a port.
struct Endpoint {
  int family = 0;  // AF_INET or AF_INET6
  std::uint8_t address[16] = {};
  std::uint16_t port = 0;
};

// The peer's socket was found: its owner.
struct PeerFound {
  uid_t uid;
};
// The tables were read and hold no such socket: the peer is on another machine, or already gone.
struct PeerNotFound {};
// The tables cannot be read here (no sock_diag and no /proc/net): nothing is known.
struct PeerUnknowable {
  std::string why;
};
using PeerUser = std::variant<PeerFound, PeerNotFound, PeerUnknowable>;

// The owner of the socket whose own address is `peer` and whose remote one is `server` (the other
// end of a connection this process accepted on `server`): asked of NETLINK_SOCK_DIAG, and read from
// /proc/net/tcp{,6} where that cannot answer.
PeerUser peerUser(const Endpoint& peer, const Endpoint& server);
// The same from a table in the form of /proc/net/tcp (or tcp6, for IPv6 endpoints).
PeerUser peerUserInTable(std::istream& table, const Endpoint& peer, const Endpoint& server);

}  // namespace hosts::web
