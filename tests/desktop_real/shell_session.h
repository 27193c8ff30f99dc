// For the desktop-real tests: a real desktop session, headless, of the test's own. A temporary home
// (config, data, runtime folders), a private system bus and a private session bus, GSettings on the
// real dconf; then either GNOME Shell on Wayland with virtual monitors, or Plasma (plasmashell and
// ksmserver's screen locker) on an Xvfb screen. Everything ends with the object.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/common/gio_ref.h"
#include "platform/imaging/image.h"
#include "testing/child_process.h"
#include "testing/desktop/fake_services.h"
#include "testing/temporary_folder.h"

namespace desktop_real {

class ShellSession {
 public:
  // Makes the home and starts both buses; `ready()` says whether they answer.
  ShellSession();
  ~ShellSession();
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  // GNOME Shell 43, headless, one virtual monitor per size, with a stand-in display manager on the
  // system bus (the shell builds its lock screen only when one answers). True once the shell
  // answers on the bus; the reason in `error()` otherwise.
  bool startGnome(const std::vector<imaging::Size>& monitors);
  // Ends the shell and starts it again, as a shell restart (or update) does.
  bool restartGnome();
  // Plasma on an Xvfb screen of `screen`, and ksmserver for the real screen locker. One monitor only:
  // Qt's X11 screens are RandR outputs, and Xvfb has one (monitors added with `xrandr --setmonitor`
  // are no Qt screens; Xvfb's Xinerama heads all sit at the origin).
  bool startPlasma(imaging::Size screen);
  // Plasma on Wayland: kwin_wayland's virtual backend with `outputs` outputs of `size` side by side
  // (a copy of kwin_wayland without the file capability a container may refuse), its own screen
  // locker, the activity manager and plasmashell. True once the shell has a desktop on each output.
  // At `scale` each output has `size` in layout pixels and size times scale of its own.
  bool startPlasmaWayland(int outputs, imaging::Size size, int scale = 1);
  // Ends plasmashell and starts it again, as a shell crash or update does.
  bool restartPlasmaShell();
  // Ends the screen locker (ksmserver, or the X11 desktop's locker) and starts it again.
  bool restartLocker();

  // Xorg on its dummy video driver (which, unlike Xvfb, has several RandR outputs), one output per
  // size, left to right, the first the primary. Needs root, as Xorg with a configuration of its own does.
  bool startX11(const std::vector<imaging::Size>& monitors);
  // Lays the outputs out as startX11 was asked (a desktop starting may have laid them out its own way).
  bool layOutMonitors();
  // An X11 desktop on startX11's screen, with `XDG_CURRENT_DESKTOP`: its programs started (each a
  // process group, logged under its own name), done once `ready` holds.
  bool startX11Desktop(const std::string& currentDesktop, const std::vector<std::vector<std::string>>& programs,
                       const std::function<bool()>& ready);
  // Starts the session's locker, up once `up` holds (restartLocker starts it again). `busName`: the
  // name it owns on the session bus, if any: a locker the desktop's session started ends through it.
  bool startLocker(const std::vector<std::string>& args, const std::function<bool()>& up, const char* busName);
  // Whether `name` answers GetActive at `path` (interface `name`) as not active / active.
  std::optional<bool> active(const char* name, const char* path);
  // sway on its headless backend with software rendering, as the unprivileged user (sway refuses
  // root), one output per size, left to right, with `config` as its configuration; a stand-in for
  // logind on the private system bus, whose session locks as `lockSession` says. SWAYSOCK and
  // XDG_CURRENT_DESKTOP join the environment.
  bool startSway(const std::vector<imaging::Size>& outputs, const std::string& config);
  bool lockSession(bool locked);
  // A program of the sway session (its Wayland display) run as the unprivileged user.
  std::vector<std::string> swayClient(const std::vector<std::string>& args);
  // `args` run as an unprivileged user (nobody), as a program that refuses root needs (sway;
  // xscreensaver, which locks for no root), its home `unprivilegedHome()`, made for it.
  std::vector<std::string> unprivileged(const std::vector<std::string>& args);
  std::filesystem::path unprivilegedHome();
  // Whether `name` has an owner on the session bus now.
  bool owned(const char* name);

  bool ready() const { return session_ != nullptr; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& home() const { return home_.path(); }
  // One variable of that environment; empty when it is not set.
  std::string environmentValue(const std::string& name) const;
  // The environment a program of this session gets.
  const std::vector<std::string>& environment() const { return env_; }
  GDBusConnection* session() const { return session_.get(); }

  // Makes the environment the bus's activation environment too, so the programs it starts (dconf,
  // a desktop's services) see this session's display and home.
  bool shareEnvironment();
  // A method call on the session bus; its reply, or null with the reason in `error()`.
  desktop::VariantRef call(const char* name, const char* path, const char* interface, const char* method,
                           GVariant* args, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // A program of this session run to its end: its standard output, none when it failed.
  std::optional<std::string> run(const std::vector<std::string>& args);
  // A GSettings key as `gsettings get` prints it, its string value unquoted.
  std::optional<std::string> gsetting(const std::string& schema, const std::string& key);
  // The whole screen, through the shell's own screenshot (GNOME) or the X screen (Plasma); the PNG's
  // path. A copy is kept under build/<preset>/desktop-real-screenshots.
  std::optional<std::filesystem::path> screenshot(const std::string& name);
  // Waits for `done`, iterating this thread's default context meanwhile.
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));
  // The shell's log (its standard output and error), for a failure's message.
  std::string shellLog() const;

 private:
  // How many of the Plasma shell's desktops are on a screen; -1 while the shell does not answer.
  int plasmaDesktopsOnScreens();
  std::unique_ptr<test_support::ChildProcess> startLogged(const std::vector<std::string>& args, const char* log);
  bool gnomeUp();
  // Waits until `name` answers GetActive while `program` runs; false, with `otherwise` and the logs
  // in error(), when it does not.
  bool answersGetActive(test_support::ChildProcess& program, const char* name, const char* path, const char* interface,
                        const std::string& otherwise);
  std::optional<std::filesystem::path> takeScreenshot(const std::string& name);

  test_support::TemporaryFolder home_;
  std::vector<std::string> env_;
  std::string error_;
  std::unique_ptr<test_support::ChildProcess> systemBus_, sessionBus_;
  desktop::GRef<GDBusConnection> session_;
  std::unique_ptr<test_support::PrivateBus> systemBusRef_;
  std::unique_ptr<desktop::testing::ServiceThread> services_;
  std::unique_ptr<desktop::testing::FakeService> displayManager_;
  std::vector<imaging::Size> gnomeMonitors_;
  std::unique_ptr<test_support::ChildProcess> shell_, xserver_, plasma_, locker_, activities_;
  int plasmaScreens_ = 1;
  bool plasmaSession_ = false;
  bool x11Session_ = false;
  bool swaySession_ = false;
  std::unique_ptr<desktop::testing::FakeLogind> logind_;
  std::vector<imaging::Size> x11Monitors_;
  std::vector<std::unique_ptr<test_support::ChildProcess>> desktopPrograms_;
  struct Locker {
    std::vector<std::string> args;
    std::function<bool()> up;
    std::string busName;
  };
  std::optional<Locker> lockerCommand_;
};

}  // namespace desktop_real
