/*
 * Takes one look at the session and prints it as lines of text. The desktop is detected first,
 * because the lock watch and the choice of backend both need its kind. The lock source is then
 * waited for on a private main context, before the early returns, so it is reported even when no
 * desktop is found or the backend does not open.
 */
#include "desktop/session/desktop_status.h"

#include <chrono>

#include "desktop/common/original_values.h"
#include "desktop/common/xdg_places.h"
#include "desktop/session/desktop_backends.h"
#include "desktop/session/session_lock_watch.h"
#include "platform/foundation/log.h"

namespace desktop {
namespace {

// How long the status waits for the buses to say which lock sources they have: they answer at once.
constexpr std::chrono::milliseconds kLockSourceWait{3000};

}  // namespace

DesktopStatus desktopStatus(const DesktopPlaces& places, GDBusConnection* session, GDBusConnection* system,
                            const std::filesystem::path& root) {
  DesktopStatus status;
  status.paused = readPausedNote(root);
  status.kind = detectDesktop(places.currentDesktop, session, places.swaySocket);
  const DesktopBackend* backend = backendOf(status.kind);
  foundation::CallbackLog quiet([](const std::string&) {});
  {
    // A command's one look: the watch's answers on a context of its own, waited for here.
    GMainContext* context = g_main_context_new();
    {
      // The inner scope ends the watch before the context it was given is released.
      SessionLockWatch locks(session, system, context, quiet, [](bool) {}, status.kind);
      bool late = false;
      GSource* limit = g_timeout_source_new(static_cast<guint>(kLockSourceWait.count()));
      g_source_set_callback(
          limit,
          [](gpointer late) -> gboolean {
            *static_cast<bool*>(late) = true;
            return G_SOURCE_REMOVE;
          },
          &late, nullptr);
      // The loop below blocks in each iteration, so this timer also serves to wake it: if the
      // buses stay silent, `late` turns true after 3000 ms and the wait ends.
      g_source_attach(limit, context);
      while (!locks.settled() && !late) g_main_context_iteration(context, TRUE);
      // Our own reference keeps the source valid even if it has fired and been removed, so
      // destroying it here is harmless; if the watch settled first, this stops the timer.
      g_source_destroy(limit);
      g_source_unref(limit);
      status.lockSource = locks.source();
    }
    g_main_context_unref(context);
  }
  if (!backend) {
    status.name = "files only";
    status.how = "in the device's files only: no desktop found (" + noDesktopFound(places.currentDesktop) + ")";
    return status;
  }
  status.name = backend->title;
  status.how = backend->how;
  // Read before the backend is opened, so a desktop that proves unreachable still has its monitors
  // listed.
  status.monitors = backend->monitors(places, session);
  OriginalValues originals(originalSettingsFile(root));
  std::string why;
  auto shown = backend->open({originals, places, session}, &why);
  if (!shown) {
    status.cannotShow.push_back("the " + status.name + " desktop is not reachable: " + why);
    return status;
  }
  if (!shown->showsLockScreenPicture(&why)) status.cannotShow.push_back(why);
  if (status.monitors.empty()) status.cannotShow.push_back("the desktop does not say its monitors");
  return status;
}

void printDesktopStatus(const DesktopStatus& status, std::ostream& out) {
  out << "desktop: " << status.name << '\n';
  out << "wallpapers: " << status.how << '\n';
  for (const Monitor& m : status.monitors) {
    out << "monitor " << (m.id.empty() ? "?" : m.id) << ": " << m.size.width << "x" << m.size.height << " at " << m.x
        << "," << m.y << (m.primary ? " (primary)" : "");
    // A scaled monitor: the copies have its own pixels.
    if (pixelSize(m) != m.size) out << ", " << pixelSize(m).width << "x" << pixelSize(m).height << " pixels";
    out << '\n';
  }
  out << "locks: " << (status.lockSource.empty() ? "none heard" : "from " + status.lockSource) << '\n';
  for (const auto& text : status.cannotShow) out << "cannot show: " << text << '\n';
  if (status.paused) {
    out << "paused: the " << status.paused->desktop << " desktop's wallpaper is yours (" << status.paused->why
        << "); `lumiroll desktop resume` or a switch from the device view gives it back to Lumiroll\n";
  }
}

}  // namespace desktop
