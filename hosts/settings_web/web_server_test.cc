// The server's accept loop when the process runs out of descriptors: it never stops for good.
#include "hosts/settings_web/web_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/foundation/glib_run_loop.h"

namespace hosts::web {
namespace {

using namespace std::chrono_literals;

TEST(WebServer, AcceptingResumesByItselfOnceDescriptorsAreFreeAgain) {
  foundation::GlibRunLoop loop;
  g_main_context_push_thread_default(loop.context());
  {
    WebServer server(loop, "token");
    server.handle("GET", "/ping", [](const Request&) { return Response{200, "text/plain", "pong"}; });
    ASSERT_FALSE(server.listen({"127.0.0.1", 0}));

    // A request waits in the backlog while every descriptor is taken.
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(server.address().port);
    inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    const std::string request = "GET /ping HTTP/1.1\r\nHost: " + server.address().authority() + "\r\nConnection: close\r\n" + kTokenHeader + ": token\r\n\r\n";
    ASSERT_EQ(write(client, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    fcntl(client, F_SETFL, O_NONBLOCK);

    // The undefined-behaviour sanitizer checks an object's type through a pipe the first time it
    // meets it: with no descriptor free it would call the loop no loop. It meets it once before.
    foundation::RunLoop& anyLoop = loop;
    anyLoop.cancel(anyLoop.scheduleAfter(1h, [] {}));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 512);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = dup(0)) >= 0;) taken.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    loop.runUntil([] { return false; }, 300ms);
    char buffer[4096];
    EXPECT_LT(read(client, buffer, sizeof buffer), 0) << "answered without a descriptor";

    for (int fd : taken) close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    std::string reply;
    loop.runUntil([&] {
      for (ssize_t n; (n = read(client, buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
      return reply.find("pong") != std::string::npos;
    }, 5s);
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 200") << reply;
    close(client);
  }
  g_main_context_pop_thread_default(loop.context());
}

}  // namespace
}  // namespace hosts::web
