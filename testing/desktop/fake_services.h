// For tests: small fake desktop services on a private bus, each on a connection of its own and run
// on a ServiceThread: a screensaver that signals ActiveChanged, a Plasma shell that records its
// scripts, logind's session with LockedHint, Mutter's display configuration, the GNOME Shell's version.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "desktop/common/gio_ref.h"
#include "platform/imaging/image.h"
#include "testing/desktop/service_thread.h"

namespace desktop::testing {

// One object on the bus under a well-known name. `handler` answers a method with its reply (a
// floating variant) or null for an error; `property` answers a property Get.
class FakeService {
 public:
  using Handler = std::function<GVariant*(const std::string& method, GVariant* parameters)>;
  using Property = std::function<GVariant*(const std::string& name)>;

  FakeService(ServiceThread& thread, const test_support::PrivateBus& bus, const std::string& name, const std::string& path,
              const std::string& introspection, Handler handler, Property property = {});
  ~FakeService();
  FakeService(const FakeService&) = delete;
  // An object of another service's connection (addObject).
  FakeService(ServiceThread& thread, Property property) : thread_(thread), property_(std::move(property)) {}
  FakeService& operator=(const FakeService&) = delete;

  // Serves another object of the service at `path`, with the first interface of `introspection`,
  // whose properties `property` answers.
  void addObject(const std::string& path, const std::string& introspection, Property property);
  // Broadcasts a signal from this service's object (or another path of its own).
  void emit(const char* interface, const char* signal, GVariant* parameters, const char* path = nullptr);
  bool owned() const { return owned_; }

 private:
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* onGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                         GError** error, gpointer self);

  ServiceThread& thread_;
  GRef<GDBusConnection> connection_;
  std::string path_;
  Handler handler_;
  Property property_;
  guint registration_ = 0;
  bool owned_ = false;
  std::unique_ptr<FakeService> extra_;  // addObject's, answering through its own handlers
  guint extraRegistration_ = 0;
};

class FakeScreenSaver {
 public:
  // `name`: "org.gnome.ScreenSaver" or "org.gnome.Shell.ScreenShield" (interface org.gnome.ScreenSaver,
  // object /org/gnome/ScreenSaver), or "org.freedesktop.ScreenSaver" (object /ScreenSaver). GetActive
  // answers the state last set; it starts unlocked.
  FakeScreenSaver(ServiceThread& thread, const test_support::PrivateBus& bus, const std::string& name);
  // Sets the state and signals it.
  void setActive(bool active);
  // Sets the state without a signal, as a locker that was active before anyone listened.
  void startActive(bool active);

 private:
  std::string name_;
  std::string interface_;
  std::atomic<bool> active_{false};
  FakeService service_;
};

// The shell's desktops as Plasma's read script prints them (id, screen, geometry, plugin, image,
// preview, fillMode). A show or restore script changes them as the real shell would, read from the
// values it assigns.
class FakePlasmaShell {
 public:
  FakePlasmaShell(ServiceThread& thread, const test_support::PrivateBus& bus);
  // The desktops, as a JSON array; any other text is printed as it is, and nothing changes.
  void setDesktops(const std::string& desktops);
  std::vector<std::string> scripts() const;

 private:
  void apply(const std::string& script);

  mutable std::mutex mutex_;
  std::vector<std::string> scripts_;
  nlohmann::json desktops_ = nlohmann::json::array();
  std::optional<std::string> printedRaw_;
  FakeService service_;
};

class FakeLogind {
 public:
  static constexpr const char* kSessionPath = "/org/freedesktop/login1/session/_3";
  FakeLogind(ServiceThread& thread, const test_support::PrivateBus& bus);
  // Signals the session's LockedHint, which its Get then answers (it starts unlocked).
  void setLocked(bool locked);

 private:
  std::atomic<bool> locked_{false};
  FakeService manager_;
};

class FakeDisplayConfig {
 public:
  // Two monitors: a secondary one of `other` first, then the primary one of `primary`; in the layout
  // the primary at the origin, the other at its right.
  FakeDisplayConfig(ServiceThread& thread, const test_support::PrivateBus& bus, imaging::Size primary, imaging::Size other);
  // A new layout, signalled as Mutter does (MonitorsChanged).
  void change(imaging::Size primary, imaging::Size other);
  // The primary monitor at `scale`, the layout in logical pixels (`logical`, Mutter's layout-mode 1)
  // or in the monitors' own (2), signalled.
  void setScale(double scale, bool logical);

 private:
  std::mutex mutex_;
  imaging::Size primary_;
  imaging::Size other_;
  double scale_ = 1;
  bool logical_ = true;
  FakeService service_;
};

class FakeGnomeShell {
 public:
  FakeGnomeShell(ServiceThread& thread, const test_support::PrivateBus& bus, const std::string& version);

 private:
  std::string version_;
  FakeService service_;
};

}  // namespace desktop::testing
