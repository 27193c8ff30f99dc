#include "hosts/demo/live_demo.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "hosts/control_client/home_screen_client.h"
#include "hosts/demo/sample_photos.h"
#include "hosts/demo/temporary_root.h"
#include "platform/foundation/bus_daemon.h"
#include "platform/foundation/device_root.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/session_bus.h"
#include "preferences_file/keys.h"

namespace hosts::demo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kStartLimit = 20s;
constexpr auto kStopLimit = 10s;

// A host of the demo: a child process in a process group of its own (a Ctrl-C reaches the demo,
// which stops the hosts in order), ended with the demo should the demo die first.
class HostProcess {
 public:
  // Starts `lumiroll ARGS`, its output to `log`; with `commands`, its standard input stays a pipe.
  static std::unique_ptr<HostProcess> start(const std::vector<std::string>& args, const fs::path& log,
                                            bool commands, std::string* error) {
    int in[2] = {-1, -1};
    if (commands && pipe2(in, O_CLOEXEC) != 0) {
      *error = std::strerror(errno);
      return nullptr;
    }
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (logFd < 0) {
      *error = "cannot write " + log.string() + ": " + std::strerror(errno);
      return nullptr;
    }
    std::vector<std::string> words{"/proc/self/exe"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      // Only async-signal-safe calls until exec.
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (in[0] >= 0) {
        dup2(in[0], STDIN_FILENO);
      } else {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
      }
      dup2(logFd, STDOUT_FILENO);
      execv("/proc/self/exe", argv.data());
      _exit(127);
    }
    close(logFd);
    if (in[0] >= 0) close(in[0]);
    if (pid < 0) {
      *error = std::strerror(errno);
      if (in[1] >= 0) close(in[1]);
      return nullptr;
    }
    return std::unique_ptr<HostProcess>(new HostProcess(pid, in[1]));
  }
  ~HostProcess() { stop(); }

  // Writes one command line to its standard input (a host started with `commands`).
  bool send(const std::string& line) {
    if (input_ < 0) return false;
    const std::string text = line + "\n";
    return write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // Whether it has ended by itself (then reaped).
  bool ended() {
    if (pid_ <= 0) return true;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    return false;
  }
  // Asks it to end (`quit` on its commands, else SIGTERM), then by signal when it will not, and at
  // last kills it.
  void stop() {
    bool signalled = false;
    if (input_ >= 0) {
      const char quit[] = "quit\n";
      (void)!write(input_, quit, sizeof quit - 1);
      close(input_);
      input_ = -1;
    } else if (pid_ > 0) {
      kill(pid_, SIGTERM);
      signalled = true;
    }
    if (pid_ <= 0) return;
    const auto start = std::chrono::steady_clock::now();
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      const auto waited = std::chrono::steady_clock::now() - start;
      if (waited > kStopLimit) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      if (!signalled && waited > kStopLimit / 2) {
        kill(pid_, SIGTERM);
        signalled = true;
      }
      std::this_thread::sleep_for(20ms);
    }
    pid_ = -1;
  }

 private:
  HostProcess(pid_t pid, int input) : pid_(pid), input_(input) {}
  pid_t pid_;
  int input_;
};

// The first "listening" event's URL in the web host's log, once it is there.
std::optional<std::string> listeningUrl(const fs::path& log) {
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const auto event = nlohmann::json::parse(line, nullptr, false);
    if (event.is_object() && event.value("event", "") == "listening") return event.value("url", "");
  }
  return std::nullopt;
}

// The sample device's first choices: Lumiroll mode's albums for both screens, so that the first lock
// shows two wallpapers. A choice the device's file holds already is kept.
std::optional<std::string> chooseSampleAlbums(const fs::path& root) {
  const fs::path file = foundation::DeviceRoot(root).resolve(preferences_file::kPath);
  const foundation::plist::WriteOutcome outcome = foundation::plist::updateFile(file, [](foundation::plist::Dictionary& d) {
    bool changed = false;
    for (const auto& [key, album] : {std::pair{"albumNameLockscreenLumiroll", "Travel"}, std::pair{"albumNameHomescreenLumiroll", "Family"}}) {
      if (d.count(key)) continue;
      d[key] = foundation::plist::Value(std::string(album));
      changed = true;
    }
    return changed;
  });
  if (!outcome) return "cannot write the sample device's settings: " + outcome.failure();
  return std::nullopt;
}

// A temporary root the demo made, removed when it ends unless kept.
struct MadeRoot {
  fs::path path;
  bool keep = false;
  ~MadeRoot() {
    if (path.empty() || keep) return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

}  // namespace

int runLiveDemo(const LiveDemoOptions& options, std::ostream& out, std::ostream& err) {
  const std::string prefix = "lumiroll demo: ";
  // The signals that end the demo wait for it to take them, here and not in the hosts.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ending, &before);
  struct RestoreMask {
    sigset_t mask;
    ~RestoreMask() { sigprocmask(SIG_SETMASK, &mask, nullptr); }
  } restoreMask{before};
  // A signal that came while the demo was still coming up ends it there, as cleanly as later.
  const auto signalled = [&ending] {
    timespec now{0, 0};
    return sigtimedwait(&ending, nullptr, &now) > 0;
  };

  // Whatever fails from here on, what the demo made is taken down in reverse: the hosts, the bus, then
  // the temporary root (each is an object whose end undoes it).
  MadeRoot made;
  fs::path root = options.root;
  if (root.empty()) {
    std::string why;
    const auto temporary = makeTemporaryRoot(&why);
    if (!temporary) {
      err << prefix << why << '\n';
      return 1;
    }
    root = made.path = *temporary;
    made.keep = options.keep;
  }
  const std::string removed = made.path.empty() || options.keep ? "" : "; the temporary device is removed";
  if (auto failure = writeSampleAlbums(root / "var/mobile/Media/Albums", {{"Travel", 4}, {"Family", 3}})) {
    err << prefix << *failure << removed << '\n';
    return 1;
  }
  if (auto failure = chooseSampleAlbums(root)) {
    err << prefix << *failure << removed << '\n';
    return 1;
  }

  // The session's bus when it has one, else one of our own, for our hosts only.
  std::unique_ptr<foundation::BusDaemon> ownBus;
  GMainContext* context = g_main_context_new();
  struct ContextRef {
    GMainContext* c;
    ~ContextRef() { g_main_context_unref(c); }
  } contextRef{context};
  std::string why;
  std::unique_ptr<foundation::SessionBus> bus = foundation::SessionBus::connect(context, "", &why);
  if (!bus) {
    ownBus = foundation::BusDaemon::start(&why);
    if (!ownBus) {
      err << prefix << "no session bus, and cannot start one: " << why << removed << '\n';
      return 1;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", ownBus->address().c_str(), 1);
    bus = foundation::SessionBus::connect(context, ownBus->address(), &why);
    if (!bus) {
      err << prefix << "cannot join its own bus: " << why << removed << '\n';
      return 1;
    }
  }

  const fs::path logs = root / "var/log/lumiroll";
  std::error_code ec;
  fs::create_directories(logs, ec);
  std::string failure;
  auto home = HostProcess::start({"springboard", "--root", root.string()}, logs / "springboard.jsonl", true,
                                 &failure);
  if (!home) {
    err << prefix << "cannot start the home-screen host: " << failure << removed << '\n';
    return 1;
  }
  auto settings = HostProcess::start({"settings", "--root", root.string(), "--listen", options.listen},
                                     logs / "settings.jsonl", false, &failure);
  if (!settings) {
    err << prefix << "cannot start the Settings app: " << failure << removed << '\n';
    return 1;
  }

  // Both up: the home screen answers on the bus, the Settings app says where it listens.
  control::HomeScreenClient client(*bus, root);
  std::optional<std::string> url;
  std::optional<std::string> status;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  bool homeEnded = false, settingsEnded = false, interrupted = false;
  while ((!url || !status) && std::chrono::steady_clock::now() < deadline) {
    homeEnded = home->ended();
    settingsEnded = settings->ended();
    interrupted = signalled();
    if (homeEnded || settingsEnded || interrupted) break;
    if (!url) url = listeningUrl(logs / "settings.jsonl");
    if (!status) {
      auto answer = client.status();
      if (!answer.error) status = answer.value;
    }
    if (!url || !status) std::this_thread::sleep_for(100ms);
  }
  if (interrupted) return 0;
  if (!url || !status) {
    // The host that ended is the one that failed (its reason is on standard error, above); else the
    // one still not answering.
    const bool homeFailed = homeEnded || (!settingsEnded && !status);
    const bool ended = homeFailed ? homeEnded : settingsEnded;
    err << prefix << (homeFailed ? "the home-screen host" : "the Settings app")
        << (ended ? " ended before it came up" : " did not come up in time") << removed << '\n';
    return 1;
  }

  // A device in use is unlocked: the first Lock then switches both wallpapers.
  if (!home->send("unlock")) {
    err << prefix << "cannot unlock the sample device" << removed << '\n';
    return 1;
  }

  out << "Lumiroll demo: open " << *url << " in a browser (the Settings app; the device view is its \"Device view\" link)\n"
      << "  device root  " << root.string() << (made.path.empty() || options.keep ? "" : " (removed at the end)") << '\n'
      << "  bus          " << (ownBus ? "a private one, " + ownBus->address() : std::string("the session's")) << '\n'
      << "  logs         " << logs.string() << '\n'
      << "  from a shell " << (ownBus ? "DBUS_SESSION_BUS_ADDRESS='" + ownBus->address() + "' " : std::string())
      << "lumiroll lock --root " << root.string() << "  (also unlock, activator LISTENER, status --text)\n"
      << "Ctrl-C stops it.\n";
  out.flush();

  int exitStatus = 0;
  for (;;) {
    timespec tick{0, 200 * 1000 * 1000};
    if (sigtimedwait(&ending, nullptr, &tick) > 0) break;
    if (home->ended() || settings->ended()) {
      err << prefix << (home->ended() ? "the home-screen host" : "the Settings app") << " ended by itself"
          << (made.path.empty() || options.keep ? "; its log is in " + logs.string() : removed) << '\n';
      exitStatus = 1;
      break;
    }
  }
  // The Settings app first, so its last change reaches a home screen still listening.
  settings->stop();
  home->stop();
  bus.reset();
  ownBus.reset();
  if (!made.path.empty() && options.keep) out << "Lumiroll demo: the device root is kept at " << root.string() << '\n';
  return exitStatus;
}

}  // namespace hosts::demo
