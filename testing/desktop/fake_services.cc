/*
 * Answers D-Bus calls on a private test bus in place of a desktop's own services, from state that
 * a test sets as it runs. Each fake holds a FakeService, which registers an object from
 * introspection XML and requests a well-known name; GDBus passes incoming calls to static
 * callbacks that forward them to the fake's handlers. The handlers run on the ServiceThread while
 * setters run on the caller's thread, so state that changes is atomic or under a mutex. Setters
 * that signal store the new state first, so a client asking again on the signal reads the new
 * value. The ServiceThread must outlive the fakes, whose destructors run work on it.
 */
#include "testing/desktop/fake_services.h"

#include <nlohmann/json.hpp>

namespace desktop::testing {
namespace {

// Lets a unique_ptr give back the parsed introspection data on every way out of the scope.
struct NodeUnref {
  void operator()(GDBusNodeInfo* n) const {
    if (n) g_dbus_node_info_unref(n);
  }
};

std::string node(const std::string& interfaces) { return "<node>" + interfaces + "</node>"; }

}  // namespace

// The work runs on the service thread because GDBus delivers an object's calls in the main context
// that was the thread default when the object was registered. When the bus can't be reached,
// nothing is registered and `owned()` stays false.
FakeService::FakeService(ServiceThread& thread, const test_support::PrivateBus& bus, const std::string& name,
                         const std::string& path, const std::string& introspection, Handler handler, Property property)
    : thread_(thread), path_(path), handler_(std::move(handler)), property_(std::move(property)) {
  thread_.run([&] {
    connection_ = connect(bus);
    if (!connection_) return;
    std::unique_ptr<GDBusNodeInfo, NodeUnref> info(g_dbus_node_info_new_for_xml(introspection.c_str(), nullptr));
    if (info && info->interfaces && info->interfaces[0]) {
      static const GDBusInterfaceVTable vtable{&FakeService::onCall, &FakeService::onGet, nullptr, {}};
      // `this` becomes the callbacks' `self`, which is how one static vtable serves every
      // instance. The registration keeps its own reference to the interface description, so `info`
      // may go at the end of the scope.
      registration_ = g_dbus_connection_register_object(connection_.get(), path_.c_str(), info->interfaces[0], &vtable,
                                                        this, nullptr, nullptr);
    }
    // The name is requested after the object is registered, so a client that waits for the name to
    // appear finds this object already answering.
    VariantRef reply(g_dbus_connection_call_sync(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "RequestName",
                                                 g_variant_new("(su)", name.c_str(), 4u /* do not queue */),
                                                 G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
    guint32 result = 0;
    if (reply) g_variant_get(reply.get(), "(u)", &result);
    // In the D-Bus protocol 1 means that this connection is now the primary owner. If another
    // connection holds the name, the reply is 3 and `owned_` is false; a failed call leaves
    // `result` at 0, with the same outcome.
    owned_ = result == 1;
  });
}

// The second object shares this service's connection and name but has a FakeService of its own as
// callback data, so its property reads reach `property` and not the main object's. That inner
// service has no connection, and the outer one keeps the registration id and unregisters it.
void FakeService::addObject(const std::string& path, const std::string& introspection, Property property) {
  extra_ = std::make_unique<FakeService>(thread_, std::move(property));
  // Null makes `onCall` answer with an error; an empty std::function would throw when called.
  extra_->handler_ = [](const std::string&, GVariant*) -> GVariant* { return nullptr; };
  thread_.run([&] {
    if (!connection_) return;
    std::unique_ptr<GDBusNodeInfo, NodeUnref> info(g_dbus_node_info_new_for_xml(introspection.c_str(), nullptr));
    if (info && info->interfaces && info->interfaces[0]) {
      static const GDBusInterfaceVTable vtable{&FakeService::onCall, &FakeService::onGet, nullptr, {}};
      extraRegistration_ = g_dbus_connection_register_object(connection_.get(), path.c_str(), info->interfaces[0],
                                                             &vtable, extra_.get(), nullptr, nullptr);
    }
  });
}

// Unregistering on the service thread means that no handler is running at that moment, and none
// starts later on members being destroyed. The objects go before the connection they are
// registered on, and closing it also gives up the bus name.
FakeService::~FakeService() {
  thread_.run([this] {
    if (extraRegistration_) g_dbus_connection_unregister_object(connection_.get(), extraRegistration_);
    if (registration_) g_dbus_connection_unregister_object(connection_.get(), registration_);
    if (connection_) g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
    connection_.reset();
  });
}

// A floating `parameters` is consumed here, and null stands for a signal without arguments. The
// null destination makes it a broadcast.
void FakeService::emit(const char* interface, const char* signal, GVariant* parameters, const char* path) {
  g_dbus_connection_emit_signal(connection_.get(), nullptr, path ? path : path_.c_str(), interface, signal, parameters,
                                nullptr);
  // Emitting only queues the message; the flush waits until it has been written to the bus.
  g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
}

// Runs on the service thread. Each invocation must be answered exactly once, or the caller waits
// until its timeout; returning the value also takes over the handler's floating reply.
void FakeService::onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  GVariant* reply = static_cast<FakeService*>(self)->handler_(method, parameters);
  if (reply) {
    g_dbus_method_invocation_return_value(invocation, reply);
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.lumiroll.Test.Refused", "refused");
  }
}

GVariant* FakeService::onGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                             GError** error, gpointer self) {
  auto* service = static_cast<FakeService*>(self);
  GVariant* value = service->property_ ? service->property_(property) : nullptr;
  // GDBus requires `error` to be set whenever a getter returns null, which here covers both a
  // service without a property handler and a name the handler doesn't know.
  if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no %s", property);
  return value;
}

// `interface_` is initialized before `service_` because the path and the XML are built from it.
// With "org.gnome.Shell.ScreenShield" as the name, the interface becomes "org.gnome.ScreenSaver"
// and the path "/org/gnome/ScreenSaver". The handler needs no check of the method, as GDBus passes
// on only methods in the XML, here GetActive.
FakeScreenSaver::FakeScreenSaver(ServiceThread& thread, const test_support::PrivateBus& bus, const std::string& name)
    : name_(name),
      interface_(name == "org.freedesktop.ScreenSaver" ? name : "org.gnome.ScreenSaver"),
      service_(thread, bus, name, interface_ == "org.gnome.ScreenSaver" ? "/org/gnome/ScreenSaver" : "/ScreenSaver",
               node("<interface name='" + interface_ +
                    "'><method name='GetActive'><arg type='b' direction='out'/></method>"
                    "<signal name='ActiveChanged'><arg type='b'/></signal></interface>"),
               [this](const std::string&, GVariant*) { return g_variant_new("(b)", active_.load()); }) {}

void FakeScreenSaver::setActive(bool active) {
  active_ = active;
  service_.emit(interface_.c_str(), "ActiveChanged", g_variant_new("(b)", active));
}

void FakeScreenSaver::startActive(bool active) { active_ = active; }

namespace {

// The JSON value a script line "var NAME = VALUE;" assigns; null when the script has none.
nlohmann::json assigned(const std::string& script, const std::string& name) {
  const std::string head = "var " + name + " = ";
  const auto at = script.find(head);
  if (at == std::string::npos) return nullptr;
  const auto start = at + head.size();
  const auto end = script.find(";\n", start);
  // For "var other = \"a\";\n" this parses just "\"a\"". The first ";\n" is the end of the value
  // because JSON strings can't hold a raw line break. Text that doesn't parse gives a discarded
  // value instead of an exception, and the callers' type checks then pass over it.
  return nlohmann::json::parse(script.substr(start, end - start), nullptr, false);
}

}  // namespace

FakePlasmaShell::FakePlasmaShell(ServiceThread& thread, const test_support::PrivateBus& bus)
    : service_(thread, bus, "org.kde.plasmashell", "/PlasmaShell",
               node("<interface name='org.kde.PlasmaShell'><method name='evaluateScript'>"
                    "<arg name='script' type='s' direction='in'/><arg type='s' direction='out'/></method></interface>"),
               [this](const std::string& method, GVariant* parameters) -> GVariant* {
                 if (method != "evaluateScript") return nullptr;
                 const gchar* script = nullptr;
                 g_variant_get(parameters, "(&s)", &script);
                 // The lock covers recording, applying and printing, so a test changing the
                 // desktops meanwhile can't mix two states in one reply.
                 std::lock_guard<std::mutex> lock(mutex_);
                 scripts_.emplace_back(script);
                 const std::string& text = scripts_.back();
                 apply(text);
                 const bool prints = text.find("print(") != std::string::npos;
                 // The desktops are printed after `apply`, so a script that both assigns and
                 // prints gets the changed values. The temporary from `dump()` lives until the end
                 // of the full expression, and g_variant_new copies the string before that.
                 return g_variant_new("(s)", prints ? (printedRaw_ ? printedRaw_->c_str() : desktops_.dump().c_str()) : "");
               }) {}

// Call with `mutex_` held. A script assigning both `images` and `other` is a show, which takes
// precedence; otherwise `saved` makes it a restore, and a script with neither changes nothing.
void FakePlasmaShell::apply(const std::string& script) {
  const nlohmann::json images = assigned(script, "images");
  const nlohmann::json other = assigned(script, "other");
  const nlohmann::json saved = assigned(script, "saved");
  if (!desktops_.is_array()) return;
  for (auto& d : desktops_) {
    const std::string id = d.value("id", "");
    if (images.is_object() && other.is_string()) {
      // With images {"1": "a"} and other "b", desktop 1 gets "a" and every other desktop gets "b".
      const std::string image = images.contains(id) ? images[id].get<std::string>() : other.get<std::string>();
      d["plugin"] = "org.kde.image";
      d["image"] = image;
      d["preview"] = "null";
      d["fillMode"] = "2";
    } else if (saved.is_object() && saved.contains(id)) {
      const auto& s = saved[id];
      // The `contains` checks come before `text` because operator[] on a const JSON object
      // requires the key to exist.
      const auto text = [&](const char* key) { return s[key].is_string() ? s[key].get<std::string>() : std::string(); };
      if (s.contains("Image")) d["image"] = text("Image");
      if (s.contains("PreviewImage")) d["preview"] = text("PreviewImage");
      // A missing FillMode leaves the present one, while one that isn't a string, such as null,
      // becomes "2". The plugin differs: it falls back to "org.kde.image" even when its key is
      // missing.
      if (s.contains("FillMode")) d["fillMode"] = s["FillMode"].is_string() ? text("FillMode") : "2";
      d["plugin"] = s.contains("wallpaperPlugin") && s["wallpaperPlugin"].is_string() ? text("wallpaperPlugin")
                                                                                     : "org.kde.image";
    }
  }
}

void FakePlasmaShell::setDesktops(const std::string& desktops) {
  std::lock_guard<std::mutex> lock(mutex_);
  desktops_ = nlohmann::json::parse(desktops, nullptr, false);
  // Raw text from an earlier call would otherwise still be printed in place of the new desktops.
  // Text that isn't JSON leaves `desktops_` discarded, which is no array, so `apply` returns
  // early.
  printedRaw_.reset();
  if (desktops_.is_discarded()) printedRaw_ = desktops;
}

std::vector<std::string> FakePlasmaShell::scripts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return scripts_;
}

// GetSession gives the same session path whatever id is asked for. The session object is added to
// the manager's connection, so both answer under the one bus name.
FakeLogind::FakeLogind(ServiceThread& thread, const test_support::PrivateBus& bus)
    : manager_(thread, bus, "org.freedesktop.login1", "/org/freedesktop/login1",
               node("<interface name='org.freedesktop.login1.Manager'><method name='GetSession'>"
                    "<arg type='s' direction='in'/><arg type='o' direction='out'/></method></interface>"),
               [](const std::string& method, GVariant*) -> GVariant* {
                 if (method != "GetSession") return nullptr;
                 return g_variant_new("(o)", kSessionPath);
               }) {
  manager_.addObject(kSessionPath,
                     node("<interface name='org.freedesktop.login1.Session'>"
                          "<property name='LockedHint' type='b' access='read'/></interface>"),
                     [this](const std::string& name) -> GVariant* {
                       return name == "LockedHint" ? g_variant_new_boolean(locked_.load()) : nullptr;
                     });
}

void FakeLogind::setLocked(bool locked) {
  locked_ = locked;
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&changed, "{sv}", "LockedHint", g_variant_new_boolean(locked));
  // The builder supplies the changed properties together with their values; the null is an empty
  // list of invalidated ones.
  manager_.emit("org.freedesktop.DBus.Properties", "PropertiesChanged",
                g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed, nullptr), kSessionPath);
}

namespace {

// One monitor of GetCurrentState: ((ssss) a(siiddada{sv}) a{sv}), with a current mode of `size` and a
// larger mode that is not current.
GVariant* monitorState(const char* connector, imaging::Size size) {
  GVariantBuilder modes;
  g_variant_builder_init(&modes, G_VARIANT_TYPE("a(siiddada{sv})"));
  const double scales[] = {1.0};
  for (int current = 0; current < 2; ++current) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    if (current) g_variant_builder_add(&props, "{sv}", "is-current", g_variant_new_boolean(TRUE));
    // For a size of 1920 x 1080 the first mode is "bigger" at 3840 x 2160 without "is-current",
    // and the second is "current" at 1920 x 1080 with it. A reader that took the first or the
    // largest mode would get the wrong size.
    const int scale = current ? 1 : 2;
    g_variant_builder_add(&modes, "(siidd@ad@a{sv})", current ? "current" : "bigger", size.width * scale,
                          size.height * scale, 60.0, 1.0,
                          g_variant_new_fixed_array(G_VARIANT_TYPE_DOUBLE, scales, 1, sizeof(double)),
                          g_variant_builder_end(&props));
  }
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  return g_variant_new("((ssss)a(siiddada{sv})a{sv})", connector, "Vendor", "Product", "Serial", &modes, &props);
}

GVariant* logicalMonitor(const char* connector, bool primary, int x, double scale = 1) {
  GVariantBuilder monitors;
  g_variant_builder_init(&monitors, G_VARIANT_TYPE("a(ssss)"));
  // These four strings must equal those in `monitorState`, since they are what ties a logical
  // monitor to its physical one.
  g_variant_builder_add(&monitors, "(ssss)", connector, "Vendor", "Product", "Serial");
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  return g_variant_new("(iiduba(ssss)a{sv})", x, 0, scale, 0u, primary, &monitors, &props);
}

}  // namespace

FakeDisplayConfig::FakeDisplayConfig(ServiceThread& thread, const test_support::PrivateBus& bus, imaging::Size primary,
                                     imaging::Size other)
    : primary_(primary),
      other_(other),
      service_(thread, bus, "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
               node("<interface name='org.gnome.Mutter.DisplayConfig'><method name='GetCurrentState'>"
                    "<arg type='u' direction='out'/>"
                    "<arg type='a((ssss)a(siiddada{sv})a{sv})' direction='out'/>"
                    "<arg type='a(iiduba(ssss)a{sv})' direction='out'/>"
                    "<arg type='a{sv}' direction='out'/></method></interface>"),
               [this](const std::string& method, GVariant*) -> GVariant* {
                 if (method != "GetCurrentState") return nullptr;
                 std::lock_guard<std::mutex> lock(mutex_);
                 GVariant* monitors[] = {monitorState("HDMI-1", other_), monitorState("eDP-1", primary_)};
                 // The other monitor starts where the primary ends, in the layout's own units. A
                 // primary 3840 wide at scale 2 puts it at x = 1920 in logical pixels, or at 3840
                 // otherwise; fractions are cut off, so 2560 at 1.5 gives 1706.
                 const int primaryWidth = logical_ ? static_cast<int>(primary_.width / scale_) : primary_.width;
                 GVariant* logical[] = {logicalMonitor("HDMI-1", false, primaryWidth),
                                        logicalMonitor("eDP-1", true, 0, scale_)};
                 GVariantBuilder props;
                 g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
                 g_variant_builder_add(&props, "{sv}", "layout-mode", g_variant_new_uint32(logical_ ? 1 : 2));
                 return g_variant_new(
                     "(u@a((ssss)a(siiddada{sv})a{sv})@a(iiduba(ssss)a{sv})a{sv})", 1u,
                     g_variant_new_array(G_VARIANT_TYPE("((ssss)a(siiddada{sv})a{sv})"), monitors, 2),
                     g_variant_new_array(G_VARIANT_TYPE("(iiduba(ssss)a{sv})"), logical, 2), &props);
               }) {}

// The lock is released before the signal, so a GetCurrentState that the signal prompts finds both
// new sizes and needn't wait for this call to finish.
void FakeDisplayConfig::change(imaging::Size primary, imaging::Size other) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    primary_ = primary;
    other_ = other;
  }
  service_.emit("org.gnome.Mutter.DisplayConfig", "MonitorsChanged", nullptr);
}

void FakeDisplayConfig::setScale(double scale, bool logical) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    scale_ = scale;
    logical_ = logical;
  }
  service_.emit("org.gnome.Mutter.DisplayConfig", "MonitorsChanged", nullptr);
}

// The interface has no methods, so the method handler just refuses. `version_` needs no lock
// because it doesn't change after construction.
FakeGnomeShell::FakeGnomeShell(ServiceThread& thread, const test_support::PrivateBus& bus, const std::string& version)
    : version_(version),
      service_(thread, bus, "org.gnome.Shell", "/org/gnome/Shell",
               node("<interface name='org.gnome.Shell'><property name='ShellVersion' type='s' access='read'/>"
                    "</interface>"),
               [](const std::string&, GVariant*) -> GVariant* { return nullptr; },
               [this](const std::string& name) -> GVariant* {
                 return name == "ShellVersion" ? g_variant_new_string(version_.c_str()) : nullptr;
               }) {}

}  // namespace desktop::testing
