/*
 * Shows wallpapers on KDE Plasma by two routes: the desktops through scripts that the running
 * shell evaluates over D-Bus, the lock screen by editing the screen locker's configuration file.
 * Before either is changed, the user's own values are saved under a store name, a place and a key.
 * Each write is then read back, since a call that succeeds does not prove that the value was kept.
 * The two restore functions at the end take the saved values and go the same two routes in
 * reverse.
 */
#include "desktop/kde/kde_wallpaper.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "desktop/common/bus_names.h"
#include "desktop/common/desktop_files.h"
#include "desktop/kde/kconfig_text.h"
#include "desktop/kde/kwin_scales.h"
#include "platform/foundation/session_bus.h"

namespace desktop {
namespace fs = std::filesystem;
using Json = nlohmann::json;
namespace {

// Both store names are written into the saved originals, and the restore picks its entries by
// them; a changed name would orphan the values saved before.
constexpr const char* kPlasmaStore = "plasma";
constexpr const char* kKconfigStore = "kconfig";
constexpr const char* kPluginKey = "wallpaperPlugin";
constexpr const char* kImageKey = "Image";
constexpr const char* kPreviewKey = "PreviewImage";
constexpr const char* kFillModeKey = "FillMode";
constexpr const char* kImagePlugin = "org.kde.image";
// The image plugin's own defaults (its main.xml): what an entry the user never had stands for. Its
// desktop shows PreviewImage unless that is "null", else Image.
constexpr const char* kNoPreview = "null";
// Kept as text like all saved values. It equals the number that plasmaShowScript writes, and the
// restore script converts it with Number().
constexpr const char* kDefaultFillMode = "2";
// A hung shell must not hold the home screen for long.
constexpr int kScriptTimeoutMs = 5000;

const KconfigGroup kLockImageGroup{"Greeter", "Wallpaper", "org.kde.image", "General"};

// A JSON string is a JavaScript string literal; ASCII only, so no line separator slips through.
std::string quoted(const std::string& text) { return Json(text).dump(-1, ' ', true); }

// "Greeter/Wallpaper/org.kde.image/General/Image" names the entry in the saved values.
std::string entryPath(const KconfigGroup& group, const std::string& key) {
  std::string path;
  for (const auto& g : group) path += g + "/";
  return path + key;
}

// Undoes entryPath: "Greeter/Wallpaper/org.kde.image/General/Image" gives four group names and the
// key "Image". The last slash parts group from key, so neither may contain one. A path without a
// group ("Image") or without a key ("Greeter/") gives none.
std::optional<std::pair<KconfigGroup, std::string>> splitEntryPath(const std::string& path) {
  KconfigGroup group;
  std::size_t start = 0;
  for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
    group.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  if (group.empty() || start >= path.size()) return std::nullopt;
  return std::make_pair(group, path.substr(start));
}

}  // namespace

// Builds the script that gives each desktop its picture by id, and `otherUri` to desktops the map
// does not name. PreviewImage is set to "null" because the plugin would otherwise go on showing an
// old preview instead of the new image.
std::string plasmaShowScript(const std::map<std::string, std::string>& uriByDesktop, const std::string& otherUri) {
  // The URIs enter the script as JSON, so quotes or backslashes in a file name cannot end the
  // string early. Ids are compared as strings because JSON object keys are strings.
  return "var images = " + Json(uriByDesktop).dump(-1, ' ', true) + ";\nvar other = " + quoted(otherUri) +
         ";\n"
         "desktops().forEach(function (d) {\n"
         "  var image = images.hasOwnProperty(String(d.id)) ? images[String(d.id)] : other;\n"
         "  d.wallpaperPlugin = \"org.kde.image\";\n"
         "  d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
         "  d.writeConfig(\"Image\", image);\n"
         "  d.writeConfig(\"PreviewImage\", \"null\");\n"
         "  d.writeConfig(\"FillMode\", 2);\n"
         "  d.reloadConfig();\n"
         "});\n";
}

// Builds a script that prints one JSON object per desktop for readDesktops. The image plugin's
// entries are read even where another plugin is active, so they can be saved as well. A desktop on
// no screen has a negative number and is given a zero geometry, as there is none to ask for.
std::string plasmaReadScript() {
  return "var all = [];\n"
         "desktops().forEach(function (d) {\n"
         "  d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
         "  var g = d.screen >= 0 ? screenGeometry(d.screen) : null;\n"
         "  all.push({id: String(d.id), screen: d.screen, x: g ? g.x : 0, y: g ? g.y : 0,\n"
         "            width: g ? g.width : 0, height: g ? g.height : 0, plugin: String(d.wallpaperPlugin),\n"
         "            image: String(d.readConfig(\"Image\", \"\")), preview: String(d.readConfig(\"PreviewImage\", \"\")),\n"
         "            fillMode: String(d.readConfig(\"FillMode\", \"\"))});\n"
         "});\n"
         "print(JSON.stringify(all));\n";
}

// Runs a script in the shell and waits for it, blocking the caller for at most five seconds. None
// means that the call failed, with the reason in `why`; an empty string means that the script ran
// but printed nothing or that the reply held no text. Callers that only write test for none, while
// callers that read must also cope with the empty string.
std::optional<std::string> evaluatePlasmaScript(GDBusConnection* session, const std::string& script,
                                                std::string* why) {
  GError* raw = nullptr;
  VariantRef reply(g_dbus_connection_call_sync(session, kPlasmaShellName, "/PlasmaShell", "org.kde.PlasmaShell",
                                               "evaluateScript", g_variant_new("(s)", script.c_str()), nullptr,
                                               G_DBUS_CALL_FLAGS_NO_AUTO_START, kScriptTimeoutMs, nullptr, &raw));
  // Takes over the error only now, because the call above fills the raw pointer.
  ErrorRef error(raw);
  if (!reply) {
    // The name is looked up only after a failure, to tell a shell that is absent from one that
    // refused the script or took too long.
    if (why) {
      *why = nameHasOwner(session, kPlasmaShellName)
                 ? "the Plasma shell refused the wallpaper script: " + errorText(error.get())
                 : std::string("no Plasma shell (") + kPlasmaShellName + ") is on the session bus";
    }
    return std::nullopt;
  }
  // The call accepts any reply type, so the shape is checked before unpacking. The unpacked text
  // belongs to the reply, hence the copy in the return.
  if (g_variant_is_of_type(reply.get(), G_VARIANT_TYPE("(s)"))) {
    const gchar* printed = nullptr;
    g_variant_get(reply.get(), "(&s)", &printed);
    return std::string(printed);
  }
  return std::string();
}

// The call that does not block: `done` runs later, on failure or cancellation too, and must pass
// its result to plasmaScriptFinish. `data` has to stay valid until then. A reply that is not a
// single string counts as a failed call here, unlike in evaluatePlasmaScript.
void askPlasmaScript(GDBusConnection* session, const std::string& script, GCancellable* cancellable,
                     GAsyncReadyCallback done, gpointer data) {
  g_dbus_connection_call(session, kPlasmaShellName, "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript",
                         g_variant_new("(s)", script.c_str()), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         kScriptTimeoutMs, cancellable, done, data);
}

std::optional<std::string> plasmaScriptFinish(GDBusConnection* session, GAsyncResult* result) {
  VariantRef reply(g_dbus_connection_call_finish(session, result, nullptr));
  // A failure, a timeout and a cancellation all come out as none; the reason is not kept.
  if (!reply) return std::nullopt;
  const gchar* printed = nullptr;
  g_variant_get(reply.get(), "(&s)", &printed);
  return std::string(printed ? printed : "");
}

std::unique_ptr<KdeWallpaper> KdeWallpaper::open(OriginalValues& originals, GDBusConnection* session,
                                                 fs::path screenLockerConfig, std::string* why) {
  // The shell itself may start after the host (both at login): it is reached at each write.
  if (!session) {
    if (why) *why = "there is no session bus";
    return nullptr;
  }
  return std::unique_ptr<KdeWallpaper>(new KdeWallpaper(originals, session, std::move(screenLockerConfig)));
}

// Takes its own reference to the connection, so the caller may drop its one. The session must not
// be null, which open() has checked.
KdeWallpaper::KdeWallpaper(OriginalValues& originals, GDBusConnection* session, fs::path screenLockerConfig)
    : originals_(originals),
      session_(G_DBUS_CONNECTION(g_object_ref(session))),
      screenLockerConfig_(std::move(screenLockerConfig)) {}

namespace {

// One desktop as the shell reported it. After readDesktops the map holds all four saved keys, with
// none for an absent value, so the code below may use at() on them. A screen of -1 means that the
// desktop is on no screen.
struct PlasmaDesktop {
  std::string id;
  int screen = -1;
  std::map<std::string, std::optional<std::string>> values;  // by saved key
};

// Runs the reading script and turns its output into values that can be compared and saved. Empty
// text becomes none, so "never set" has a single form for saving, for showing and for the check
// after a restore.
std::optional<std::vector<PlasmaDesktop>> readDesktops(GDBusConnection* session, std::string* why) {
  auto printed = evaluatePlasmaScript(session, plasmaReadScript(), why);
  if (!printed) return std::nullopt;
  // Parsing without exceptions gives a discarded value for bad or empty text. That is no array, so
  // the next test catches it too.
  const Json desktops = Json::parse(*printed, nullptr, false);
  if (!desktops.is_array()) {
    if (why) *why = "the Plasma shell did not say which wallpapers its desktops show";
    return std::nullopt;
  }
  const auto text = [](const Json& d, const char* key) -> std::optional<std::string> {
    if (!d.contains(key) || !d[key].is_string() || d[key].get<std::string>().empty()) return std::nullopt;
    return d[key].get<std::string>();
  };
  std::vector<PlasmaDesktop> found;
  for (const Json& d : desktops) {
    // A desktop without an id could be neither saved nor found again, so it is left out.
    if (!d.is_object() || !text(d, "id")) continue;
    PlasmaDesktop desktop;
    desktop.id = *text(d, "id");
    desktop.screen = d.contains("screen") && d["screen"].is_number_integer() ? d["screen"].get<int>() : -1;
    desktop.values[kPluginKey] = text(d, "plugin");
    desktop.values[kImageKey] = text(d, "image");
    // An entry never written reads as empty here and as the plugin's "null" in the shell: no preview.
    auto preview = text(d, "preview");
    if (preview == std::string(kNoPreview)) preview.reset();
    desktop.values[kPreviewKey] = preview;
    desktop.values[kFillModeKey] = text(d, "fillMode");
    found.push_back(std::move(desktop));
  }
  return found;
}

// The picture the desktop shows, as its image plugin picks it: the preview image while there is one,
// else the image; none for another plugin (a colour, a slideshow), which shows its own.
std::optional<std::string> shownPicture(const std::map<std::string, std::optional<std::string>>& values) {
  const auto value = [&](const char* key) {
    auto found = values.find(key);
    return found == values.end() ? std::nullopt : found->second;
  };
  // An unknown plugin is taken for the image plugin, so its entries still decide what is shown.
  if (value(kPluginKey).value_or(kImagePlugin) != kImagePlugin) return std::nullopt;
  if (auto preview = value(kPreviewKey)) return preview;
  return value(kImageKey);
}

}  // namespace

MonitorLayout KdeWallpaper::monitors() { return plasmaMonitors(session_.get()); }

// Asks for the geometry only, in the form that plasmaLayout reads; wallpapers are left out.
std::string plasmaScreensScript() {
  return "print(JSON.stringify(desktops().map(function (d) {\n"
         "  var g = d.screen >= 0 ? screenGeometry(d.screen) : null;\n"
         "  return {id: String(d.id), screen: d.screen, x: g ? g.x : 0, y: g ? g.y : 0, width: g ? g.width : 0,\n"
         "          height: g ? g.height : 0};\n"
         "})));\n";
}

// Turns the printed geometry into monitors ordered by Plasma's screen number, with screen 0 as the
// primary one. Text that is no JSON array gives an empty layout. The monitor's id is the desktop's
// id, by which showBackground later assigns the pictures.
MonitorLayout plasmaLayout(const std::string& printed, const ScreenScales& scales) {
  const Json desktops = Json::parse(printed, nullptr, false);
  if (!desktops.is_array()) return {};
  const auto number = [](const Json& d, const char* key) {
    return d.contains(key) && d[key].is_number_integer() ? d[key].get<int>() : 0;
  };
  std::vector<std::pair<int, Monitor>> shown;
  for (const Json& d : desktops) {
    if (!d.is_object() || !d.contains("id") || !d["id"].is_string()) continue;
    const int screen = d.contains("screen") && d["screen"].is_number_integer() ? d["screen"].get<int>() : -1;
    Monitor m{d["id"].get<std::string>(), number(d, "x"), number(d, "y"), {number(d, "width"), number(d, "height")},
              screen == 0};
    // Drops desktops that are on no screen or have no usable size, so each monitor in the layout
    // has a positive area.
    if (screen < 0 || m.size.width <= 0 || m.size.height <= 0) continue;
    // The scripting's geometry is in logical pixels; a scaled screen has more of its own.
    auto scale = scales.find({m.x, m.y});
    // Scales are looked up by the screen's top-left corner. A screen of 1536 by 864 at scale 1.25
    // gets 1920 by 1080 pixels; the tolerance leaves `pixels` untouched when the scale is 1 but
    // for rounding.
    if (scale != scales.end() && std::abs(scale->second - 1.0) > 1e-6) {
      m.pixels = {static_cast<int>(std::lround(m.size.width * scale->second)),
                  static_cast<int>(std::lround(m.size.height * scale->second))};
    }
    shown.emplace_back(screen, std::move(m));
  }
  // The order matters to showBackground, which pairs files with monitors by position.
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  MonitorLayout layout;
  for (auto& [screen, m] : shown) layout.push_back(std::move(m));
  return layout;
}

MonitorLayout plasmaMonitors(GDBusConnection* session) {
  if (!session) return {};
  auto printed = evaluatePlasmaScript(session, plasmaScreensScript(), nullptr);
  if (!printed) return {};
  // A first pass without scales shows whether there is any monitor at all; KWin is asked only
  // then.
  MonitorLayout layout = plasmaLayout(*printed, {});
  return layout.empty() ? layout : plasmaLayout(*printed, kwinScreenScales(session));
}

// The desktops' own wallpapers, read from the shell before the first change of each desktop.
DesktopOutcome KdeWallpaper::rememberDesktops() {
  std::string why;
  auto desktops = readDesktops(session_.get(), &why);
  if (!desktops) return why;
  for (const auto& d : *desktops) {
    const std::string where = "desktop " + d.id;
    for (const auto& [key, value] : d.values) {
      // A value already saved is the user's own. By now the desktop may show a wallpaper set here,
      // and saving that would lose the original. Desktops added since the last call have nothing
      // saved yet and are picked up.
      if (originals_.has(kPlasmaStore, where, key)) continue;
      // A failure ends the work before showBackground sends its script, so no desktop changes
      // without its original on record.
      if (!originals_.remember({kPlasmaStore, where, key, value})) {
        return "cannot save the Plasma desktops' wallpapers in " + originals_.file().string() +
               "; they are left unchanged";
      }
    }
  }
  return std::nullopt;
}

// The handler holds a bare pointer to this object, so it is disconnected before the reference is
// dropped; the monitor could outlive this object if something else still held it.
KdeWallpaper::~KdeWallpaper() {
  if (shellConfigMonitor_) {
    g_signal_handlers_disconnect_by_data(shellConfigMonitor_, this);
    g_object_unref(shellConfigMonitor_);
  }
}

// Watches the file where Plasma keeps its desktops' settings, next to the screen locker's file,
// and calls `changed` after a write. A second call does nothing while a monitor exists, so the
// first callback stays. If no monitor can be made, no change is ever reported.
void KdeWallpaper::watchBackground(GMainContext* context, std::function<void()> changed) {
  if (shellConfigMonitor_) return;
  // A file monitor signals on the context that was the thread's default when it was made.
  std::optional<foundation::ThreadDefaultContext> scope;
  // Without a context the thread's current default is used. The scope lasts to the end of this
  // method, which covers the making of the monitor.
  if (context) scope.emplace(context);
  GFile* file = g_file_new_for_path((screenLockerConfig_.parent_path() / "plasma-org.kde.plasma.desktop-appletsrc").c_str());
  shellConfigMonitor_ = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  g_object_unref(file);
  if (!shellConfigMonitor_) return;
  // Stored before the signal is connected, so that the handler never finds an empty function.
  shellConfigChanged_ = std::move(changed);
  g_signal_connect(shellConfigMonitor_, "changed",
                   G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self) {
                     // The shell writes a new file and renames it over the old one.
                     if (event == G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT || event == G_FILE_MONITOR_EVENT_CREATED ||
                         event == G_FILE_MONITOR_EVENT_RENAMED || event == G_FILE_MONITOR_EVENT_MOVED_IN) {
                       static_cast<KdeWallpaper*>(self)->shellConfigChanged_();
                     }
                   }),
                   this);
}

// Lists what each desktop on a screen shows: the picture, or the plugin's name where there is
// none, so that a switch to a colour or a slideshow is noticed as well. Desktops on no screen are
// skipped. An empty list can also mean that the shell did not answer.
std::vector<std::string> KdeWallpaper::shownBackground() {
  std::string why;
  auto desktops = readDesktops(session_.get(), &why);
  if (!desktops) return {};
  std::vector<std::string> shown;
  for (const auto& d : *desktops) {
    if (d.screen < 0) continue;
    auto picture = shownPicture(d.values);
    shown.push_back(picture ? *picture : d.values.at(kPluginKey).value_or(""));
  }
  return shown;
}

// Takes over what the user has picked since, so that a later restore brings that back and not the
// older choice. `ours` tells the copies made here from the user's pictures.
DesktopOutcome KdeWallpaper::keepBackgroundAsUsersOwn(const std::function<bool(const std::string&)>& ours) {
  std::string why;
  auto desktops = readDesktops(session_.get(), &why);
  if (!desktops) return why;
  for (const auto& d : *desktops) {
    // A desktop still showing Lumiroll's copy keeps the user's values from before.
    if (auto picture = shownPicture(d.values); picture && ours(*picture)) continue;
    const std::string where = "desktop " + d.id;
    for (const char* key : {kPluginKey, kImageKey}) {
      const auto& value = d.values.at(key);
      // Only values already on record are replaced; a desktop never saved is recorded by
      // rememberDesktops before its first change.
      if (!originals_.has(kPlasmaStore, where, key)) continue;
      if (!originals_.replace({kPlasmaStore, where, key, value})) {
        return "cannot keep the Plasma desktops' wallpapers in " + originals_.file().string();
      }
    }
  }
  return std::nullopt;
}

DesktopOutcome KdeWallpaper::showBackground(const MonitorLayout& layout, const std::vector<fs::path>& files) {
  if (files.empty()) return "no wallpaper file";
  // Must come before the script below, which overwrites the very values being saved.
  if (auto failed = rememberDesktops()) return failed;
  std::map<std::string, std::string> uris;
  // The file at each position goes to the monitor at the same position. With three monitors and
  // one file, only the first is named in the map and the other two get the same file through
  // `other`.
  for (std::size_t i = 0; i < layout.size() && i < files.size(); ++i) uris[layout[i].id] = fileUri(files[i]);
  const std::string other = fileUri(files.front());
  std::string why;
  if (!evaluatePlasmaScript(session_.get(), plasmaShowScript(uris, other), &why)) return why;
  auto now = readDesktops(session_.get(), &why);
  if (!now) return why;
  // Checks every desktop the shell has now, including those outside the layout, which should show
  // the first file. A desktop whose picture differs makes the whole call fail.
  for (const auto& d : *now) {
    const auto wanted = uris.count(d.id) ? uris[d.id] : other;
    if (shownPicture(d.values) != wanted) return "the Plasma desktop " + d.id + " did not keep the new wallpaper";
  }
  return std::nullopt;
}

// Changes the lock screen in three stages: save the user's entries, replace the file once with
// both keys changed, then read it again. The text is edited in memory, so a failed save returns
// before the file is touched.
DesktopOutcome KdeWallpaper::showLockScreen(const fs::path& file) {
  const std::string uri = fileUri(file);
  if (uri.empty()) return "the wallpaper file " + file.string() + " has no URI";
  bool readable = true;
  std::string text = readConfigFile(screenLockerConfig_, &readable);
  // An unreadable file must stop here, or the replacement would be built from incomplete text and
  // drop the user's other settings.
  if (!readable) return "cannot read " + screenLockerConfig_.string() + "; the lock screen is left unchanged";
  const std::string where = screenLockerConfig_.string();
  for (const char* key : {kImageKey, kPreviewKey}) {
    // The value saved is read from the text before this key is changed in it. The earlier round
    // changed only the other key, so it is still the user's own.
    if (!originals_.remember({kKconfigStore, where, entryPath(kLockImageGroup, key), kconfigEntry(text, kLockImageGroup, key)})) {
      return "cannot save the lock screen's wallpaper in " + originals_.file().string() + "; it is left unchanged";
    }
    text = withKconfigEntry(text, kLockImageGroup, key, uri);
  }
  std::string why;
  if (!replaceConfigFile(screenLockerConfig_, text, &why)) return why;
  const std::string after = readConfigFile(screenLockerConfig_, &readable);
  if (!readable || kconfigEntry(after, kLockImageGroup, kImageKey) != uri) {
    return screenLockerConfig_.string() + " did not keep the new lock-screen wallpaper";
  }
  return std::nullopt;
}

// Puts the saved values of all desktops back with one script, then reads them back to compare.
// Entries of other stores are ignored, and with nothing saved for Plasma it succeeds without
// calling the shell.
bool restorePlasmaDesktops(const std::vector<OriginalValue>& originals, GDBusConnection* session, std::string* why) {
  // desktop id -> saved key -> value
  std::map<std::string, std::map<std::string, std::optional<std::string>>> desktops;
  for (const auto& v : originals) {
    if (v.store != kPlasmaStore || v.where.rfind("desktop ", 0) != 0) continue;
    // The prefix "desktop " has eight characters, so "desktop 27" gives the id "27" that
    // rememberDesktops put there.
    desktops[v.where.substr(8)][v.key] = v.value;
  }
  if (desktops.empty()) return true;
  // A value the user never had goes back to the plugin's default, so the desktop shows what it
  // showed: the shell's scripting writes entries but removes none.
  const std::map<std::string, std::string> defaults{
      {kPluginKey, kImagePlugin}, {kImageKey, ""}, {kPreviewKey, kNoPreview}, {kFillModeKey, kDefaultFillMode}};
  Json put = Json::object();
  for (const auto& [id, values] : desktops) {
    Json entry = Json::object();
    for (const auto& [key, value] : values) {
      auto fallback = defaults.find(key);
      // A key without a known default is neither written nor checked later.
      if (fallback == defaults.end()) continue;
      entry[key] = value.value_or(fallback->second);
    }
    put[id] = entry;
  }
  // Each value is written only if it was saved, so a partial record leaves the other entries
  // alone. The plugin is set after its entries, and the reload comes last, when everything is in
  // place.
  const std::string script =
      "var saved = " + put.dump(-1, ' ', true) +
      ";\n"
      "desktops().forEach(function (d) {\n"
      "  var s = saved[String(d.id)];\n"
      "  if (!s) return;\n"
      "  d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
      "  if (\"Image\" in s) d.writeConfig(\"Image\", s.Image);\n"
      "  if (\"PreviewImage\" in s) d.writeConfig(\"PreviewImage\", s.PreviewImage);\n"
      "  if (\"FillMode\" in s) d.writeConfig(\"FillMode\", Number(s.FillMode));\n"
      "  if (\"wallpaperPlugin\" in s) d.wallpaperPlugin = s.wallpaperPlugin;\n"
      "  d.reloadConfig();\n"
      "});\n";
  if (!evaluatePlasmaScript(session, script, why)) return false;
  // Read back: each value as it was, the plugin's default for one never had.
  auto now = readDesktops(session, why);
  if (!now) return false;
  for (const auto& d : *now) {
    auto found = desktops.find(d.id);
    // Desktops that have nothing saved are passed over. A saved desktop that no longer exists does
    // not turn up in this loop, nor in the script's, so it causes no failure.
    if (found == desktops.end()) continue;
    for (const auto& [key, value] : found->second) {
      if (!defaults.count(key)) continue;
      // As readDesktops gives them: an empty text and the "null" preview are none.
      std::optional<std::string> want = value;
      // Brings the saved value into the form that reading gives. A missing FillMode was written as
      // "2" and is expected as "2"; a missing Image was written as empty text and is expected as
      // none.
      if (!want && key != kPreviewKey) want = defaults.at(key);
      if (want && want->empty()) want.reset();
      if (key == kPreviewKey && want == std::string(kNoPreview)) want.reset();
      if (d.values.at(key) != want) {
        if (why) *why = "the Plasma desktop " + d.id + " did not take its " + key + " back";
        return false;
      }
    }
  }
  return true;
}

// Puts one entry of the screen locker's file back, or removes it if the user never had it. The
// path and the group come from the saved record, so both are checked before the file is read.
// Other lines keep what they hold now, including changes the user made in the meantime.
bool restoreKconfigEntry(const OriginalValue& original, std::string* why) {
  auto entry = splitEntryPath(original.key);
  if (!entry) {
    if (why) *why = "the saved entry '" + original.key + "' names no configuration entry";
    return false;
  }
  const fs::path file = original.where;
  // The saved values name the one file this desktop writes; nothing else is restored through them.
  if (file.filename() != "kscreenlockerrc" || !file.is_absolute()) {
    if (why) *why = "the saved entry names '" + original.where + "', not a kscreenlockerrc file";
    return false;
  }
  bool readable = true;
  const std::string text = readConfigFile(file, &readable);
  if (!readable) {
    if (why) *why = "cannot read " + file.string();
    return false;
  }
  if (!replaceConfigFile(file, withKconfigEntry(text, entry->first, entry->second, original.value), why)) return false;
  // Reads the file again and compares optionals, so a removed entry matches a saved none.
  if (kconfigEntry(readConfigFile(file, &readable), entry->first, entry->second) != original.value) {
    if (why) *why = file.string() + " did not take its " + original.key + " back";
    return false;
  }
  return true;
}

}  // namespace desktop
