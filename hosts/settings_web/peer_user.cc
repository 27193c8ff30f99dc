/*
 * Finds the uid that owns the socket whose own address is the peer and whose remote one is the
 * server. peerUser asks the kernel over netlink first; an empty optional from there means no
 * usable answer and leads on to the /proc/net table, while found and not found are both final.
 * Table rows are parsed into the same Endpoint form the caller uses, so a match is a plain
 * comparison.
 */
#include "hosts/settings_web/peer_user.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace hosts::web {
namespace {

// The kernel's answer for the one socket, asked by its exact addresses; none when it cannot answer.
std::optional<PeerUser> askSockDiag(const Endpoint& peer, const Endpoint& server) {
  const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST;
  ask.request.sdiag_family = static_cast<std::uint8_t>(peer.family);
  ask.request.sdiag_protocol = IPPROTO_TCP;
  ask.request.idiag_states = ~0U;
  // The socket's own end is the source, the one it talks to the destination.
  ask.request.id.idiag_sport = htons(peer.port);
  ask.request.id.idiag_dport = htons(server.port);
  // Addresses are already in network order and are copied as they stand; the ports needed htons
  // because Endpoint holds them in host order.
  std::memcpy(ask.request.id.idiag_src, peer.address, sizeof peer.address);
  std::memcpy(ask.request.id.idiag_dst, server.address, sizeof server.address);
  // With no cookie to give, this value makes the kernel match by addresses and ports alone.
  ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  // The kernel answers at once; a receive timeout keeps a broken one from holding the loop.
  timeval wait{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::optional<PeerUser> result;
  if (sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) == sizeof ask) {
    alignas(nlmsghdr) char buffer[8192];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    auto* reply = reinterpret_cast<nlmsghdr*>(buffer);
    // A timeout or error makes n negative and fails here, so the result stays empty and peerUser
    // turns to the table.
    if (n >= static_cast<ssize_t>(sizeof(nlmsghdr)) && NLMSG_OK(reply, static_cast<unsigned>(n))) {
      if (reply->nlmsg_type == SOCK_DIAG_BY_FAMILY && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        result = PeerFound{static_cast<const inet_diag_msg*>(NLMSG_DATA(reply))->idiag_uid};
      } else if (reply->nlmsg_type == NLMSG_ERROR && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
        // ENOENT is a definite answer, that no such socket exists; other errors say nothing about
        // the peer and leave the result empty.
        if (static_cast<const nlmsgerr*>(NLMSG_DATA(reply))->error == -ENOENT) result = PeerNotFound{};
      }
    }
  }
  close(fd);
  return result;
}

// "0100007F:1F40" of /proc/net/tcp: the address's 32-bit words in the machine's order, the port.
bool parseEndpoint(const std::string& text, int family, Endpoint* out) {
  const std::size_t words = family == AF_INET ? 1 : 4;
  // Eight hex digits a word, a colon and four for the port: 13 characters for IPv4, 37 for IPv6.
  if (text.size() != words * 8 + 5 || text[words * 8] != ':') return false;
  out->family = family;
  for (std::size_t i = 0; i < words; ++i) {
    std::uint32_t word = 0;
    if (std::sscanf(text.substr(i * 8, 8).c_str(), "%8x", &word) != 1) return false;
    std::memcpy(out->address + i * 4, &word, 4);
  }
  unsigned port = 0;
  if (std::sscanf(text.c_str() + words * 8 + 1, "%4x", &port) != 1) return false;
  out->port = static_cast<std::uint16_t>(port);
  return true;
}

// All 16 bytes are compared, so an IPv4 endpoint must leave the last 12 zero, as Endpoint's
// initialiser does.
bool same(const Endpoint& a, const Endpoint& b) {
  return a.family == b.family && a.port == b.port && std::memcmp(a.address, b.address, sizeof a.address) == 0;
}

}  // namespace

PeerUser peerUserInTable(std::istream& table, const Endpoint& peer, const Endpoint& server) {
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    uid_t uid = 0;
    // The queue pair and the timer pair are each joined by a colon and read as one word, which
    // makes uid the eighth field; a row too short for it is skipped.
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    Endpoint l, r;
    if (parseEndpoint(local, peer.family, &l) && parseEndpoint(remote, peer.family, &r) && same(l, peer) &&
        same(r, server)) {
      return PeerFound{uid};
    }
  }
  return PeerNotFound{};
}

PeerUser peerUser(const Endpoint& peer, const Endpoint& server) {
  if (auto asked = askSockDiag(peer, server)) return *asked;
  std::ifstream table(peer.family == AF_INET ? "/proc/net/tcp" : "/proc/net/tcp6");
  if (table) return peerUserInTable(table, peer, server);
  return PeerUnknowable{"neither sock_diag nor /proc/net/tcp can be read"};
}

}  // namespace hosts::web
