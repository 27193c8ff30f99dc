#include "desktop/session/desktop_wallpapers.h"

#include <cmath>

#include "desktop/common/monitor_copy.h"
#include "desktop/common/photo_choice.h"
#include "desktop/common/randr_monitors.h"
#include "desktop/common/xdg_places.h"
#include "desktop/session/desktop_backends.h"
#include "platform/foundation/session_bus.h"
#include "platform/imaging/fill.h"
#include "platform/photos/folder_scan.h"

namespace desktop {
namespace fs = std::filesystem;
DesktopKind wantedDesktop(DesktopChoice choice, const DesktopPlaces& places, GDBusConnection* session) {
  if (choice == DesktopChoice::Auto) return detectDesktop(places.currentDesktop, session);
  for (const DesktopBackend& backend : desktopBackends()) {
    if (backend.choice == choice) return backend.kind;
  }
  return DesktopKind::Files;
}

MonitorLayout desktopMonitors(DesktopKind kind, GDBusConnection* session) {
  const DesktopBackend* backend = backendOf(kind);
  return backend ? backend->monitors(session) : MonitorLayout{};
}

DesktopWallpapers::DesktopWallpapers(DesktopChoice choice, const fs::path& root, GDBusConnection* session,
                                     GMainContext* context, foundation::Log& log, const DesktopPlaces& places,
                                     DesktopShowing showing)
    : log_(log),
      originals_(originalSettingsFile(root), &originalsWarning_),
      applied_(appliedWallpapersFolder(root)),
      showing_(std::move(showing)),
      session_(session ? G_DBUS_CONNECTION(g_object_ref(session)) : nullptr) {
  if (!originalsWarning_.empty()) log_.log(originalsWarning_);

  const DesktopKind wanted = wantedDesktop(choice, places, session);
  std::string why;
  const DesktopBackend* backend = backendOf(wanted);
  if (backend) desktop_ = backend->open({originals_, places, session}, &why);
  if (!desktop_) {
    if (wanted == DesktopKind::Files && choice == DesktopChoice::Auto) {
      log_.log("files only: no desktop found (" + noDesktopFound(places.currentDesktop) +
               "); the wallpapers stay in the device's files only");
    }
    if (wanted != DesktopKind::Files) {
      log_.log("the " + std::string(desktopKindName(wanted)) + " desktop is not reachable (" + why +
               "); the wallpapers stay in the device's files only");
    }
    return;
  }
  kind_ = wanted;
  // A new layout, or a compositor started again, gets the background made for its monitors.
  if (backend->followsRandr) randr_ = RandrWatch::open(context, [this] { monitorsChanged(); });
  const DisplayConfigService* displayConfig = backend->displayConfig;
  if (!displayConfig || !session) return;
  std::optional<foundation::ThreadDefaultContext> scope;
  if (context) scope.emplace(context);
  monitorsSignal_ = g_dbus_connection_signal_subscribe(
      session, displayConfig->name, displayConfig->name, "MonitorsChanged", displayConfig->path, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer self) {
        static_cast<DesktopWallpapers*>(self)->monitorsChanged();
      },
      this, nullptr);
  compositorWatch_ = g_bus_watch_name_on_connection(
      session, displayConfig->name, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
        auto* self = static_cast<DesktopWallpapers*>(data);
        const bool again = !self->compositorOwner_.empty() || self->home_;
        if (self->compositorOwner_ == owner) return;
        self->compositorOwner_ = owner;
        if (again) self->monitorsChanged();
      },
      [](GDBusConnection*, const gchar*, gpointer data) { static_cast<DesktopWallpapers*>(data)->compositorOwner_ = "-"; },
      this, nullptr);
}

DesktopWallpapers::~DesktopWallpapers() {
  if (compositorWatch_) g_bus_unwatch_name(compositorWatch_);
  if (monitorsSignal_) g_dbus_connection_signal_unsubscribe(session_.get(), monitorsSignal_);
}

void DesktopWallpapers::saved(Screen screen, const fs::path& file, const imaging::ImageOrigin& made,
                              SaveContext context) {
  if (!desktop_) return;
  const bool ahead =
      screen == Screen::Lock && context.locked && !context.shuffled && desktop_->readsLockPictureAsItLocks();
  Saved s{file, made, ahead, context.shuffled};
  if (screen == Screen::Home) home_ = s;
  show(screen, s);
}

void DesktopWallpapers::monitorsChanged() {
  if (desktop_ && home_) show(Screen::Home, *home_);
}

std::vector<fs::path> DesktopWallpapers::sourcesFor(const Saved& saved, const MonitorLayout& layout) {
  const std::vector<fs::path> deviceFile(layout.size(), saved.file);
  if (saved.made.album.empty() || saved.made.asset.empty() || showing_.photos.empty()) return deviceFile;
  if (layout.size() == 1 && !saved.ahead) {
    // Only what lies inside the photos folder is read.
    auto photo = photos::resolveInside(showing_.photos, showing_.photos / saved.made.album / saved.made.asset);
    return photo ? std::vector<fs::path>{*photo} : deviceFile;
  }
  const photos::FolderScan scan = photos::scanPhotosFolder(showing_.photos);
  for (const auto& album : scan.albums) {
    if (album.name != saved.made.album) continue;
    std::vector<fs::path> paths;
    std::optional<std::size_t> shown;
    for (const auto& p : album.photos) {
      if (p.fileName == saved.made.asset) shown = paths.size();
      paths.push_back(album.pathOf(p));
    }
    if (!shown) break;
    if (saved.ahead) return {paths[(*shown + 1) % paths.size()]};
    Draw draw;
    if (saved.shuffled) {
      draw = [this](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); };
    }
    auto chosen = photosForMonitors(paths, *shown, layout, showing_.samePhotoOnEveryMonitor,
                                    [](const fs::path& p) { return imaging::photoSize(p); }, draw);
    if (chosen.size() == layout.size()) return chosen;
    break;
  }
  return deviceFile;
}

void DesktopWallpapers::show(Screen screen, const Saved& saved) {
  if (screen == Screen::Lock) {
    std::string why;
    if (!desktop_->showsLockScreenPicture(&why)) {
      // No copy is made for a lock screen that never shows one.
      if (!toldLockScreen_) log_.log(why);
      toldLockScreen_ = true;
      return;
    }
  }
  MonitorLayout layout = desktop_->monitors();
  if (layout.empty()) layout = {{"", 0, 0, showing_.fallbackMonitor, true}};
  if (screen == Screen::Lock) layout.resize(1);  // one picture for the locker, at the primary's size

  const std::vector<fs::path> sources = sourcesFor(saved, layout);
  // Each copy at the pixels it is shown at: a monitor's own, or its part of one spanned picture.
  const bool spans = desktop_->spansOnePicture() && layout.size() > 1;
  const MonitorLayout drawn = spans ? spanningPixels(layout) : layout;
  std::vector<imaging::Image> images;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    std::string why;
    const imaging::Size pixels = pixelSize(drawn[i]);
    // The device's own file is blurred already; a photo gets the blur it was given, in pixels of a
    // screen of the monitor's size, so as many more as the monitor is scaled.
    const auto blurOf = [&](const fs::path& source) -> std::optional<int> {
      if (source == saved.file || !saved.made.blurRadius) return std::nullopt;
      const double scale = layout[i].size.width > 0 ? static_cast<double>(pixels.width) / layout[i].size.width : 1;
      return static_cast<int>(std::lround(*saved.made.blurRadius * scale));
    };
    auto image = monitorImage(sources[i], pixels, blurOf(sources[i]), showing_.fit, &why);
    if (!image && sources[i] != saved.file) {
      image = monitorImage(saved.file, pixels, std::nullopt, showing_.fit, &why);
    }
    if (!image) {
      log_.log(why);
      return;
    }
    images.push_back(std::move(*image));
  }
  if (spans) images = {spanningImage(drawn, images)};
  std::vector<fs::path> files;
  for (const auto& image : images) {
    std::string why;
    auto bytes = wallpaperJpeg(image, &why);
    auto copy = bytes ? applied_.publish(screen, *bytes, ".jpg", &why,
                                         AppliedFiles::kKeptPerScreen * static_cast<int>(images.size()))
                      : std::nullopt;
    if (!copy) {
      log_.log(why);
      return;
    }
    files.push_back(*copy);
  }
  const DesktopOutcome outcome =
      screen == Screen::Home ? desktop_->showBackground(layout, files) : desktop_->showLockScreen(files.front());
  if (outcome) {
    log_.log("the " + std::string(screen == Screen::Home ? "home" : "lock") + " screen's wallpaper is not shown on the " +
             std::string(desktop_->name()) + " desktop: " + *outcome);
    return;
  }
  if (!toldShown_) log_.log("wallpapers are shown on the " + std::string(desktop_->name()) + " desktop");
  toldShown_ = true;
}

}  // namespace desktop
