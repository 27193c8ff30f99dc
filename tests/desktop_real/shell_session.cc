/*
 * Builds a private desktop session for tests: a home folder, two D-Bus daemons, and on them a real
 * GNOME, Plasma, sway or X11 desktop run as child processes. The constructor starts the buses and
 * fills env_, the environment handed to children; several start functions append to it, so the
 * order of calls decides what a program sees. Desktops are launched and then polled until they
 * answer, and a failed start returns false with the reason in error_. Restarts, lockers and
 * screenshots work from what the start functions left in the members.
 */
#include "shell_session.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

namespace desktop_real {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChildProcess;

namespace {

constexpr const char* kSystemBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/>
    <allow send_type="method_call"/><allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/><allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/><allow receive_type="method_return"/>
    <allow receive_type="error"/><allow receive_type="signal"/>
  </policy>
</busconfig>
)";

// The first line a daemon prints (its address, its display number); empty when none comes in time.
std::string firstLine(ChildProcess& child, std::chrono::milliseconds limit = 20s) {
  // Waits for the newline and not just for some output, so a half-written address or number is
  // never taken for the whole.
  child.readUntil([&] { return child.out.find('\n') != std::string::npos; }, limit);
  const auto end = child.out.find('\n');
  return end == std::string::npos ? std::string() : child.out.substr(0, end);
}

// Ends the children of `parent` that left its process group (xscreensaver's drawing process makes a
// session of its own, and would outlive its daemon holding the screen).
void endChildrenOf(pid_t parent) {
  // Must run while `parent` is alive: once it is gone the kernel gives its children another
  // parent, and the ppid test below would miss them.
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    // Processes are the entries of /proc with all-digit names; this also makes the stoi() below
    // valid.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...: the name may hold spaces, so read after its last ')'.
    const auto close = line.rfind(')');
    // A process may end between the listing and the read; its line is then empty and it is passed
    // over.
    if (close == std::string::npos) continue;
    // For "42 (a b) S 7 ..." the text left is " S 7 ...", which gives state S and ppid 7.
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) ::kill(static_cast<pid_t>(std::stoi(name)), SIGKILL);
  }
}

// A file that cannot be opened reads as empty.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Each step needs the one before it, so the constructor returns at the first bus that fails,
// leaving the reason in error_ and the later members null.
ShellSession::ShellSession() {
  // XDG_RUNTIME_DIR has to be accessible to its owner alone, hence the mode set after it is made.
  const fs::path runtime = home_ / "runtime";
  fs::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  for (const char* dir : {"config", "data", "cache"}) fs::create_directories(home_ / dir);
  std::ofstream(home_ / "system-bus.conf") << kSystemBusConfig;
  // The folders all point into home_, which keeps the user's real settings out of the session;
  // PATH is the one value taken from the test's own environment. With the dconf backend, settings
  // are stored below XDG_CONFIG_HOME, so a gsettings command and the shell share them.
  env_ = {"HOME=" + home_.path().string(),
          "XDG_RUNTIME_DIR=" + runtime.string(),
          "XDG_CONFIG_HOME=" + (home_ / "config").string(),
          "XDG_DATA_HOME=" + (home_ / "data").string(),
          "XDG_CACHE_HOME=" + (home_ / "cache").string(),
          "GSETTINGS_BACKEND=dconf",
          "LANG=C.UTF-8",
          "NO_AT_BRIDGE=1",
          std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};

  // Each bus a dbus-daemon of its own, its address the first line it prints.
  const auto startBus = [this](std::unique_ptr<ChildProcess>& daemon, const std::string& kind,
                               const std::string& variable) {
    // With --nofork the daemon stays the very process this handle holds, so resetting the handle
    // ends the bus and not merely a launcher.
    daemon = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", kind, "--nofork", "--nopidfile", "--print-address=1"},
        ChildProcess::Options{.environment = env_});
    const std::string address = firstLine(*daemon);
    // A failed bus adds no variable, and the empty address returned below is what tells the
    // constructor to stop.
    if (address.empty()) error_ = "a private bus (" + kind + ") did not start: " + daemon->err;
    else env_.push_back(variable + "=" + address);
    return address;
  };
  // The system bus comes first: its address is then in env_ when the session bus starts, and
  // programs that bus launches inherit it.
  const std::string system =
      startBus(systemBus_, "--config-file=" + (home_ / "system-bus.conf").string(), "DBUS_SYSTEM_BUS_ADDRESS");
  if (system.empty()) return;
  const std::string address = startBus(sessionBus_, "--session", "DBUS_SESSION_BUS_ADDRESS");
  if (address.empty()) return;
  systemBusRef_ = std::make_unique<test_support::PrivateBus>(system);
  services_ = std::make_unique<desktop::testing::ServiceThread>();
  // A connection made by address belongs to this object, unlike the one g_bus_get() shares across
  // the process. The message bus flag makes GLib send the opening Hello, without which the daemon
  // would not route its calls.
  session_.reset(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
  if (!session_) error_ = "the private session bus does not answer";
}

ShellSession::~ShellSession() {
  // The shells first, then what they talk to.
  if (locker_ && lockerCommand_) endChildrenOf(locker_->pid());
  // Its stray children were ended just above, while its pid still named their parent.
  locker_.reset();
  plasma_.reset();
  activities_.reset();
  desktopPrograms_.clear();
  logind_.reset();
  plasma_.reset();
  shell_.reset();
  xserver_.reset();
  displayManager_.reset();
  services_.reset();
  session_.reset();
  sessionBus_.reset();
  systemBus_.reset();
}

// The program gets env_ as it is now; variables added later do not reach it. Give `log` a name
// ending in .log, or shellLog() will not find it. The program leads a group of its own, so its
// helpers can be ended with it.
std::unique_ptr<ChildProcess> ShellSession::startLogged(const std::vector<std::string>& args, const char* log) {
  return std::make_unique<ChildProcess>(
      args, ChildProcess::Options{.environment = env_, .logFile = home_ / log, .ownGroup = true});
}

// Makes a blocking call on the session bus; null means failure, with the method, the name and the
// error text in error_. A floating `args` is consumed by the call, so callers pass g_variant_new()
// directly. Unlike the probes that use NO_AUTO_START, this call lets the bus start the service
// that owns the name.
desktop::VariantRef ShellSession::call(const char* name, const char* path, const char* interface, const char* method,
                                       GVariant* args, std::chrono::milliseconds timeout) {
  GError* raw = nullptr;
  desktop::VariantRef reply(g_dbus_connection_call_sync(session_.get(), name, path, interface, method, args, nullptr,
                                                        G_DBUS_CALL_FLAGS_NONE, static_cast<int>(timeout.count()),
                                                        nullptr, &raw));
  desktop::ErrorRef failure(raw);
  if (!reply) error_ = std::string(method) + " on " + name + ": " + desktop::errorText(failure.get());
  return reply;
}

std::optional<std::string> ShellSession::run(const std::vector<std::string>& args) {
  ChildProcess child(args, ChildProcess::Options{.environment = env_});
  const auto status = child.finish(30s);
  // `status` is an optional: an empty one also differs from 0, so a command that gave no status
  // fails just like one that returned an error.
  if (status != 0) {
    error_ = args[0] + " failed: " + child.err;
    return std::nullopt;
  }
  return child.out;
}

std::optional<std::string> ShellSession::gsetting(const std::string& schema, const std::string& key) {
  auto printed = run({"gsettings", "get", schema, key});
  if (!printed) return std::nullopt;
  std::string text = *printed;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, text.size() - 2);
  return text;
}

// Checks `done` before the clock, so it runs at least once even with a limit of zero. The limit is
// not exact: a `done` that blocks on a bus call can carry the wait past it.
bool ShellSession::waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Handles whatever is pending on the default main context without blocking; GLib callbacks due
    // there would otherwise not run while a test waits.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Gathers the .log files directly in home_, each under a line with its name, in whatever order the
// folder lists them.
std::string ShellSession::shellLog() const {
  std::string log;
  for (const auto& e : fs::directory_iterator(home_.path())) {
    if (e.path().extension() != ".log") continue;
    log += "--- " + e.path().filename().string() + "\n" + readFile(e.path());
  }
  // Keeps the end of the joined text: from 25000 characters the first 5000 are dropped, which may
  // take whole files with them.
  return log.size() > 20000 ? log.substr(log.size() - 20000) : log;
}

// Shared by startGnome() and restartGnome(). The monitors come from gnomeMonitors_, so a restarted
// shell gets the same ones, such as --virtual-monitor 1920x1080.
bool ShellSession::gnomeUp() {
  std::vector<std::string> args{"gnome-shell", "--headless", "--wayland", "--no-x11"};
  for (const auto& m : gnomeMonitors_) {
    args.push_back("--virtual-monitor");
    args.push_back(std::to_string(m.width) + "x" + std::to_string(m.height));
  }
  shell_ = startLogged(args, "gnome-shell.log");
  if (!shell_->started()) {
    error_ = "gnome-shell cannot be run (is the gnome-shell package installed?)";
    return false;
  }
  return answersGetActive(*shell_, "org.gnome.Shell.ScreenShield", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
                          "GNOME Shell did not come up with its screen shield");
}

// Waits until the program answers GetActive, whatever the answer is. Auto-start is off so that the
// question itself does not make the bus launch some other program under that name. `otherwise`
// opens the error text, and the logs follow it.
bool ShellSession::answersGetActive(ChildProcess& program, const char* name, const char* path, const char* interface,
                                    const std::string& otherwise) {
  const bool up = waitFor([&] {
    desktop::VariantRef reply(g_dbus_connection_call_sync(session_.get(), name, path, interface, "GetActive", nullptr,
                                                          nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr,
                                                          nullptr));
    // The program's exit also ends the wait, which spares a crashed shell the full 90 seconds.
    return reply != nullptr || !program.running();
  }, 90s);
  // The wait succeeds on an exit too, so whether the program still runs has to be asked again.
  if (!up || !program.running()) {
    error_ = otherwise + ":\n" + shellLog();
    return false;
  }
  return true;
}

bool ShellSession::startGnome(const std::vector<imaging::Size>& monitors) {
  if (!ready()) return false;
  // GNOME Shell makes a lock screen only where it finds systemd's seats folder (its canLock()).
  if (!fs::is_directory("/run/systemd/seats")) {
    error_ = "GNOME Shell builds its lock screen only on a machine with /run/systemd/seats; this one has none";
    return false;
  }
  // Kept for gnomeUp(), which restartGnome() calls again without any sizes.
  gnomeMonitors_ = monitors;
  // GNOME Shell 43 asks the display manager's version before it builds a lock screen.
  displayManager_ = std::make_unique<desktop::testing::FakeService>(
      *services_, *systemBusRef_, "org.gnome.DisplayManager", "/org/gnome/DisplayManager/Manager",
      "<node><interface name='org.gnome.DisplayManager.Manager'><property name='Version' type='s' access='read'/>"
      "</interface></node>",
      [](const std::string&, GVariant*) -> GVariant* { return nullptr; },
      [](const std::string& name) -> GVariant* { return name == "Version" ? g_variant_new_string("43.0") : nullptr; });
  // The shell must not start before the name is taken, or its question about the version could go
  // unanswered.
  if (!displayManager_->owned()) {
    error_ = "the display manager's stand-in did not get its name";
    return false;
  }
  return gnomeUp();
}

bool ShellSession::restartGnome() {
  shell_->signal(SIGTERM);
  shell_->finish(20s);
  shell_.reset();
  return gnomeUp();
}

bool ShellSession::startPlasma(imaging::Size screen) {
  if (!ready()) return false;
  // Makes takeScreenshot() capture the X root window.
  plasmaSession_ = true;
  // With -displayfd 1 the server chooses a free display number and prints it once it is ready, so
  // sessions running side by side do not clash. A printed 7 becomes DISPLAY=:7.
  xserver_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                               std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24"},
      ChildProcess::Options{.environment = env_, .ownGroup = true});
  const std::string display = firstLine(*xserver_);
  if (display.empty()) {
    error_ = "Xvfb did not start: " + xserver_->err;
    return false;
  }
  env_.push_back("DISPLAY=:" + display);
  for (const char* e : {"XDG_CURRENT_DESKTOP=KDE", "KDE_FULL_SESSION=true", "KDE_SESSION_VERSION=5",
                        "QT_QPA_PLATFORM=xcb", "XDG_SESSION_TYPE=x11"}) {
    env_.push_back(e);
  }
  // Services the bus starts for Plasma (the activity manager) need the display.
  if (!shareEnvironment()) return false;
  plasma_ = startLogged({"plasmashell"}, "plasmashell.log");
  const bool up = waitFor([&] {
    const int desktops = plasmaDesktopsOnScreens();
    // A negative count means no answer yet, which is worth waiting on only while plasmashell runs.
    // An answer of 0 keeps the wait going until a first desktop appears.
    return desktops < 0 ? !plasma_->running() : desktops >= 1;
  }, 90s);
  if (!up || !plasma_->running()) {
    error_ = "plasmashell did not come up with its desktops:\n" + shellLog();
    return false;
  }
  // No locker command is set on the plain Plasma path, so this starts ksmserver.
  return restartLocker();
}

// env_ is only ever appended to, so the last match is the current value; an unset name gives an
// empty string. The "=" in the prefix keeps HOME from matching a longer name that begins with it.
std::string ShellSession::environmentValue(const std::string& name) const {
  std::string value;
  for (const auto& e : env_) {
    if (e.rfind(name + "=", 0) == 0) value = e.substr(name.size() + 1);
  }
  return value;
}

// The bus starts services with its own environment, fixed when the daemon was launched. This hands
// it what was added to env_ since, such as DISPLAY, so call it after adding variables and before
// anything that may activate a service.
bool ShellSession::shareEnvironment() {
  GVariantBuilder activation;
  g_variant_builder_init(&activation, G_VARIANT_TYPE("a{ss}"));
  for (const std::string& e : env_) {
    // Splits at the first "=", since a value may hold more of them, as a bus address like
    // unix:path=/tmp/x does.
    const auto eq = e.find('=');
    g_variant_builder_add(&activation, "{ss}", e.substr(0, eq).c_str(), e.substr(eq + 1).c_str());
  }
  return call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "UpdateActivationEnvironment",
              g_variant_new("(a{ss})", &activation)) != nullptr;
}

// False also covers a bus that did not answer within 2 seconds.
bool ShellSession::owned(const char* name) {
  desktop::VariantRef reply(g_dbus_connection_call_sync(session_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "NameHasOwner",
                                                        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
                                                        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr));
  gboolean has = FALSE;
  if (reply) g_variant_get(reply.get(), "(b)", &has);
  return has;
}

fs::path ShellSession::unprivilegedHome() {
  const fs::path home = home_ / "unprivileged";
  // Set up on the first call only; later calls just return the path, so callers may use this
  // freely to build file names. Giving the folder away takes root.
  if (!fs::exists(home)) {
    fs::create_directories(home);
    // The test's home is root's: the user must reach its own folder through it.
    ::chmod(home_.path().c_str(), 0755);
    if (struct passwd* nobody = ::getpwnam("nobody")) {
      if (::chown(home.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) error_ = "cannot give " + home.string() + " away";
    }
  }
  return home;
}

// setpriv changes the user first, then env sets HOME, since the one in env_ is the test's own
// folder. As `args` follows env, it may begin with a program or with further NAME=value words.
std::vector<std::string> ShellSession::unprivileged(const std::vector<std::string>& args) {
  std::vector<std::string> wrapped{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                   "env", "HOME=" + unprivilegedHome().string()};
  wrapped.insert(wrapped.end(), args.begin(), args.end());
  return wrapped;
}

bool ShellSession::startSway(const std::vector<imaging::Size>& outputs, const std::string& config) {
  if (!ready()) return false;
  // Makes takeScreenshot() use grim.
  swaySession_ = true;
  const fs::path runtime = unprivilegedHome() / "runtime";
  fs::create_directories(runtime);
  std::ofstream(unprivilegedHome() / "sway.conf") << config;
  if (struct passwd* nobody = ::getpwnam("nobody")) {
    // sway runs as nobody, so it must own its runtime folder, where it makes its sockets, and be
    // able to read its configuration.
    for (const fs::path& p : {runtime, unprivilegedHome() / "sway.conf"}) {
      if (::chown(p.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) error_ = "cannot give " + p.string() + " away";
    }
  }
  ::chmod(runtime.c_str(), 0700);
  // The inner env replaces the XDG_RUNTIME_DIR from env_, which is the test user's. The WLR_
  // variables give sway virtual outputs, drawing on the CPU and no need for input devices.
  shell_ = startLogged(unprivileged({"env", "XDG_RUNTIME_DIR=" + runtime.string(), "WLR_BACKENDS=headless",
                                     "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                                     "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs.size()), "sway", "-c",
                                     (unprivilegedHome() / "sway.conf").string()}),
                       "sway.log");
  fs::path socket;
  // The IPC socket appearing is the sign that sway is up. The error_code overload keeps a folder
  // that cannot be listed from throwing in the middle of the wait.
  const bool up = waitFor([&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(runtime, ec)) {
      if (e.path().filename().string().rfind("sway-ipc.", 0) == 0) socket = e.path();
    }
    return !socket.empty() || !shell_->running();
  }, 30s);
  // The wait also succeeds when sway exits, so the socket itself is what must be checked.
  if (!up || socket.empty()) {
    error_ = "sway did not come up (is the sway package installed?):\n" + shellLog();
    return false;
  }
  env_.push_back("SWAYSOCK=" + socket.string());
  env_.push_back("XDG_CURRENT_DESKTOP=sway");
  std::string layout;
  int x = 0;
  // Places the outputs side by side, left to right. Two of 1920x1080 give "output HEADLESS-1 mode
  // 1920x1080 position 0 0; output HEADLESS-2 mode 1920x1080 position 1920 0; ", sent as one
  // swaymsg command.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    layout += "output HEADLESS-" + std::to_string(i + 1) + " mode " + std::to_string(outputs[i].width) + "x" +
              std::to_string(outputs[i].height) + " position " + std::to_string(x) + " 0; ";
    x += outputs[i].width;
  }
  if (!run({"swaymsg", "-s", socket.string(), layout})) return false;
  logind_ = std::make_unique<desktop::testing::FakeLogind>(*services_, *systemBusRef_);
  return true;
}

bool ShellSession::lockSession(bool locked) {
  if (!logind_) return false;
  logind_->setLocked(locked);
  return true;
}

// Wraps a command to run as sway's user with sway's runtime folder and Wayland display. The
// display is looked up at each call, so call this after startSway().
std::vector<std::string> ShellSession::swayClient(const std::vector<std::string>& args) {
  const fs::path runtime = unprivilegedHome() / "runtime";
  std::string display = "wayland-1";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(runtime, ec)) {
    const std::string name = e.path().filename().string();
    // Each socket has a lock file next to it: wayland-1 is taken and wayland-1.lock passed over.
    // With no socket found, the name stays wayland-1.
    if (name.rfind("wayland-", 0) == 0 && e.path().extension() != ".lock") display = name;
  }
  std::vector<std::string> wrapped{"env", "XDG_RUNTIME_DIR=" + runtime.string(), "WAYLAND_DISPLAY=" + display};
  wrapped.insert(wrapped.end(), args.begin(), args.end());
  return unprivileged(wrapped);
}

bool ShellSession::startX11(const std::vector<imaging::Size>& monitors) {
  if (!ready()) return false;
  x11Session_ = true;
  // Kept for layOutMonitors(), which takes no sizes.
  x11Monitors_ = monitors;
  const fs::path config = home_ / "xorg.conf";
  // Room for every layout the tests make; input devices none (the tests type nothing).
  std::ofstream(config) << "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\n"
                           "  Option \"AutoEnableDevices\" \"false\"\n  Option \"DontVTSwitch\" \"true\"\nEndSection\n"
                           "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 256000\nEndSection\n"
                           "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  DefaultDepth 24\n"
                           "  SubSection \"Display\"\n    Depth 24\n    Virtual 4096 2160\n  EndSubSection\nEndSection\n";
  xserver_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xorg", "-config", config.string(), "-displayfd", "1", "-noreset", "-nolisten", "tcp",
                               "-novtswitch", "-sharevts", "-logfile", (home_ / "xorg.txt").string()},
      ChildProcess::Options{.environment = env_, .ownGroup = true});
  const std::string display = firstLine(*xserver_);
  if (display.empty()) {
    error_ = "Xorg with the dummy driver did not start (xserver-xorg-video-dummy installed? run as root?): " +
             xserver_->err.substr(0, 2000);
    return false;
  }
  env_.push_back("DISPLAY=:" + display);
  for (const char* e : {"XDG_SESSION_TYPE=x11", "GDK_BACKEND=x11", "LIBGL_ALWAYS_SOFTWARE=1"}) env_.push_back(e);
  // A mode of each size, as a modeline (the dummy driver shows any whose clock it allows).
  std::set<std::pair<int, int>> sizes;
  // A set, because a mode name may be created once only: two monitors of 1920x1080 share one mode.
  for (const auto& m : monitors) sizes.insert({m.width, m.height});
  for (const auto& [w, h] : sizes) {
    // Adds blanking to the visible size. For 1920x1080 the totals are 2080 and 1110, and at 60
    // frames a second the clock is 2080 * 1110 * 60 / 1e6 = 138.53 MHz.
    const int htotal = w + 160, vtotal = h + 30;
    char clock[32];
    std::snprintf(clock, sizeof clock, "%.2f", htotal * vtotal * 60 / 1e6);
    // The numbers after the clock are size, sync start, sync end and total for each direction:
    // 1920 1968 2000 2080 and 1080 1083 1088 1110 in the same example.
    if (!run({"xrandr", "--newmode", std::to_string(w) + "x" + std::to_string(h), clock, std::to_string(w),
              std::to_string(w + 48), std::to_string(w + 80), std::to_string(htotal), std::to_string(h),
              std::to_string(h + 3), std::to_string(h + 8), std::to_string(vtotal)})) {
      return false;
    }
  }
  // A new mode belongs to no output until it is added to one. Monitor i is the dummy driver's
  // output DUMMYi, here and in layOutMonitors().
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const std::string mode = std::to_string(monitors[i].width) + "x" + std::to_string(monitors[i].height);
    if (!run({"xrandr", "--addmode", "DUMMY" + std::to_string(i), mode})) return false;
  }
  return layOutMonitors();
}

// Sets the whole layout in one xrandr call: the first monitor at the origin and primary, each
// further one to the right of the one before it. The modes must already have been added to the
// outputs, as startX11() does.
bool ShellSession::layOutMonitors() {
  std::vector<std::string> args{"xrandr"};
  for (std::size_t i = 0; i < x11Monitors_.size(); ++i) {
    args.insert(args.end(), {"--output", "DUMMY" + std::to_string(i), "--mode",
                             std::to_string(x11Monitors_[i].width) + "x" + std::to_string(x11Monitors_[i].height)});
    if (i == 0) {
      args.insert(args.end(), {"--pos", "0x0", "--primary"});
    } else {
      args.insert(args.end(), {"--right-of", "DUMMY" + std::to_string(i - 1)});
    }
  }
  return run(args).has_value();
}

// Call after startX11(), whose DISPLAY the programs need. The `ready` parameter hides the member
// function of that name here; it decides when the desktop counts as up.
bool ShellSession::startX11Desktop(const std::string& currentDesktop,
                                   const std::vector<std::vector<std::string>>& programs,
                                   const std::function<bool()>& ready) {
  env_.push_back("XDG_CURRENT_DESKTOP=" + currentDesktop);
  // Comes before the programs, since they may make the bus start services of their own.
  if (!shareEnvironment()) return false;
  for (const auto& args : programs) {
    // The log takes the program's file name: /usr/bin/foo writes to foo.log.
    desktopPrograms_.push_back(startLogged(args, (fs::path(args[0]).filename().string() + ".log").c_str()));
    if (!desktopPrograms_.back()->started()) {
      error_ = args[0] + " cannot be run (is its package installed? see scripts/setup.sh)";
      return false;
    }
  }
  // Having started shows only that the program could be run, not that it has drawn or taken its
  // bus name, hence the wait.
  if (!waitFor(ready, 60s)) {
    error_ = currentDesktop + " did not come up:\n" + shellLog();
    return false;
  }
  return true;
}

bool ShellSession::startLocker(const std::vector<std::string>& args, const std::function<bool()>& up,
                               const char* busName) {
  // Stored so that restartLocker() can run the same command again. A null `busName` becomes an
  // empty string, which turns off the steps there that deal with the name.
  lockerCommand_ = Locker{args, up, busName ? busName : ""};
  return restartLocker();
}

// Uses `name` as the interface too, so it suits services whose two names are equal. No value means
// that nobody gave a usable answer, which is not the same as an inactive locker's false.
std::optional<bool> ShellSession::active(const char* name, const char* path) {
  desktop::VariantRef reply(g_dbus_connection_call_sync(session_.get(), name, path, name, "GetActive", nullptr,
                                                        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000,
                                                        nullptr, nullptr));
  if (!reply) return std::nullopt;
  gboolean on = FALSE;
  g_variant_get(reply.get(), "(b)", &on);
  return on;
}

bool ShellSession::startPlasmaWayland(int outputs, imaging::Size size, int scale) {
  if (!ready()) return false;
  const fs::path kwin = home_ / "kwin_wayland";
  std::error_code ec;
  // The copy in home_ is what gets run; copying does not carry over file capabilities set on the
  // installed program. The target must not exist yet, so this works once per session.
  fs::copy_file("/usr/bin/kwin_wayland", kwin, ec);
  if (ec) {
    error_ = "kwin_wayland is not installed: " + ec.message();
    return false;
  }
  // The name in WAYLAND_DISPLAY must match the --socket argument below, as that is how clients
  // find the compositor.
  for (const char* e : {"XDG_CURRENT_DESKTOP=KDE", "KDE_FULL_SESSION=true", "KDE_SESSION_VERSION=5",
                        "QT_QPA_PLATFORM=wayland", "XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-lumiroll"}) {
    env_.push_back(e);
  }
  if (!shareEnvironment()) return false;
  shell_ = startLogged({kwin.string(), "--virtual", "--output-count", std::to_string(outputs), "--width",
                        std::to_string(size.width), "--height", std::to_string(size.height), "--scale",
                        std::to_string(scale), "--socket", "wayland-lumiroll"},
                       "kwin.log");
  // Here the compositor itself answers for the screen locker, so this wait covers both, and no
  // ksmserver is started.
  if (!answersGetActive(*shell_, "org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver",
                        "kwin_wayland did not come up with its screen locker")) {
    return false;
  }
  activities_ = startLogged({"/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd"}, "kactivitymanagerd.log");
  // Set before restartPlasmaShell(), which waits for this many desktops.
  plasmaScreens_ = outputs;
  return restartPlasmaShell();
}

// Returns -1 when plasmashell does not answer, which callers treat differently from 0, an answer
// without desktops. The script leaves out desktops whose screen is negative, as those are not
// shown on any.
int ShellSession::plasmaDesktopsOnScreens() {
  desktop::VariantRef reply(g_dbus_connection_call_sync(
      session_.get(), "org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript",
      g_variant_new("(s)", "print(desktops().filter(function (d) { return d.screen >= 0; }).length)"),
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr));
  if (!reply) return -1;
  const gchar* count = nullptr;
  // "&s" borrows the text from `reply`, so it is read before the reply is freed.
  g_variant_get(reply.get(), "(&s)", &count);
  return std::atoi(count);
}

// Also does the first start on Wayland. The old shell is dropped before the new one is launched,
// so that the two do not compete for the same bus name.
bool ShellSession::restartPlasmaShell() {
  plasma_.reset();
  plasma_ = startLogged({"plasmashell"}, "plasmashell.log");
  const bool up = waitFor([&] {
    const int desktops = plasmaDesktopsOnScreens();
    // Desktops may appear one after another: with two screens, a count of 1 keeps waiting.
    return desktops < 0 ? !plasma_->running() : desktops >= plasmaScreens_;
  }, 90s);
  if (!up || !plasma_->running()) {
    error_ = "plasmashell did not come up with a desktop on each screen:\n" + shellLog();
    return false;
  }
  return true;
}

// Replaces the locker in one of two ways: with the command from startLocker() if there is one,
// else with ksmserver. Either way the old one is ended and its bus name given time to come free
// before the new one starts.
bool ShellSession::restartLocker() {
  if (lockerCommand_) {
    const Locker& l = *lockerCommand_;
    if (locker_) {
      // Before the reset, while the children can still be found by their parent's pid.
      endChildrenOf(locker_->pid());
      locker_.reset();
    } else if (!l.busName.empty() && owned(l.busName.c_str())) {
      // The desktop's session started its locker: it ends as a person's would.
      desktop::VariantRef pid(call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "GetConnectionUnixProcessID", g_variant_new("(s)", l.busName.c_str())));
      guint32 process = 0;
      // The pid stays 0 if the bus gave none, and the check below then sends nothing. That matters
      // because kill() with 0 would signal the test's own process group.
      if (pid) g_variant_get(pid.get(), "(u)", &process);
      if (process > 0) ::kill(static_cast<pid_t>(process), SIGTERM);
    }
    // A new locker could find the name still taken and give up. The result is not checked: after
    // 20 seconds the start is tried anyway.
    if (!l.busName.empty()) waitFor([&] { return !owned(l.busName.c_str()); }, 20s);
    locker_ = startLogged(l.args, "locker.log");
    // The first test ends the wait early if the locker dies; the second tells that case from
    // success.
    if (!waitFor([&] { return l.up() || !locker_->running(); }, 60s) || !locker_->running()) {
      error_ = l.args[0] + " did not come up:\n" + shellLog();
      return false;
    }
    return true;
  }
  if (locker_) {
    locker_.reset();  // the whole group: ksmserver and its greeter
    // GetNameOwner fails once nobody owns the name, so here a null reply is the sign to go on.
    waitFor([&] {
      return !call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                   g_variant_new("(s)", "org.freedesktop.ScreenSaver"));
    }, 20s);
  }
  locker_ = startLogged({"ksmserver"}, "ksmserver.log");
  return answersGetActive(*locker_, "org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver",
                          "ksmserver's screen locker did not come up");
}

// Copying to the build tree is a convenience: its errors go into `ec` and do not change the
// result, and a picture of the same name is overwritten.
std::optional<fs::path> ShellSession::screenshot(const std::string& name) {
  auto file = takeScreenshot(name);
  // Kept in the build tree for a person to look at.
  std::error_code ec;
  fs::create_directories(LUMIROLL_SCREENSHOTS_DIR, ec);
  if (file) fs::copy_file(*file, fs::path(LUMIROLL_SCREENSHOTS_DIR) / file->filename(), fs::copy_options::overwrite_existing, ec);
  return file;
}

// Chooses the tool by the flags the start functions set: grim for sway, ImageMagick's import for
// an X server, and otherwise a call to GNOME Shell.
std::optional<fs::path> ShellSession::takeScreenshot(const std::string& name) {
  const fs::path file = home_ / (name + ".png");
  if (swaySession_) {
    // grim, as the compositor's own user, writes where that user may.
    const fs::path own = unprivilegedHome() / (name + ".png");
    if (!run(swayClient({"grim", own.string()}))) return std::nullopt;
    // Brings the picture to the path the other desktops use, so callers need not know about the
    // second home.
    fs::copy_file(own, file, fs::copy_options::overwrite_existing);
    return file;
  }
  if (plasmaSession_ || x11Session_) {
    // The root window spans the whole X screen, so all monitors are in one picture.
    if (!run({"import", "-window", "root", file.string()})) return std::nullopt;
    return file;
  }
  // The shell's screenshot is open to a caller owning one of its allowed names.
  desktop::VariantRef owned(call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "RequestName", g_variant_new("(su)", "org.gnome.Screenshot", 4u)));
  if (!owned) return std::nullopt;
  // The two false values leave out the pointer and the flash. The shell writes the file itself, so
  // the path must be one it can reach.
  desktop::VariantRef shot(call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                "org.gnome.Shell.Screenshot", "Screenshot",
                                g_variant_new("(bbs)", FALSE, FALSE, file.c_str())));
  if (!shot) return std::nullopt;
  return file;
}

}  // namespace desktop_real
