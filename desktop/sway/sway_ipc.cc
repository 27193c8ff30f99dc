/*
 * Sends one framed request to the compositor's UNIX socket and blocks until one framed reply is
 * read. Each call makes its own connection and drops it on return, so no state passes between
 * calls. Failures go through one lambda, which fills `why` if it isn't null and returns none.
 */
#include "desktop/sway/sway_ipc.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

#include <cstring>

#include "desktop/common/gio_ref.h"

namespace desktop {
namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
// A char list has no closing NUL, so the magic is 6 bytes; with the 4-byte length and 4-byte type
// the header is 14.
constexpr std::size_t kHeader = sizeof kMagic + 8;
// A reply larger than this is no compositor's.
constexpr std::uint32_t kMostReply = 16u << 20;

}  // namespace

std::optional<std::string> swayRequest(const std::filesystem::path& socket, SwayMessage type,
                                       const std::string& payload, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (socket.empty()) return fail("SWAYSOCK is not set");
  GRef<GSocketClient> client(g_socket_client_new());
  g_socket_client_set_timeout(client.get(), 5);
  GRef<GSocketAddress> address(g_unix_socket_address_new(socket.c_str()));
  GError* raw = nullptr;
  GRef<GSocketConnection> connection(
      g_socket_client_connect(client.get(), G_SOCKET_CONNECTABLE(address.get()), nullptr, &raw));
  ErrorRef error(raw);
  if (!connection) return fail("sway's socket " + socket.string() + " does not answer: " + errorText(error.get()));

  std::string message(kMagic, sizeof kMagic);
  const auto length = static_cast<std::uint32_t>(payload.size());
  const auto kind = static_cast<std::uint32_t>(type);
  // Both fields go out in host byte order, as the i3 protocol has them. The payload "reload" gives
  // length 6 and a 20-byte message.
  message.append(reinterpret_cast<const char*>(&length), 4);
  message.append(reinterpret_cast<const char*>(&kind), 4);
  message += payload;
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));
  if (!g_output_stream_write_all(out, message.data(), message.size(), nullptr, nullptr, &raw)) {
    error.reset(raw);
    return fail("sway's socket: " + errorText(error.get()));
  }
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection.get()));
  char header[kHeader];
  gsize got = 0;
  // GIO returns TRUE with a short count when the stream ends early, so the count is tested as
  // well.
  if (!g_input_stream_read_all(in, header, kHeader, &got, nullptr, &raw) || got != kHeader ||
      std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    error.reset(raw);
    return fail("sway's socket gave no reply");
  }
  std::uint32_t size = 0;
  std::memcpy(&size, header + sizeof kMagic, 4);
  // Tested before the buffer is allocated: a 32-bit length could ask for almost 4 GiB.
  if (size > kMostReply) return fail("sway's reply is too large");
  std::string reply(size, '\0');
  if (!g_input_stream_read_all(in, reply.data(), size, &got, nullptr, &raw) || got != size) {
    error.reset(raw);
    return fail("sway's reply ended early");
  }
  return reply;
}

}  // namespace desktop
