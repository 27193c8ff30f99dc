// `lumiroll demo` as a person runs it: up, reachable, and gone without a trace after SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <glib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/device_install.h"
#include "hosts/control/home_screen_client.h"
#include "platform/foundation/plist.h"
#include "preferences_file/keys.h"
#include "platform/foundation/session_bus.h"

namespace hosts::demo {
namespace {

using namespace std::chrono_literals;

// The binary is looked up beside the deliverables folder: its parent's `bin/lumiroll`.
std::filesystem::path program() { return deliverablesFolder().parent_path() / "bin" / "lumiroll"; }

// Whether a process still runs whose command line names `text`.
bool someProcessNames(const std::string& text) {
  // Entries of /proc without a `cmdline`, and processes that end during the walk, read as an empty
  // string and so do not match. The arguments in `cmdline` are separated by NUL bytes, so `text`
  // has to lie within one argument to be found.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.find(text) != std::string::npos) return true;
  }
  return false;
}

// Runs the built program as a child process, learns its root, web address and bus address from
// what it prints, checks the device through them, then sends SIGTERM and looks for leftovers. The
// printed wording is therefore part of what is tested.
TEST(LiveDemo, StartsItsOwnBusAndBothHostsAndLeavesNothingBehindOnSigterm) {
  ASSERT_TRUE(std::filesystem::exists(program())) << "build the lumiroll target first: " << program();
  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the child; the copy that adddup2 puts on descriptor 1
  // lacks the flag and survives the exec.
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string exe = program().string(), demo = "demo";
  char* argv[] = {exe.data(), demo.data(), nullptr};
  // No session bus in sight: the demo must bring its own.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
        entry.rfind("DISPLAY=", 0) != 0)
      env.push_back(entry);
  }
  // The pointers are taken once `env` is complete, because a growing vector moves its strings and
  // would leave them dangling.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end open, read() would not report end of file if the demo died early.
  close(out[1]);

  std::string printed;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // The marker can arrive split over two reads, so the whole text so far is searched. Polling for
  // 500 ms at a time lets the 30 s deadline be checked while the demo is silent.
  while (printed.find("Ctrl-C stops it.") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd readable{out[0], POLLIN, 0};
    if (poll(&readable, 1, 500) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    printed.append(buffer, static_cast<std::size_t>(n));
  }
  std::smatch root, url, address;
  // The matches point into `printed`, which must stay unchanged while they are used.
  const bool up = std::regex_search(printed, url, std::regex("open (http://127\\.0\\.0\\.1:[0-9]+/)")) &&
                  std::regex_search(printed, root, std::regex("device root  (\\S+)")) &&
                  std::regex_search(printed, address, std::regex("a private one, (\\S+)"));
  // A failed ASSERT leaves the test at once, so the child is killed first.
  if (!up) kill(pid, SIGKILL);
  ASSERT_TRUE(up) << printed;
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(root[1].str()) / "var/mobile/Media/Albums/Travel"));
  EXPECT_TRUE(someProcessNames(root[1].str()));
  // A first visit works: Lumiroll mode has albums for both screens, and the device is unlocked, so
  // the first Lock switches both wallpapers.
  const auto prefs = foundation::plist::readDictionaryFile(std::filesystem::path(root[1].str()) /
                                                           std::filesystem::path(preferences_file::kPath).relative_path());
  ASSERT_TRUE(prefs);
  EXPECT_EQ(prefs->at("albumNameLockscreenLumiroll"), foundation::plist::Value(std::string("Travel")));
  EXPECT_EQ(prefs->at("albumNameHomescreenLumiroll"), foundation::plist::Value(std::string("Family")));
  {
    GMainContext* context = g_main_context_new();
    std::string why;
    auto bus = foundation::SessionBus::connect(context, address[1].str(), &why);
    ASSERT_TRUE(bus) << why;
    control::HomeScreenClient client(*bus, root[1].str());
    bool unlocked = false;
    // Up to 100 tries with 50 ms pauses, about 5 s plus the calls, give the host time to answer.
    // An error, or an answer without "locked", counts as still locked.
    for (int i = 0; i < 100 && !unlocked; ++i) {
      auto answer = client.status();
      unlocked = !answer.error && nlohmann::json::parse(answer.value, nullptr, false).value("locked", true) == false;
      if (!unlocked) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(unlocked) << "the sample device starts locked";
    bus.reset();
    g_main_context_unref(context);
  }

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = -1;
  // waitpid gives 0 and leaves `status` at -1 while the demo runs, so -1 after 300 rounds, about
  // 15 s, means it did not end.
  for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
  if (status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the demo did not end on SIGTERM";
  }
  // The read end stays open until the demo has ended; closed earlier, the demo's last lines could
  // raise SIGPIPE in it.
  close(out[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(std::filesystem::exists(root[1].str()));
  EXPECT_FALSE(someProcessNames(root[1].str())) << "a host of the demo still runs";
  // Its private bus went with it.
  std::string error;
  GMainContext* context = g_main_context_new();
  EXPECT_FALSE(foundation::SessionBus::connect(context, address[1].str(), &error));
  g_main_context_unref(context);
}

}  // namespace
}  // namespace hosts::demo
