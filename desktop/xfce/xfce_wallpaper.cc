/*
 * Sets xfdesktop's picture and style for each monitor and workspace through Xfconf, and puts
 * recorded properties back. showBackground first builds the full list of wanted values, then saves
 * and sets them one by one, and reads them all back in a second pass. Originals are stored as
 * printed GVariant text, which restoreXfconfProperty parses again; a record without a value means
 * that the property was unset. An outcome of none is success, a string the reason for failure.
 */
#include "desktop/xfce/xfce_wallpaper.h"

#include <utility>
#include <vector>

#include "desktop/common/randr_monitors.h"
#include "desktop/xfce/xfconf.h"

namespace desktop {
namespace {

constexpr gint32 kZoomed = 5;

std::string printed(GVariant* value) {
  // TRUE adds type annotations, without which a type could be lost: a uint32 5 prints as "uint32
  // 5", while a bare "5" would parse back as an int32 and no longer equal the original.
  gchar* text = g_variant_print(value, TRUE);
  std::string result = text;
  g_free(text);
  return result;
}

// Only monitor names that make one path segment: a name is the X server's, not ours to trust.
bool plainName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    // The name becomes part of a property path, where a slash would start a new segment and
    // address some other property.
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<XfceWallpaper> XfceWallpaper::open(OriginalValues& originals, GDBusConnection* session,
                                                   std::string* why) {
  if (!session) {
    if (why) *why = "there is no session bus to reach xfconf";
    return nullptr;
  }
  return std::unique_ptr<XfceWallpaper>(new XfceWallpaper(originals, session));
}

MonitorLayout XfceWallpaper::monitors() { return randrMonitors(); }

int XfceWallpaper::workspaces() const {
  VariantRef count = Xfconf(session_.get()).get("xfwm4", "/general/workspace_count");
  if (count && g_variant_is_of_type(count.get(), G_VARIANT_TYPE_INT32)) {
    const gint32 n = g_variant_get_int32(count.get());
    // The count multiplies the number of blocking D-Bus calls in showBackground, so a value
    // outside 1 to 64 is treated like a missing one and gives 1.
    if (n >= 1 && n <= 64) return n;
  }
  return 1;
}

bool XfceWallpaper::showsLockScreenPicture(std::string* why) {
  if (why) {
    *why = "Xfce's locker (xscreensaver or light-locker) cannot show Lumiroll's photo on its lock screen; the "
           "lock-screen wallpaper stays in the device's files";
  }
  return false;
}

DesktopOutcome XfceWallpaper::showBackground(const MonitorLayout& layout,
                                             const std::vector<std::filesystem::path>& files) {
  if (files.size() != layout.size()) return "one wallpaper file per monitor is needed";
  const Xfconf xfconf(session_.get());
  const int count = workspaces();
  // Holds two properties per monitor and workspace: 2 monitors with 3 workspaces make 12 entries.
  // All names are checked while it is built, before anything is written.
  std::vector<std::pair<std::string, VariantRef>> wanted;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (!plainName(layout[i].id)) return "the X server names a monitor '" + layout[i].id + "', which xfdesktop cannot";
    for (int w = 0; w < count; ++w) {
      const std::string base = "/backdrop/screen0/monitor" + layout[i].id + "/workspace" + std::to_string(w) + "/";
      // g_variant_new_* returns a floating reference. Sinking it makes the VariantRef a real
      // owner, so the value outlives its use as a call argument in set() and can be compared in
      // the read-back.
      wanted.emplace_back(base + "last-image", VariantRef(g_variant_ref_sink(g_variant_new_string(files[i].c_str()))));
      wanted.emplace_back(base + "image-style", VariantRef(g_variant_ref_sink(g_variant_new_int32(kZoomed))));
    }
  }
  for (const auto& [property, value] : wanted) {
    // A property already recorded is not read again, as it may by now hold a picture set here
    // rather than the user's own.
    if (!originals_.has(kXfconfStore, kXfceDesktopChannel, property)) {
      std::string why;
      VariantRef user = xfconf.get(kXfceDesktopChannel, property, &why);
      // Null has two meanings: with a reason the read failed and the call stops before changing
      // this property; without one the property is unset, and is saved as none so that restoring
      // removes it.
      if (!user && !why.empty()) return why;
      std::optional<std::string> saved;
      if (user) saved = printed(user.get());
      if (!originals_.remember({kXfconfStore, kXfceDesktopChannel, property, saved})) {
        return "cannot save xfdesktop's " + property + " in " + originals_.file().string() + "; it is left unchanged";
      }
    }
    // A failure here returns at once; properties set in earlier rounds keep their new values, and
    // their originals are already in the store.
    if (auto failed = xfconf.set(kXfceDesktopChannel, property, value.get())) return failed;
  }
  for (const auto& [property, value] : wanted) {
    VariantRef now = xfconf.get(kXfceDesktopChannel, property);
    // g_variant_equal compares type as well as value, so the same number stored as another integer
    // type counts as not kept.
    if (!now || !g_variant_equal(now.get(), value.get())) {
      return "xfdesktop's " + property + " did not keep the new value (" +
             (now ? printed(now.get()) : std::string("unset")) + " read back)";
    }
  }
  return std::nullopt;
}

DesktopOutcome XfceWallpaper::showLockScreen(const std::filesystem::path&) {
  return "Xfce's locker shows no picture of Lumiroll's";
}

bool restoreXfconfProperty(const OriginalValue& original, GDBusConnection* session, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  if (!session) return fail("there is no session bus to reach xfconf");
  const Xfconf xfconf(session);
  VariantRef wanted;
  if (original.value) {
    // Without an expected type the parser relies on the annotations that printed() wrote. The
    // result is not floating, so no sink is needed.
    wanted.reset(g_variant_parse(nullptr, original.value->c_str(), nullptr, nullptr, nullptr));
    if (!wanted) return fail("the saved value of xfconf's " + original.key + " cannot be read");
    if (auto failed = xfconf.set(original.where, original.key, wanted.get())) return fail(*failed);
  } else if (auto failed = xfconf.reset(original.where, original.key)) {
    return fail(*failed);
  }
  std::string unreadable;
  VariantRef now = xfconf.get(original.where, original.key, &unreadable);
  if (!unreadable.empty()) return fail(unreadable);
  // If a value was saved, the property must now equal it; if none was, it must be gone. Read
  // errors have returned above, so a null `now` means unset.
  const bool held = wanted ? (now && g_variant_equal(now.get(), wanted.get())) : !now;
  if (!held) {
    return fail("xfconf's " + original.where + " " + original.key + " did not take the saved value back (" +
                (now ? printed(now.get()) : std::string("unset")) + " read back)");
  }
  return true;
}

}  // namespace desktop
