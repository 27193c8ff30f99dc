/*
 * Shows wallpapers by writing GSettings keys, and puts the user's own values back later. Writes go
 * through set(), which records the user's value before the first change, while restoreGSetting()
 * reads such a record without needing a GnomeWallpaper. Schemas and keys are looked up before use,
 * because GLib aborts the process when asked for one that is not installed.
 */
#include "platform/desktop/gnome_wallpaper.h"

#include <cstring>

#include "platform/desktop/gnome_shell.h"

namespace desktop {
namespace {

constexpr const char* kStore = "gsettings";
constexpr const char* kBackgroundSchema = "org.gnome.desktop.background";
constexpr const char* kScreensaverSchema = "org.gnome.desktop.screensaver";
constexpr const char* kCinnamonBackgroundSchema = "org.cinnamon.desktop.background";

struct SchemaUnref {
  void operator()(GSettingsSchema* s) const {
    if (s) g_settings_schema_unref(s);
  }
};
using SchemaRef = std::unique_ptr<GSettingsSchema, SchemaUnref>;

// TRUE also searches the parent sources, so a schema installed in another data directory is found.
SchemaRef lookupSchema(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return nullptr;
  return SchemaRef(g_settings_schema_source_lookup(source, id, TRUE));
}

bool schemaHasKey(const char* schema, const char* key) {
  SchemaRef s = lookupSchema(schema);
  return s && g_settings_schema_has_key(s.get(), key);
}

// The schema is looked up first and passed in, since g_settings_new() would abort on a missing
// one; here the caller gets null.
GRef<GSettings> newSettings(const char* schema, GSettingsBackend* backend) {
  SchemaRef s = lookupSchema(schema);
  if (!s) return nullptr;
  return GRef<GSettings>(g_settings_new_full(s.get(), backend, nullptr));
}

std::string fileUri(const std::filesystem::path& file) {
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

}  // namespace

std::unique_ptr<GnomeWallpaper> GnomeWallpaper::open(OriginalValues& originals, foundation::Log& log,
                                                     GSettingsBackend* backend,
                                                     std::optional<std::string> shellVersion, std::string* why) {
  if (!lookupSchema(kBackgroundSchema)) {
    if (why) *why = std::string("the GSettings schema ") + kBackgroundSchema + " is not installed";
    return nullptr;
  }
  if (!backend) {
    // g_settings_backend_get_default() returns a new reference, which the handle releases. A
    // backend passed in by the caller skips this check, so an in-memory one is accepted there.
    GRef<GSettingsBackend> fallback(g_settings_backend_get_default());
    // Without dconf GSettings keeps values in memory only: nothing would reach the desktop.
    if (fallback && std::strcmp(G_OBJECT_TYPE_NAME(fallback.get()), "GMemorySettingsBackend") == 0) {
      if (why) *why = "GSettings has no storage here (no dconf), so the desktop would never see a change";
      return nullptr;
    }
  }
  return std::unique_ptr<GnomeWallpaper>(new GnomeWallpaper(originals, log, backend, std::move(shellVersion)));
}

// Takes its own reference to the backend, so the caller may release theirs.
GnomeWallpaper::GnomeWallpaper(OriginalValues& originals, foundation::Log& log, GSettingsBackend* backend,
                               std::optional<std::string> shellVersion)
    : originals_(originals),
      log_(log),
      backend_(backend ? G_SETTINGS_BACKEND(g_object_ref(backend)) : nullptr),
      shellVersion_(std::move(shellVersion)) {}

// A missing schema is cached as null too, so it is looked up only once. The returned pointer is
// borrowed from the map.
GSettings* GnomeWallpaper::settings(const char* schema) {
  auto found = settings_.find(schema);
  if (found == settings_.end()) found = settings_.emplace(schema, newSettings(schema, backend_.get())).first;
  return found->second.get();
}

void GnomeWallpaper::set(const char* schema, const char* key, GVariant* value) {
  // A new GVariant is floating; sinking it here makes this function its owner, so the early
  // returns below free it.
  VariantRef owned(g_variant_ref_sink(value));
  GSettings* s = settings(schema);
  if (!s || !schemaHasKey(schema, key)) return;
  // Recorded only once: on a second change the current value would be the wallpaper set here, not
  // the user's.
  if (!originals_.has(kStore, schema, key)) {
    // Null when the user never set the key. It is then recorded without a text, and restoring
    // resets the key instead of pinning today's default.
    VariantRef user(g_settings_get_user_value(s, key));
    std::optional<std::string> text;
    if (user) {
      // TRUE prints type annotations, so the text can be parsed back without knowing the type: a
      // uint32 5 is saved as "uint32 5", where a bare "5" would be read as an int32.
      gchar* printed = g_variant_print(user.get(), TRUE);
      text = printed;
      g_free(printed);
    }
    // A value that cannot be saved could not be restored, so the key is left alone.
    if (!originals_.remember({kStore, schema, key, text})) {
      log_.log(std::string("cannot save the desktop's ") + schema + " " + key + " in " + originals_.file().string() +
               "; it is left unchanged");
      return;
    }
  }
  if (!g_settings_set_value(s, key, owned.get())) {
    log_.log(std::string("GSettings refused ") + schema + " " + key);
  }
}

void GnomeWallpaper::show(Screen screen, const std::filesystem::path& file) {
  const std::string uri = fileUri(file);
  if (uri.empty()) return;
  // Keys or schemas this system lacks, such as the dark style's or Cinnamon's, are passed over by
  // set(), so no desktop needs to be told apart here.
  if (screen == Screen::Home) {
    set(kBackgroundSchema, "picture-uri", g_variant_new_string(uri.c_str()));
    set(kBackgroundSchema, "picture-uri-dark", g_variant_new_string(uri.c_str()));
    set(kBackgroundSchema, "picture-options", g_variant_new_string("zoom"));
    set(kCinnamonBackgroundSchema, "picture-uri", g_variant_new_string(uri.c_str()));
    set(kCinnamonBackgroundSchema, "picture-options", g_variant_new_string("zoom"));
  } else if (shellVersion_ && shellDrawsLockFromBackground(*shellVersion_)) {
    if (!toldLockScreen_) {
      log_.log("GNOME Shell " + *shellVersion_ +
               " draws its lock screen from the blurred desktop background; the lock-screen wallpaper stays in "
               "the device's files");
      toldLockScreen_ = true;
    }
    return;
  } else {
    set(kScreensaverSchema, "picture-uri", g_variant_new_string(uri.c_str()));
    set(kScreensaverSchema, "picture-options", g_variant_new_string("zoom"));
  }
  // Writes may still be queued in the backend; this waits until they are done, so they are not
  // lost if the process ends soon after.
  g_settings_sync();
}

bool restoreGSetting(const OriginalValue& original, GSettingsBackend* backend, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  // Besides giving a reason, this ensures that newSettings() below finds the schema and that the
  // key is valid for the reset and set calls.
  if (!schemaHasKey(original.where.c_str(), original.key.c_str())) {
    return fail("GSettings has no " + original.where + " " + original.key);
  }
  GRef<GSettings> s = newSettings(original.where.c_str(), backend);
  if (!original.value) {
    g_settings_reset(s.get(), original.key.c_str());
    g_settings_sync();
    return true;
  }
  // With no expected type given, the type comes from the saved text and its annotations; text that
  // does not parse gives null.
  VariantRef value(g_variant_parse(nullptr, original.value->c_str(), nullptr, nullptr, nullptr));
  if (!value) return fail("the saved value of " + original.where + " " + original.key + " cannot be read");
  if (!g_settings_set_value(s.get(), original.key.c_str(), value.get())) {
    return fail("GSettings refused the saved value of " + original.where + " " + original.key);
  }
  g_settings_sync();
  return true;
}

}  // namespace desktop
