// The owner of a connection's other end, from the kernel; and the web host closing another user's
// connections whatever they send. Running a client as another user needs root.
#include "hosts/settings_web/peer_user.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "hosts/settings_web/web_server.h"
#include "platform/foundation/glib_run_loop.h"
#include "testing/child_process.h"

namespace hosts::web {
namespace {

using namespace std::chrono_literals;

constexpr uid_t kOtherUser = 65534;  // nobody

Endpoint endpointOf(const sockaddr_in& a) {
  Endpoint e;
  e.family = AF_INET;
  std::memcpy(e.address, &a.sin_addr, 4);
  e.port = ntohs(a.sin_port);
  return e;
}

TEST(PeerUser, TheKernelNamesTheOwnerOfTheOtherEnd) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
  socklen_t length = sizeof at;
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(server, 4), 0);
  getsockname(server, reinterpret_cast<sockaddr*>(&at), &length);
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  sockaddr_in mine{};
  length = sizeof mine;
  getsockname(client, reinterpret_cast<sockaddr*>(&mine), &length);

  const PeerUser found = peerUser(endpointOf(mine), endpointOf(at));
  ASSERT_TRUE(std::holds_alternative<PeerFound>(found)) << "the kernel's tables could not be read here";
  EXPECT_EQ(std::get<PeerFound>(found).uid, geteuid());
  // The table read where sock_diag cannot answer says the same.
  std::ifstream table("/proc/net/tcp");
  if (table) {
    const PeerUser read = peerUserInTable(table, endpointOf(mine), endpointOf(at));
    ASSERT_TRUE(std::holds_alternative<PeerFound>(read));
    EXPECT_EQ(std::get<PeerFound>(read).uid, geteuid());
  }
  // The server's own end is not the peer's: asked the wrong way round, nothing matches.
  sockaddr_in nowhere = mine;
  nowhere.sin_port = htons(static_cast<std::uint16_t>(ntohs(mine.sin_port) == 1 ? 2 : 1));
  EXPECT_TRUE(std::holds_alternative<PeerNotFound>(peerUser(endpointOf(nowhere), endpointOf(at))));
  close(client);
  close(server);
}

TEST(PeerUser, IPv6TablesAreReadWordByWord) {
  // ::1 port 40000 talking to ::1 port 7420, owned by uid 1000, as /proc/net/tcp6 prints it.
  std::istringstream table(
      "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when "
      "retrnsmt   uid  timeout inode\n"
      "   0: 00000000000000000000000001000000:9C40 00000000000000000000000001000000:1CFC 01 00000000:00000000 "
      "00:00000000 00000000  1000        0 4711 1 0000000000000000 20 4 30 10 -1\n");
  Endpoint peer, server;
  peer.family = server.family = AF_INET6;
  peer.address[15] = server.address[15] = 1;
  peer.port = 40000;
  server.port = 7420;
  const PeerUser read = peerUserInTable(table, peer, server);
  ASSERT_TRUE(std::holds_alternative<PeerFound>(read));
  EXPECT_EQ(std::get<PeerFound>(read).uid, 1000u);
  std::istringstream again(table.str());
  server.port = 7421;
  EXPECT_TRUE(std::holds_alternative<PeerNotFound>(peerUserInTable(again, peer, server)));
}

TEST(PeerUser, AnotherUsersConnectionIsClosedUnansweredEvenWithTheToken) {
  if (geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root (to run setpriv)";
  foundation::GlibRunLoop loop;
  g_main_context_push_thread_default(loop.context());
  {
    WebServer server(loop, "token");
    server.handle("GET", "/ping", [](const Request&) { return Response{200, "text/plain", "pong"}; });
    ASSERT_FALSE(server.listen({"127.0.0.1", 0}));
    // The client asks with the token: knowing it must not be enough for another user.
    const std::string ask =
        "import socket, sys\n"
        "s = socket.create_connection(('127.0.0.1', int(sys.argv[1])), timeout=10)\n"
        "s.sendall(b'GET /ping HTTP/1.1\\r\\nHost: 127.0.0.1:' + sys.argv[1].encode() + b'\\r\\nX-Lumiroll-Token: token\\r\\n"
        "Connection: close\\r\\n\\r\\n')\n"
        "try:\n"
        "    got = s.recv(100)\n"
        "except OSError:\n"
        "    got = b''\n"
        "print('answered ' + got.decode(errors='replace').splitlines()[0] if got else 'closed')\n";
    const std::string port = std::to_string(server.address().port);
    const std::string user = std::to_string(kOtherUser);
    for (const bool other : {true, false}) {
      std::vector<std::string> args = {"/usr/bin/python3", "-c", ask, port};
      if (other) args.insert(args.begin(), {"setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"});
      test_support::ChildProcess client(args, {.environment = std::vector<std::string>{"HOME=/nonexistent"}});
      ASSERT_TRUE(client.started());
      // The loop serves while the client's answer is read, a little at a time.
      const auto said = [&] { return client.out.find('\n') != std::string::npos; };
      loop.runUntil([&] { return client.readUntil(said, 20ms) || said(); }, 15s);
      EXPECT_EQ(client.finish(), 0) << client.err;
      EXPECT_EQ(client.out, other ? "closed\n" : "answered HTTP/1.1 200 OK\n") << (other ? "another user" : "this user");
    }
    EXPECT_EQ(server.refusedUsers(), 1u);
  }
  g_main_context_pop_thread_default(loop.context());
}

}  // namespace
}  // namespace hosts::web
