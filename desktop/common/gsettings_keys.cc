/*
 * Changes string settings so that the user's own values can be given back. A write first records
 * the user's value in the shared OriginalValues, then sets the key, syncs, and reads the result
 * through a new settings object. Restoring parses the recorded text and checks it the same way.
 * Watches hold settings objects of their own, tied to the main context they must signal on.
 * Lookups go through the schema source first, because GLib aborts the process on an unknown schema
 * or key.
 */
#include "desktop/common/gsettings_keys.h"

#include <memory>

#include "platform/foundation/session_bus.h"

namespace desktop {
namespace {

constexpr const char* kStore = "gsettings";

struct SchemaUnref {
  void operator()(GSettingsSchema* s) const {
    if (s) g_settings_schema_unref(s);
  }
};
using SchemaRef = std::unique_ptr<GSettingsSchema, SchemaUnref>;

SchemaRef lookupSchema(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return nullptr;
  // TRUE searches the parent sources too, so schemas in any of the system's data folders are
  // found.
  return SchemaRef(g_settings_schema_source_lookup(source, id, TRUE));
}

// The gate for access by key: a key the installed schema lacks must not reach GSettings, which
// would abort.
bool schemaHasKey(const char* schema, const char* key) {
  SchemaRef s = lookupSchema(schema);
  return s && g_settings_schema_has_key(s.get(), key);
}

GRef<GSettings> newSettings(const char* schema, GSettingsBackend* backend) {
  SchemaRef s = lookupSchema(schema);
  if (!s) return nullptr;
  return GRef<GSettings>(g_settings_new_full(s.get(), backend, nullptr));
}

std::string printed(GVariant* value) {
  // TRUE prints type annotations, so restoreGSetting can parse the text without being told the
  // type: an unsigned 5 is saved as "uint32 5", not "5".
  gchar* text = g_variant_print(value, TRUE);
  std::string result = text;
  g_free(text);
  return result;
}

// A key read afresh, through a settings object of its own: after a sync, what the store holds.
VariantRef readAfresh(const char* schema, const char* key, GSettingsBackend* backend) {
  GRef<GSettings> fresh = newSettings(schema, backend);
  if (!fresh) return nullptr;
  return VariantRef(g_settings_get_value(fresh.get(), key));
}

// A null backend stands for GLib's default one, so that is the one named. The default comes with a
// reference the caller owns, hence the owning handle.
std::string backendTypeName(GSettingsBackend* backend) {
  if (backend) return G_OBJECT_TYPE_NAME(backend);
  GRef<GSettingsBackend> fallback(g_settings_backend_get_default());
  return fallback ? G_OBJECT_TYPE_NAME(fallback.get()) : "";
}

}  // namespace

bool gsettingsSchemaInstalled(const char* schema) { return lookupSchema(schema) != nullptr; }

// Only these two cases are refused; a backend of any other type passes, with or without a session
// bus.
std::optional<std::string> gsettingsUnreachable(GSettingsBackend* backend, bool sessionBus) {
  const std::string type = backendTypeName(backend);
  if (type == "GMemorySettingsBackend") {
    return "GSettings has no storage here (no dconf), so the desktop would never see a change";
  }
  // dconf writes through its service on the session bus; without one every write is lost.
  if (type == "DConfSettingsBackend" && !sessionBus) return "there is no session bus for dconf to write through";
  return std::nullopt;
}

std::optional<std::string> gsettingsUnusable(const char* schema, GSettingsBackend* backend, bool sessionBus) {
  if (!gsettingsSchemaInstalled(schema)) return std::string("the GSettings schema ") + schema + " is not installed";
  return gsettingsUnreachable(backend, sessionBus);
}

// `originals` is held by reference and must outlive this object; the backend gets a reference of
// its own.
GSettingsKeys::GSettingsKeys(OriginalValues& originals, GSettingsBackend* backend)
    : originals_(originals), backend_(backend ? G_SETTINGS_BACKEND(g_object_ref(backend)) : nullptr) {}

GSettings* GSettingsKeys::settings(const char* schema) {
  auto found = settings_.find(schema);
  // A failed lookup is stored as well, as null, so a schema that was missing at first use stays
  // missing for this object's lifetime.
  if (found == settings_.end()) found = settings_.emplace(schema, newSettings(schema, backend_.get())).first;
  return found->second.get();
}

DesktopOutcome GSettingsKeys::write(const char* schema, const KeyValues& values) {
  GSettings* s = settings(schema);
  if (!s) return std::string("the GSettings schema ") + schema + " is not installed";
  std::vector<const char*> written;
  for (const auto& [key, text] : values) {
    // Skipped here and again in the check below, so a key that this version of the schema does not
    // have, such as a dark variant, does not fail the batch.
    if (!schemaHasKey(schema, key)) continue;
    // Only the first write records. A later one would find Lumiroll's own value and save it as the
    // user's.
    if (!originals_.has(kStore, schema, key)) {
      // Null when the user never set the key. That is saved as no value, so restoring resets the
      // key instead of pinning today's default.
      VariantRef user(g_settings_get_user_value(s, key));
      std::optional<std::string> saved;
      if (user) saved = printed(user.get());
      // The record comes before the change: if it cannot be saved, the key is not touched, since
      // its value could not be given back.
      if (!originals_.remember({kStore, schema, key, saved})) {
        return std::string("cannot save the desktop's ") + schema + " " + key + " in " + originals_.file().string() +
               "; it is left unchanged";
      }
    }
    if (!g_settings_set_string(s, key, text.c_str())) return std::string("GSettings refused ") + schema + " " + key;
    written.push_back(key);
  }
  // A setter may return while its write is still under way; without waiting here, the check below
  // could read too early.
  g_settings_sync();
  for (const auto& [key, text] : values) {
    if (!schemaHasKey(schema, key)) continue;
    // The object that made the write may answer with its own pending value, so a new one is asked.
    VariantRef now = readAfresh(schema, key, backend_.get());
    if (!now || !g_variant_is_of_type(now.get(), G_VARIANT_TYPE_STRING) ||
        text != g_variant_get_string(now.get(), nullptr)) {
      return std::string("the desktop's ") + schema + " " + key + " did not keep the new value (" +
             (now ? printed(now.get()) : std::string("unreadable")) + " read back)";
    }
  }
  return std::nullopt;
}

GSettingsKeys::~GSettingsKeys() {
  for (auto& w : watches_) {
    // The handler's data is the bare Watch pointer, so it is disconnected before the Watch is
    // freed, in case something else still holds the settings object.
    if (w->handler) g_signal_handler_disconnect(w->settings.get(), w->handler);
  }
}

// None covers a missing schema or key and a value that is not a string; a string that is set but
// empty comes back as an empty string.
std::optional<std::string> GSettingsKeys::read(const char* schema, const char* key) const {
  if (!schemaHasKey(schema, key)) return std::nullopt;
  VariantRef now = readAfresh(schema, key, backend_.get());
  if (!now || !g_variant_is_of_type(now.get(), G_VARIANT_TYPE_STRING)) return std::nullopt;
  return std::string(g_variant_get_string(now.get(), nullptr));
}

void GSettingsKeys::watch(const char* schema, std::vector<std::string> keys, GMainContext* context,
                          std::function<void()> changed) {
  // A settings object signals on the context that was the thread's default when it was made.
  std::optional<foundation::ThreadDefaultContext> scope;
  // Stays in force until the function returns, so the settings object below is made under it. A
  // null context leaves the thread's default as it is.
  if (context) scope.emplace(context);
  // On the heap, because the signal handler keeps its address while the vector of watches may grow
  // and move its elements.
  auto w = std::make_unique<Watch>();
  w->settings = newSettings(schema, backend_.get());
  if (!w->settings) return;
  w->keys = std::move(keys);
  w->changed = std::move(changed);
  w->handler = g_signal_connect(w->settings.get(), "changed",
                                G_CALLBACK(+[](GSettings*, const gchar* key, gpointer data) {
                                  auto* self = static_cast<Watch*>(data);
                                  for (const auto& k : self->keys) {
                                    if (k == key) return self->changed();
                                  }
                                }),
                                w.get());
  // Values are only signalled once read: read each key once.
  for (const auto& k : w->keys) {
    if (schemaHasKey(schema, k.c_str())) VariantRef(g_settings_get_value(w->settings.get(), k.c_str()));
  }
  watches_.push_back(std::move(w));
}

// Replaces records of originals, never the settings themselves. A key now holding a picture that
// `ours` claims keeps its earlier record, so Lumiroll's copy cannot become the user's value.
DesktopOutcome GSettingsKeys::keepAsUsersOwn(const char* schema, const std::vector<const char*>& keys,
                                             const std::function<bool(const std::string&)>& ours) {
  for (const char* key : keys) {
    // A key without a record needs nothing now: the first write to it will save whatever it holds
    // then.
    if (!originals_.has(kStore, schema, key) || !schemaHasKey(schema, key)) continue;
    if (auto now = read(schema, key); now && ours(*now)) continue;
    GRef<GSettings> fresh = newSettings(schema, backend_.get());
    VariantRef user(g_settings_get_user_value(fresh.get(), key));
    std::optional<std::string> value;
    if (user) value = printed(user.get());
    if (!originals_.replace({kStore, schema, key, value})) {
      return std::string("cannot keep the desktop's ") + schema + " " + key + " in " + originals_.file().string();
    }
  }
  return std::nullopt;
}

// Undoes one recorded change: a saved value is parsed and set, and no saved value means a reset,
// which lets the schema's default show again.
bool restoreGSetting(const OriginalValue& original, GSettingsBackend* backend, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  const char* schema = original.where.c_str();
  const char* key = original.key.c_str();
  if (!schemaHasKey(schema, key)) return fail("GSettings has no " + original.where + " " + original.key);
  GRef<GSettings> s = newSettings(schema, backend);
  VariantRef wanted;
  if (original.value) {
    wanted.reset(g_variant_parse(nullptr, original.value->c_str(), nullptr, nullptr, nullptr));
    if (!wanted) return fail("the saved value of " + original.where + " " + original.key + " cannot be read");
    if (!g_settings_set_value(s.get(), key, wanted.get())) {
      return fail("GSettings refused the saved value of " + original.where + " " + original.key);
    }
  } else {
    g_settings_reset(s.get(), key);
  }
  g_settings_sync();
  // Read back afresh: a write the store did not keep (dconf unreachable) must not count as restored.
  GRef<GSettings> fresh = newSettings(schema, backend);
  VariantRef user(g_settings_get_user_value(fresh.get(), key));
  // Compares the user's value, not the effective one: after a reset it must be absent, as a key
  // explicitly set to its default would otherwise look the same as an unset one.
  const bool held = wanted ? (user && g_variant_equal(user.get(), wanted.get())) : !user;
  if (!held) {
    return fail("the desktop's " + original.where + " " + original.key + " did not take the saved value back (" +
                (user ? printed(user.get()) : std::string("unset")) + " read back)");
  }
  return true;
}

}  // namespace desktop
