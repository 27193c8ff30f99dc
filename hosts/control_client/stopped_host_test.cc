// A home-screen host stopped by SIGSTOP, as a hung one is: the control commands give up after their
// timeout with the host's silence named, and the web Settings app goes on answering its pages while
// its device view says the host is not answering.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/demo/sample_photos.h"
#include "hosts/device_plumbing/device_install.h"
#include "testing/child_process.h"
#include "testing/private_bus.h"
#include "testing/temporary_folder.h"

// Runs the built program as child processes on a private bus and judges it from outside, by exit
// status, error text, HTTP answers and elapsed time. The fixture supplies one temporary device
// root, which ties host, web app and commands together, while a small socket client speaks HTTP to
// the web app. Order matters: the host must answer and the web app must have printed its address
// before the host is suspended. A device request then stays pending on another thread while pages
// and commands are tried.
extern char** environ;

namespace hosts::control {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::filesystem::path program() { return deliverablesFolder().parent_path() / "bin" / "lumiroll"; }

class StoppedHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(program())) << "build the lumiroll target first: " << program();
    ASSERT_TRUE(bus_.started());
    ASSERT_FALSE(demo::writeSampleAlbums(root_.path() / "var/mobile/Media/Albums", {{"Travel", 2}}));
  }
  std::unique_ptr<test_support::ChildProcess> start(std::vector<std::string> args) {
    args.insert(args.begin(), program().string());
    return std::make_unique<test_support::ChildProcess>(args, test_support::ChildProcess::Options{
                                                                  .environment = bus_.childEnvironment(environ)});
  }
  struct Ran {
    std::optional<int> status;
    std::string err;
    Clock::duration took;
  };
  // The root option goes in right after the command name, so `args` must not be empty: {"lock",
  // "--timeout", "1"} becomes lock --root ROOT --timeout 1. The time taken includes launching the
  // process. The 60s wait lies far above the limits checked below, so a slow command fails on its
  // time.
  Ran control(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--root", root_.path().string()});
    const auto begin = Clock::now();
    auto p = start(args);
    Ran ran;
    ran.status = p->finish(60s);
    ran.err = p->err;
    ran.took = Clock::now() - begin;
    return ran;
  }

  // Declared before the bus, so the folder is destroyed after it.
  test_support::TemporaryFolder root_;
  test_support::PrivateBus bus_;
};

// One request on its own connection: the status line and body.
std::pair<int, std::string> request(std::uint16_t port, const std::string& head, const std::string& body = "") {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
  std::string raw;
  if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
    // `head` must end with a line break, as further headers are appended straight to it. Asking
    // for the connection to be closed is what lets the read loop end.
    const std::string sent = head + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    (void)!write(fd, sent.data(), sent.size());
    char buffer[8192];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) raw.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  const auto end = raw.find("\r\n\r\n");
  // In "HTTP/1.1 504 ..." the code fills positions 9 to 11, hence at least 12 characters. A failed
  // connection leaves `raw` empty and gives status 0.
  if (raw.size() < 12 || end == std::string::npos) return {0, raw};
  return {std::stoi(raw.substr(9, 3)), raw.substr(end + 4)};
}

TEST_F(StoppedHostTest, CommandsGiveUpAfterTheirTimeoutAndTheWebAppAnswersMeanwhile) {
  auto host = start({"springboard", "--root", root_.path().string()});
  // The loop also ends when its 100 tries run out, so the next line asks once more to tell the two
  // cases apart.
  for (int i = 0; i < 100 && control({"status"}).status != 0; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(control({"status"}).status, 0) << "the host did not come up";
  // Port 0 lets the system pick a free port; the real one is read from the printed URL.
  auto settings = start({"settings", "--root", root_.path().string(), "--listen", "127.0.0.1:0"});
  std::smatch found;
  std::string url;
  ASSERT_TRUE(settings->readUntil([&] {
    static const std::regex listening(R"re("url":"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)")re");
    return std::regex_search(settings->out, found, listening);
  }));
  // `found` points into the child's output buffer, so port and token are copied out before more
  // output is read.
  const auto port = static_cast<std::uint16_t>(std::stoi(found[1]));
  const std::string token = found[2];
  const std::string authority = "127.0.0.1:" + std::to_string(port);
  const std::string proof = "Host: " + authority + "\r\nX-Lumiroll-Token: " + token + "\r\n";

  // A stopped process keeps its connections open, unlike one that has ended. The checks from here
  // on are non-fatal, so a failed one still reaches the SIGCONT.
  host->signal(SIGSTOP);
  // The web app: a device request waits for the host at most its deadline, the pages not at all.
  auto device = std::async(std::launch::async, [&] {
    const auto begin = Clock::now();
    auto answer = request(port, "POST /api/device HTTP/1.1\r\n" + proof + "Origin: http://" + authority + "\r\n",
                          R"({"op": "lock"})");
    return std::pair{answer, Clock::now() - begin};
  });
  // Gives the device request time to be pending, so that pages queued behind it would miss their
  // 1s limit.
  std::this_thread::sleep_for(200ms);
  for (const char* path : {"/assets/app.css", "/device", "/"}) {
    const auto begin = Clock::now();
    EXPECT_EQ(request(port, std::string("GET ") + path + " HTTP/1.1\r\n" + proof).first, 200) << path;
    EXPECT_LT(Clock::now() - begin, 1s) << path << " waited for the stopped host";
  }
  const auto begin = Clock::now();
  EXPECT_EQ(request(port, "POST /api/page HTTP/1.1\r\n" + proof + "Origin: http://" + authority + "\r\n",
                    R"({"tab": "tab-stopped-1", "path": []})").first, 200);
  EXPECT_LT(Clock::now() - begin, 1s);

  // The commands, with a short timeout each and once with the default.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"lock", "--timeout", "1"}, {"status", "--timeout", "0.5"},
        {"activator", "--timeout", "1", "com.dervaki.lumirollevent.switchlumirollwallpapers"}, {"unlock"}}) {
    const Ran ran = control(command);
    EXPECT_EQ(ran.status, 1) << command[0];
    EXPECT_NE(ran.err.find("lumiroll " + command[0] + ": the home-screen host is not answering"), std::string::npos) << ran.err;
    EXPECT_NE(ran.err.find("--timeout SECONDS"), std::string::npos) << ran.err;
    // Only the bare unlock uses the default timeout and gets the longer limit.
    const auto limit = command.size() > 1 ? 4s : 14s;
    EXPECT_LT(ran.took, limit) << command[0];
  }
  // The wait was measured inside the task, so the time spent on the commands above does not count.
  const auto [answer, waited] = device.get();
  EXPECT_EQ(answer.first, 504) << answer.second;
  EXPECT_EQ(answer.second, "the home-screen host is not answering\n");
  EXPECT_LT(waited, 8s);

  // Going on, the host answers again.
  host->signal(SIGCONT);
  const Ran again = control({"status"});
  EXPECT_EQ(again.status, 0) << again.err;
  // A malformed timeout exits with 2, distinct from the 1 of a silent host.
  EXPECT_EQ(control({"lock", "--timeout", "abc"}).status, 2);
}

}  // namespace
}  // namespace hosts::control
