// Who holds a TCP port: a refused listen names the process in the way, as far as this user can see.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hosts {

// "python3 (process 1234)" for the process listening on `port` (IPv4 or IPv6, any address), read from
// /proc; "a process of another user" when the socket is there but not one of ours to see; none when no
// listener is found.
std::optional<std::string> portHolder(std::uint16_t port);

}  // namespace hosts
