/*
 * Sets the wallpaper of the Plasma desktops and of the screen locker, and puts the user's own
 * back. Showing turns the file into a URI, which goes either into a script run by the shell over
 * D-Bus or into the locker's configuration text. On both paths the old value is recorded in
 * OriginalValues first, and the change is dropped when that fails. The restore functions work from
 * the recorded values alone, without a KdeWallpaper, so the formats of `where` and `key` written
 * here must match what they parse.
 */
#include "platform/desktop/kde_wallpaper.h"

#include <glib.h>

#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/desktop/bus_names.h"
#include "platform/desktop/kconfig_text.h"
#include "platform/foundation/replace_file.h"

namespace desktop {
namespace fs = std::filesystem;
using Json = nlohmann::json;
namespace {

constexpr const char* kPlasmaStore = "plasma";
constexpr const char* kKconfigStore = "kconfig";
constexpr const char* kPluginKey = "wallpaperPlugin";
constexpr const char* kImageKey = "Image";
// A hung shell must not hold the home screen for long.
constexpr int kScriptTimeoutMs = 5000;

const KconfigGroup kLockImageGroup{"Greeter", "Wallpaper", "org.kde.image", "General"};

// A JSON string is a JavaScript string literal; ASCII only, so no line separator slips through.
std::string quoted(const std::string& text) { return Json(text).dump(-1, ' ', true); }

// "Greeter/Wallpaper/org.kde.image/General/Image" names the entry in the saved values.
std::string entryPath(const KconfigGroup& group, const std::string& key) {
  // The parts are joined unescaped, so none may contain a slash: splitEntryPath cuts at each one.
  std::string path;
  for (const auto& g : group) path += g + "/";
  return path + key;
}

// The text after the last slash is the key and each part before it a group: "General/Image" gives
// the group {General} and the key Image. "Image" has no group and "General/" has no key, so both
// give none.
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

// A missing file counts as readable and gives empty text, so a first entry can still be written. A
// file that exists but cannot be opened clears `readable`; callers must then stop, or they would
// replace its contents with a single entry.
std::string readText(const fs::path& file, bool* readable) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code ec;
  *readable = in.good() || in.eof() || !fs::exists(file, ec);
  return text;
}

bool writeText(const fs::path& file, const std::string& text, std::string* why) {
  // The screen locker reads the old file or the new one, never a part; the file keeps its permissions.
  std::error_code ec;
  const auto status = fs::status(file, ec);
  // A file that does not exist yet is created with 0600, for its owner alone.
  const mode_t mode = fs::exists(status) ? static_cast<mode_t>(status.permissions() & fs::perms::mask) : 0600;
  auto failure = foundation::replaceFile(file, text, mode);
  if (failure && why) *why = failure->message();
  return !failure;
}

// GLib makes URIs from absolute paths only; for a relative one it returns null, which becomes an
// empty string here. Special characters are percent-encoded, so a space becomes %20 and a double
// quote %22.
std::string fileUri(const fs::path& file) {
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

}  // namespace

// writeConfig writes to the group chosen by currentConfigGroup, so the group has to be set before
// it.
std::string plasmaShowScript(const std::string& imageUri) {
  return "var image = " + quoted(imageUri) +
         ";\n"
         "desktops().forEach(function (d) {\n"
         "  d.wallpaperPlugin = \"org.kde.image\";\n"
         "  d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
         "  d.writeConfig(\"Image\", image);\n"
         "});\n";
}

// The id is turned into a string because rememberDesktops skips entries whose id is not one. A
// desktop without an Image entry reports an empty image.
std::string plasmaReadScript() {
  return "var all = [];\n"
         "desktops().forEach(function (d) {\n"
         "  d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
         "  all.push({id: String(d.id), plugin: String(d.wallpaperPlugin), image: String(d.readConfig(\"Image\", \"\"))});\n"
         "});\n"
         "print(JSON.stringify(all));\n";
}

std::optional<std::string> evaluatePlasmaScript(GDBusConnection* session, const std::string& script,
                                                std::string* why) {
  GError* raw = nullptr;
  // Blocks the calling thread for up to kScriptTimeoutMs. Without auto-start, the call cannot
  // launch a shell that has gone away since open().
  VariantRef reply(g_dbus_connection_call_sync(session, kPlasmaShellName, "/PlasmaShell", "org.kde.PlasmaShell",
                                               "evaluateScript", g_variant_new("(s)", script.c_str()), nullptr,
                                               G_DBUS_CALL_FLAGS_NO_AUTO_START, kScriptTimeoutMs, nullptr, &raw));
  ErrorRef error(raw);
  if (!reply) {
    if (why) *why = "the Plasma shell refused the wallpaper script: " + errorText(error.get());
    return std::nullopt;
  }
  // Only a failed call gives none. A reply of another shape gives empty text, which still counts
  // as success for the callers that ignore the output.
  if (g_variant_is_of_type(reply.get(), G_VARIANT_TYPE("(s)"))) {
    const gchar* printed = nullptr;
    g_variant_get(reply.get(), "(&s)", &printed);
    return std::string(printed);
  }
  return std::string();
}

std::unique_ptr<KdeWallpaper> KdeWallpaper::open(OriginalValues& originals, foundation::Log& log,
                                                 GDBusConnection* session, fs::path screenLockerConfig,
                                                 std::string* why) {
  if (!nameHasOwner(session, kPlasmaShellName)) {
    if (why) *why = std::string("no Plasma shell (") + kPlasmaShellName + ") is on the session bus";
    return nullptr;
  }
  // The constructor is private, out of reach of std::make_unique.
  return std::unique_ptr<KdeWallpaper>(new KdeWallpaper(originals, log, session, std::move(screenLockerConfig)));
}

// Takes its own reference to the connection, but only borrows `originals` and `log`, which must
// outlive this object.
KdeWallpaper::KdeWallpaper(OriginalValues& originals, foundation::Log& log, GDBusConnection* session,
                           fs::path screenLockerConfig)
    : originals_(originals),
      log_(log),
      session_(G_DBUS_CONNECTION(g_object_ref(session))),
      screenLockerConfig_(std::move(screenLockerConfig)) {}

// A file without a URI changes nothing and is not logged.
void KdeWallpaper::show(Screen screen, const fs::path& file) {
  const std::string uri = fileUri(file);
  if (uri.empty()) return;
  if (screen == Screen::Home) {
    showOnDesktops(uri);
  } else {
    showOnLockScreen(uri);
  }
}

// The desktops' own wallpapers, read from the shell once, before the first change.
bool KdeWallpaper::rememberDesktops() {
  // One recorded Plasma value is enough to skip the read: by then the desktops may show an image
  // set here, not the user's.
  for (const auto& v : originals_.values()) {
    if (v.store == kPlasmaStore) return true;
  }
  std::string why;
  auto printed = evaluatePlasmaScript(session_.get(), plasmaReadScript(), &why);
  if (!printed) {
    log_.log(why);
    return false;
  }
  // With exceptions turned off, bad JSON gives a discarded value, which is not an array and so
  // takes the same path as an unexpected answer.
  const Json desktops = Json::parse(*printed, nullptr, false);
  if (!desktops.is_array()) {
    log_.log("the Plasma shell did not say which wallpapers its desktops show; they are left unchanged");
    return false;
  }
  for (const Json& d : desktops) {
    if (!d.is_object() || !d.contains("id") || !d["id"].is_string()) continue;
    const std::string where = "desktop " + d["id"].get<std::string>();
    std::optional<std::string> plugin, image;
    if (d.contains("plugin") && d["plugin"].is_string()) plugin = d["plugin"].get<std::string>();
    // An empty image is recorded as none; restorePlasmaDesktops turns none back into an empty
    // string.
    if (d.contains("image") && d["image"].is_string() && !d["image"].get<std::string>().empty()) {
      image = d["image"].get<std::string>();
    }
    if (!originals_.remember({kPlasmaStore, where, kPluginKey, plugin}) ||
        !originals_.remember({kPlasmaStore, where, kImageKey, image})) {
      log_.log("cannot save the Plasma desktops' wallpapers in " + originals_.file().string() +
               "; they are left unchanged");
      return false;
    }
  }
  return true;
}

void KdeWallpaper::showOnDesktops(const std::string& uri) {
  if (!rememberDesktops()) return;
  std::string why;
  if (!evaluatePlasmaScript(session_.get(), plasmaShowScript(uri), &why)) log_.log(why);
}

void KdeWallpaper::showOnLockScreen(const std::string& uri) {
  bool readable = true;
  const std::string text = readText(screenLockerConfig_, &readable);
  if (!readable) {
    log_.log("cannot read " + screenLockerConfig_.string() + "; the lock screen is left unchanged");
    return;
  }
  const std::string where = screenLockerConfig_.string();
  const std::string key = entryPath(kLockImageGroup, kImageKey);
  // An absent entry is recorded as none, which makes the restore remove it. This runs on each
  // call, also when the file already holds an image set here, so the restore depends on the first
  // recorded value being kept.
  if (!originals_.remember({kKconfigStore, where, key, kconfigEntry(text, kLockImageGroup, kImageKey)})) {
    log_.log("cannot save the lock screen's wallpaper in " + originals_.file().string() + "; it is left unchanged");
    return;
  }
  std::string why;
  if (!writeText(screenLockerConfig_, withKconfigEntry(text, kLockImageGroup, kImageKey, uri), &why)) log_.log(why);
}

bool restorePlasmaDesktops(const std::vector<OriginalValue>& originals, GDBusConnection* session, std::string* why) {
  // desktop id -> {plugin, image}
  std::map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>> desktops;
  for (const auto& v : originals) {
    // The prefix "desktop " has 8 characters, so "desktop 12" gives the id "12" below.
    if (v.store != kPlasmaStore || v.where.rfind("desktop ", 0) != 0) continue;
    auto& d = desktops[v.where.substr(8)];
    if (v.key == kPluginKey) d.first = v.value;
    if (v.key == kImageKey) d.second = v.value;
  }
  // With nothing recorded the shell is not called, and that counts as success.
  if (desktops.empty()) return true;
  Json saved = Json::object();
  for (const auto& [id, d] : desktops) {
    // Each inner pair starts with a string, so the JSON library builds an object:
    // {"image":"","plugin":"org.kde.color"} for a desktop that had a plain colour.
    saved[id] = {{"plugin", d.first.value_or("org.kde.image")}, {"image", d.second.value_or("")}};
  }
  // A desktop that was not recorded is left as it is. The image goes back into the org.kde.image
  // group even when the user's plugin is another one, because that is the group the show script
  // wrote to.
  const std::string script =
      "var saved = " + saved.dump(-1, ' ', true) +
      ";\n"
      "desktops().forEach(function (d) {\n"
      "  var s = saved[String(d.id)];\n"
      "  if (!s) return;\n"
      "  d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
      "  d.writeConfig(\"Image\", s.image);\n"
      "  d.wallpaperPlugin = s.plugin;\n"
      "});\n";
  return evaluatePlasmaScript(session, script, why).has_value();
}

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
  // The entry is put into the text as it is now, so other settings changed since the wallpaper was
  // set are kept.
  const std::string text = readText(file, &readable);
  if (!readable) {
    if (why) *why = "cannot read " + file.string();
    return false;
  }
  return writeText(file, withKconfigEntry(text, entry->first, entry->second, original.value), why);
}

}  // namespace desktop
