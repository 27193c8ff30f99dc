// The menu entry's way to the Settings app: the address file a running web host keeps, and
// `lumiroll desktop settings` opening that app, starting one, or saying why not as a notification.
#include "hosts/desktop/settings_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/device_plumbing/device_install.h"
#include "hosts/settings_web/address_file.h"
#include "testing/desktop/fake_services.h"
#include "testing/child_process.h"
#include "testing/temporary_folder.h"

namespace hosts::desktop_host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChildProcess;

// The page tests run the built program as a child process; SetUp stops them with a hint when it is
// not there.
fs::path program() { return deliverablesFolder().parent_path() / "bin" / "lumiroll"; }

// lstat looks at a link itself rather than its target. The mask drops the file type and keeps the
// permission bits, and a path that cannot be read gives 0.
mode_t modeOf(const fs::path& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// A file that does not exist reads as empty text, which waitForOpened relies on before the browser
// has written anything.
std::string contents(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Follows one address file through its life: held by a writer, removed with it, left behind
// without one, and opened up to others.
TEST(AddressFile, IsPrivateHeldByItsWriterAndGoneWithIt) {
  test_support::TemporaryFolder runtime;
  const fs::path folder = runtime.path() / "lumiroll";
  const fs::path root = runtime.path() / "device";
  fs::create_directories(root);
  const std::string address = "http://127.0.0.1:7420/?token=0123abcd";
  std::string why;
  {
    // The inner scope ends the writer's life, so the check after it sees the folder as the
    // destructor leaves it.
    auto published = web::PublishedAddress::publish(folder, root, address, &why);
    ASSERT_TRUE(published) << why;
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(published->file()), 0600u);
    EXPECT_EQ(contents(published->file()), address);
    EXPECT_EQ(web::publishedAddress(folder, root), address);
    // The same device named another way is the same file.
    EXPECT_EQ(web::publishedAddress(folder, root / "." / ""), address);
    // Another root in the same folder has no address of its own, so it must not get this one's.
    EXPECT_FALSE(web::publishedAddress(folder, runtime.path()));
  }
  EXPECT_TRUE(fs::is_empty(folder)) << "the file outlives its writer";

  // A file left by a writer that is gone (nobody holds it) is passed over, as is one others may read.
  std::ofstream(web::addressFileOf(folder, root)) << address;
  // Gives the leftover the private mode a real one has, so that the missing holder is the only
  // reason left to pass it over.
  fs::permissions(web::addressFileOf(folder, root), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(web::publishedAddress(folder, root));
  {
    auto published = web::PublishedAddress::publish(folder, root, address, &why);
    // The leftover file does not stop a new writer from publishing for the same root.
    ASSERT_TRUE(published) << why;
    // The writer still holds the file here, so the refusal that follows can come only from the
    // added read permission.
    fs::permissions(published->file(), fs::perms::group_read, fs::perm_options::add);
    EXPECT_FALSE(web::publishedAddress(folder, root));
  }
  // A folder others can enter is no place for it.
  fs::permissions(folder, fs::perms::group_all, fs::perm_options::add);
  // The folder is now 0770, and publishing must fail with a reason instead of writing the address
  // there.
  EXPECT_FALSE(web::PublishedAddress::publish(folder, root, address, &why));
  EXPECT_NE(why.find("not a folder of this user's alone"), std::string::npos) << why;
}

TEST(SettingsView, TheDeviceViewIsThePathDeviceWithTheQueryKept) {
  EXPECT_EQ(viewAddress("http://127.0.0.1:7420/", SettingsView::Settings), "http://127.0.0.1:7420/");
  EXPECT_EQ(viewAddress("http://127.0.0.1:7420/", SettingsView::Device), "http://127.0.0.1:7420/device");
  // The colons inside the IPv6 brackets must not disturb the search for the path.
  EXPECT_EQ(viewAddress("http://[::1]:7420/?token=ab12", SettingsView::Device), "http://[::1]:7420/device?token=ab12");
  // Without any path, "/device" is appended to the end.
  EXPECT_EQ(viewAddress("http://127.0.0.1:7420", SettingsView::Device), "http://127.0.0.1:7420/device");
}

// A notification service that keeps what it is sent.
struct FakeNotifications {
  FakeNotifications(desktop::testing::ServiceThread& thread, const test_support::PrivateBus& bus)
      : service(thread, bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                "<node><interface name='org.freedesktop.Notifications'><method name='Notify'>"
                "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
                "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
                "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/>"
                "</method></interface></node>",
                [this](const std::string&, GVariant* parameters) -> GVariant* {
                  const gchar *app, *icon, *summary, *body;
                  guint32 replaces;
                  // "&s" borrows the strings from `parameters` without copying, so they are put
                  // into a std::string before the handler returns. The "@" arguments take null
                  // because the test does not look at them.
                  g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr,
                                nullptr, nullptr);
                  // Guards `sent`, which the handler fills and received() copies from the test.
                  std::lock_guard lock(mutex);
                  sent.push_back(std::string(summary) + ": " + body);
                  return g_variant_new("(u)", 1u);
                }) {}
  std::vector<std::string> received() {
    std::lock_guard lock(mutex);
    return sent;
  }
  std::mutex mutex;
  std::vector<std::string> sent;
  // Declared last so that it is built after, and destroyed before, the mutex and the list its
  // handler uses.
  desktop::testing::FakeService service;
};

class DesktopSettingsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first: " << program();
    ASSERT_FALSE(bus.address().empty());
    fs::create_directories(runtime());
    fs::create_directories(bin());
    fs::create_directories(root());
    // The browser: records the address it is asked to open.
    std::ofstream(bin() / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened().string() << "'\n";
    // A file written through ofstream is not executable, and the program could not start it as
    // xdg-open.
    fs::permissions(bin() / "xdg-open", fs::perms::owner_all);
  }
  fs::path runtime() const { return folder.path() / "runtime"; }
  fs::path bin() const { return folder.path() / "bin"; }
  fs::path root() const { return folder.path() / "device"; }
  fs::path opened() const { return folder.path() / "opened"; }
  // bin() comes first in PATH, so the recording script is found before a real xdg-open.
  // XDG_RUNTIME_DIR decides where the address file lies, which the test reads under
  // runtime()/lumiroll.
  std::vector<std::string> environment() const {
    const char* path = std::getenv("PATH");
    return ChildProcess::environmentWith({"XDG_RUNTIME_DIR=" + runtime().string(),
                                          "DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "DISPLAY",
                                          "PATH=" + bin().string() + ":" + (path ? path : "/usr/bin:/bin")});
  }
  // Polls for up to 200 × 50 ms, about 10 seconds, because the program does not wait for the
  // browser it starts and may exit before the script has written its line.
  bool waitForOpened(std::size_t lines) {
    for (int i = 0; i < 200; ++i) {
      std::istringstream text(contents(opened()));
      std::size_t n = 0;
      for (std::string line; std::getline(text, line);) ++n;
      if (n >= lines) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  test_support::TemporaryFolder folder;
  test_support::PrivateBus bus;
};

TEST_F(DesktopSettingsPage, OpensTheAppThatServesTheDeviceElseStartsOne) {
  // Port 0 lets the system choose a free port, so the real address has to be read from the output.
  ChildProcess settings({program().string(), "settings", "--root", root().string(), "--listen", "127.0.0.1:0"},
                        {.environment = environment()});
  std::smatch url;
  ASSERT_TRUE(settings.readUntil([&] { return std::regex_search(settings.out, url, std::regex("\"url\":\"([^\"]+)\"")); }))
      << settings.err;
  // The match only points into settings.out, and `url` is used again below, so the address is
  // copied here.
  const std::string printed = url[1];

  // Run again and again from the menu: each opens the app that runs, and shows no address.
  for (int run = 1; run <= 2; ++run) {
    std::vector<std::string> args{program().string(), "desktop", "settings", "--root", root().string()};
    if (run == 2) args.insert(args.end(), {"--view", "device"});  // the menu entry's action
    ChildProcess menu(args, {.environment = environment()});
    // With an app already running, the command only opens the browser and ends.
    EXPECT_EQ(menu.finish(), 0) << menu.err;
    EXPECT_NE(menu.out.find("the Settings app already serves"), std::string::npos) << menu.out;
    EXPECT_EQ((menu.out + menu.err).find(printed), std::string::npos) << "the address is shown";
    // Waiting here before the next run fixes the order of the recorded lines, which the comparison
    // below depends on.
    ASSERT_TRUE(waitForOpened(static_cast<std::size_t>(run)));
  }
  // The device view's address keeps the login token of the printed one.
  const std::string device = std::regex_replace(printed, std::regex("/(\\?|$)"), "/device$1");
  EXPECT_EQ(contents(opened()), printed + "\n" + device + "\n");

  // Once it stops, its file goes, and the menu entry starts an app of its own.
  settings.signal(SIGTERM);
  // Waiting for the exit makes sure the address file is gone before the next command looks for it.
  EXPECT_EQ(settings.finish(), 0) << settings.err;
  EXPECT_TRUE(fs::is_empty(runtime() / "lumiroll"));
  ChildProcess menu({program().string(), "desktop", "settings", "--root", root().string()}, {.environment = environment()});
  // This command keeps running as the app itself, so the test reads until the address appears
  // instead of waiting for an exit.
  ASSERT_TRUE(menu.readUntil([&] { return std::regex_search(menu.out, url, std::regex("\"url\":\"([^\"]+)\"")); }, 20s))
      << menu.err;
  ASSERT_TRUE(waitForOpened(3));
  EXPECT_EQ(contents(opened()), printed + "\n" + device + "\n" + url[1].str() + "\n");
  // The app started from the menu publishes its own address, so a further run would find it.
  EXPECT_EQ(web::publishedAddress(runtime() / "lumiroll", root()), url[1].str());
}

// The child's standard error is captured rather than a terminal, which is the condition for
// sending a notification.
TEST_F(DesktopSettingsPage, AFailureUnseenInATerminalIsSentAsANotification) {
  desktop::testing::ServiceThread thread;
  FakeNotifications notifications(thread, bus);
  // The service must own its name before the program starts, or the notification would have no
  // receiver.
  ASSERT_TRUE(notifications.service.owned());
  // A device whose library folder is a file: the settings bundle cannot be installed there.
  std::ofstream(root() / "Library") << "not a folder";
  ChildProcess menu({program().string(), "desktop", "settings", "--root", root().string()}, {.environment = environment()});
  EXPECT_EQ(menu.finish(), 1);
  EXPECT_NE(menu.err.find("lumiroll settings: cannot"), std::string::npos) << menu.err;
  // The program waits for the service's reply before it exits, so after finish() the message is
  // already in the list.
  const auto sent = notifications.received();
  // Exactly one: a failed start must not be announced a second time.
  ASSERT_EQ(sent.size(), 1u) << menu.err;
  // The fake joins summary and body with ": ", so this checks the title and that the body is the
  // app's own error line.
  EXPECT_EQ(sent[0].rfind("Lumiroll Settings cannot open: lumiroll settings: cannot", 0), 0u) << sent[0];
}

}  // namespace
}  // namespace hosts::desktop_host
