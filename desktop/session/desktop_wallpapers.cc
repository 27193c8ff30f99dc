#include "desktop/session/desktop_wallpapers.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "desktop/common/json_file.h"
#include "desktop/common/monitor_copy.h"
#include "desktop/common/paused_note.h"
#include "desktop/common/photo_choice.h"
#include "desktop/common/randr_monitors.h"
#include "desktop/common/xdg_places.h"
#include "desktop/kde/plasma_screen_watch.h"
#include "desktop/session/desktop_backends.h"
#include "desktop/sway/sway_wallpaper.h"
#include "platform/foundation/session_bus.h"
#include "platform/imaging/fill.h"
#include "platform/imaging/worker_pool.h"

namespace desktop {
namespace fs = std::filesystem;
namespace {
// A change of the background is looked at this long after it is heard, once every key has been set.
constexpr guint kBackgroundSettleMs = 300;
}  // namespace
DesktopKind wantedDesktop(DesktopChoice choice, const DesktopPlaces& places, GDBusConnection* session) {
  if (choice == DesktopChoice::Auto) return detectDesktop(places.currentDesktop, session, places.swaySocket);
  for (const DesktopBackend& backend : desktopBackends()) {
    if (backend.choice == choice) return backend.kind;
  }
  return DesktopKind::Files;
}

MonitorLayout desktopMonitors(DesktopKind kind, const DesktopPlaces& places, GDBusConnection* session) {
  const DesktopBackend* backend = backendOf(kind);
  return backend ? backend->monitors(places, session) : MonitorLayout{};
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
  if (backend) {
    // What the desktop's own libraries start as it opens (GSettings' backend and its file monitor)
    // runs on the host's loop.
    std::optional<foundation::ThreadDefaultContext> scope;
    if (context) scope.emplace(context);
    desktop_ = backend->open({originals_, places, session}, &why);
  }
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
  root_ = root;
  context_ = context;
  loadPicks();
  wasPaused_ = paused();
  desktop_->watchBackground(context, [this] { backgroundChanged(); });
  {
    // `lumiroll desktop resume` removes the note: heard at once.
    std::optional<foundation::ThreadDefaultContext> scope;
    if (context) scope.emplace(context);
    // Its folder made first: a monitor on a folder yet to be made hears nothing for seconds.
    std::error_code ec;
    fs::create_directories(pausedNoteFile(root).parent_path(), ec);
    GFile* note = g_file_new_for_path(pausedNoteFile(root).c_str());
    noteMonitor_ = g_file_monitor_file(note, G_FILE_MONITOR_NONE, nullptr, nullptr);
    g_object_unref(note);
    if (noteMonitor_) {
      g_signal_connect(noteMonitor_, "changed",
                       G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer self) {
                         static_cast<DesktopWallpapers*>(self)->noteChanged();
                       }),
                       this);
    }
  }
  // A new layout, or a compositor started again, gets the background made for its monitors.
  if (backend->layoutEvents == LayoutEvents::Randr) randr_ = RandrWatch::open(context, [this] { monitorsChanged(); });
  if (backend->layoutEvents == LayoutEvents::SwayIpc) {
    sway_ = std::make_unique<SwayOutputWatch>(places.swaySocket, context, [this] { monitorsChanged(); });
  }
  if (backend->layoutEvents == LayoutEvents::PlasmaScreens && session) {
    // Compared with what the copies were made for, so a change between that read and this one counts.
    plasma_ = std::make_unique<PlasmaScreenWatch>(session, context, [this](const MonitorLayout& now) {
      const bool home = home_ && !paused() && now != madeFor_;
      const bool lock = lock_ && !now.empty() && pixelSize(now.front()) != lockPixels_;
      if (home || lock) monitorsChanged();
    });
  }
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
  if (settle_) {
    g_source_destroy(settle_);
    g_source_unref(settle_);
  }
  if (noteMonitor_) {
    g_signal_handlers_disconnect_by_data(noteMonitor_, this);
    g_object_unref(noteMonitor_);
  }
  if (compositorWatch_) g_bus_unwatch_name(compositorWatch_);
  if (monitorsSignal_) g_dbus_connection_signal_unsubscribe(session_.get(), monitorsSignal_);
}

void DesktopWallpapers::saved(Screen screen, const fs::path& file, const imaging::ImageOrigin& made,
                              SaveContext context) {
  if (!desktop_) return;
  const bool ahead =
      screen == Screen::Lock && context.locked && !context.shuffled && desktop_->readsLockPictureAsItLocks();
  Saved s{file, made, ahead, context.shuffled, context.shuffled ? context.decks : nullptr, std::move(context.library)};
  if (screen == Screen::Home) home_ = s;
  awaitingDeal_.reset();
  if (screen == Screen::Lock && context.locked && s.decks && desktop_->readsLockPictureAsItLocks()) {
    // The locker has read its picture already: the copy worth making is the next one, dealt next.
    awaitingDeal_ = s;
    return;
  }
  show(screen, s);
}

void DesktopWallpapers::lockDealt(const photos::FolderScan& library, const std::string& album, std::int64_t index) {
  if (!desktop_ || !awaitingDeal_ || index < 0) return;
  Saved dealt = std::move(*awaitingDeal_);
  awaitingDeal_.reset();
  for (const auto& a : library.albums) {
    if (a.name != album || static_cast<std::size_t>(index) >= a.photos.size()) continue;
    // Made from the photo with the blur the switch gave (the device's file, the one just saved, only
    // when the photo cannot be read).
    dealt.made = {album, index, a.photos[static_cast<std::size_t>(index)].fileName, dealt.made.blurRadius};
    dealt.decks = nullptr;
    show(Screen::Lock, dealt);
    return;
  }
}

void DesktopWallpapers::lockAhead(const photos::FolderScan& library, const std::string& album, std::int64_t index) {
  if (!desktop_ || !desktop_->readsLockPictureAsItLocks() || album.empty() || index < 0) return;
  for (const auto& a : library.albums) {
    if (a.name != album || static_cast<std::size_t>(index) >= a.photos.size()) continue;
    const auto& photo = a.photos[static_cast<std::size_t>(index)];
    show(Screen::Lock, Saved{a.pathOf(photo), {album, index, photo.fileName, std::nullopt}});
    return;
  }
}

std::vector<fs::path> DesktopWallpapers::monitorPhotos() const {
  std::vector<fs::path> photos;
  for (const auto& [id, photo] : lastPicks_) photos.push_back(photo);
  return photos;
}

void DesktopWallpapers::loadPicks() {
  const std::optional<nlohmann::json> json = readJsonFile(monitorPicksFile(root_));
  if (!json || !json->is_object() || !json->contains("monitors") || !(*json)["monitors"].is_object()) return;
  for (const auto& [id, photo] : (*json)["monitors"].items()) {
    if (photo.is_string()) lastPicks_[id] = photo.get<std::string>();
  }
}

void DesktopWallpapers::keepPicks() {
  nlohmann::json monitors = nlohmann::json::object();
  for (const auto& [id, photo] : lastPicks_) monitors[id] = photo.string();
  // A failure only loses the memory of the last picks: the next host may show one of them again.
  (void)keepJsonFile(monitorPicksFile(root_), nlohmann::json{{"monitors", monitors}});
}

bool DesktopWallpapers::paused() const { return !root_.empty() && readPausedNote(root_).has_value(); }

void DesktopWallpapers::resume(const std::string& how) {
  if (!desktop_ || !paused()) return;
  if (!removePausedNote(root_)) {
    log_.log("cannot remove " + pausedNoteFile(root_).string() + "; the desktop's wallpaper stays paused");
    return;
  }
  wasPaused_ = false;
  log_.log("the " + std::string(desktop_->name()) + " desktop's wallpaper is Lumiroll's again (" + how + ")");
  if (home_) show(Screen::Home, *home_);
}

void DesktopWallpapers::noteChanged() {
  const bool now = paused();
  if (now == wasPaused_) return;
  wasPaused_ = now;
  if (now) return;
  log_.log("the " + std::string(desktop_->name()) + " desktop's wallpaper is Lumiroll's again (resumed)");
  if (home_) show(Screen::Home, *home_);
}

void DesktopWallpapers::backgroundChanged() {
  if (settle_) return;
  settle_ = g_timeout_source_new(kBackgroundSettleMs);
  g_source_set_callback(
      settle_,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<DesktopWallpapers*>(data);
        g_source_unref(self->settle_);
        self->settle_ = nullptr;
        self->lookAtBackground();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_source_attach(settle_, context_);
}

void DesktopWallpapers::lookAtBackground() {
  // Only a background of Lumiroll's that held can be replaced by someone else's: one never shown, or
  // a write that did not hold, leaves the user's own in place anyway.
  if (!desktop_ || !backgroundHeld_ || originals_.values().empty()) return;
  const std::vector<std::string> shown = desktop_->shownBackground();
  const auto ours = [this](const std::string& picture) {
    gchar* path = g_filename_from_uri(picture.c_str(), nullptr, nullptr);
    const bool inFolder = path && fs::path(path).parent_path() == applied_.folder();
    g_free(path);
    return inFolder;
  };
  std::string theirs;
  for (const auto& picture : shown) {
    if (!ours(picture)) theirs = picture;
  }
  if (theirs.empty()) return;
  // Kept as the user's own whenever they choose again, paused or not: restore gives the latest back.
  if (auto failed = desktop_->keepBackgroundAsUsersOwn(ours)) log_.log(*failed);
  if (paused()) return;
  const std::string name(desktop_->name());
  if (!writePausedNote(root_, {name, "the wallpaper was set to " + theirs + " by someone else"})) {
    log_.log("cannot write " + pausedNoteFile(root_).string() + "; the " + name +
             " desktop's wallpaper set by someone else is left in place until the next switch");
    return;
  }
  wasPaused_ = true;
  log_.log("the " + name + " desktop's wallpaper was set to " + theirs +
           " by someone else: it is kept as yours (restore gives it back), and Lumiroll leaves the desktop's "
           "wallpaper alone until `lumiroll desktop resume` or a switch from the device view");
}

void DesktopWallpapers::monitorsChanged() {
  if (!desktop_) return;
  if (home_) show(Screen::Home, *home_);
  // The lock screen's copy too, when the primary monitor's pixels changed (turned, scaled).
  if (!lock_) return;
  const MonitorLayout layout = home_ && !paused() ? madeFor_ : desktop_->monitors();
  if (!layout.empty() && pixelSize(layout.front()) != lockPixels_) show(Screen::Lock, *lock_);
}

std::vector<fs::path> DesktopWallpapers::sourcesFor(const Saved& saved, const MonitorLayout& layout) {
  const std::vector<fs::path> deviceFile(layout.size(), saved.file);
  if (saved.made.album.empty() || saved.made.asset.empty() || showing_.photos.empty()) return deviceFile;
  if (layout.size() == 1 && !saved.ahead) {
    // Only what lies inside the photos folder is read.
    auto photo = photos::resolveInside(showing_.photos, showing_.photos / saved.made.album / saved.made.asset);
    return photo ? std::vector<fs::path>{*photo} : deviceFile;
  }
  if (!saved.library) return deviceFile;
  for (const auto& album : saved.library->albums) {
    if (album.name != saved.made.album) continue;
    std::vector<fs::path> paths;
    std::vector<std::string> names;
    std::optional<std::size_t> shown;
    for (const auto& p : album.photos) {
      if (p.fileName == saved.made.asset) shown = paths.size();
      paths.push_back(album.pathOf(p));
      names.push_back(p.fileName);
    }
    if (!shown) break;
    if (saved.ahead) return {paths[(*shown + 1) % paths.size()]};
    Draw draw;
    if (saved.shuffled) {
      draw = [this](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); };
    }
    // Under the deck, the other monitors take its cards left first.
    const bool dealt = saved.decks && !showing_.samePhotoOnEveryMonitor;
    const std::vector<std::size_t> offered = dealt ? saved.decks->offered(album.name, names, *shown, draw)
                                                   : std::vector<std::size_t>{};
    // What each monitor showed last (kept in the device folder, so a new host goes on from it).
    std::vector<fs::path> previous;
    for (const Monitor& m : layout) {
      auto found = lastPicks_.find(m.id);
      previous.push_back(found == lastPicks_.end() ? fs::path() : found->second);
    }
    auto chosen = photosForMonitors(paths, *shown, layout, showing_.samePhotoOnEveryMonitor,
                                    [](const fs::path& p) { return imaging::photoSize(p); }, draw, previous, offered);
    if (chosen.size() == layout.size()) {
      for (std::size_t i = 0; i < layout.size(); ++i) {
        lastPicks_[layout[i].id] = chosen[i];
        if (!dealt || i == 0) continue;
        for (std::size_t at = 0; at < paths.size(); ++at) {
          if (paths[at] == chosen[i]) saved.decks->take(album.name, names, names[at]);
        }
      }
      keepPicks();
      return chosen;
    }
    break;
  }
  return deviceFile;
}

void DesktopWallpapers::show(Screen screen, const Saved& saved) {
  // The user's own pick stays until they say otherwise.
  if (screen == Screen::Home && paused()) return;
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
  if (screen == Screen::Home) madeFor_ = layout;
  if (layout.empty()) layout = {{"", 0, 0, showing_.fallbackMonitor, true}};
  if (screen == Screen::Lock) {
    layout.resize(1);  // one picture for the locker, at the primary's size
    lock_ = saved;
    lockPixels_ = pixelSize(layout.front());
  }

  const std::vector<fs::path> sources = sourcesFor(saved, layout);
  // Each copy at the pixels it is shown at: a monitor's own, or its part of one spanned picture.
  const bool spans = desktop_->spansOnePicture() && layout.size() > 1;
  const MonitorLayout drawn = spans ? spanningPixels(layout) : layout;
  // Each monitor's copy made on a worker of its own: they share nothing.
  const int count = static_cast<int>(layout.size());
  std::vector<std::optional<imaging::Image>> made(layout.size());
  std::vector<std::string> whys(layout.size());
  imaging::parallelFor(count, count, [&](int i) {
    const imaging::Size pixels = pixelSize(drawn[i]);
    // The device's own file is blurred already; a photo gets the blur it was given, in pixels of a
    // screen of the monitor's size, so as many more as the monitor is scaled.
    const auto blurOf = [&](const fs::path& source) -> std::optional<int> {
      if (source == saved.file || !saved.made.blurRadius) return std::nullopt;
      const double scale = layout[i].size.width > 0 ? static_cast<double>(pixels.width) / layout[i].size.width : 1;
      return static_cast<int>(std::lround(*saved.made.blurRadius * scale));
    };
    auto image = monitorImage(sources[i], pixels, blurOf(sources[i]), showing_.fit, &whys[i]);
    if (!image && sources[i] != saved.file) image = monitorImage(saved.file, pixels, std::nullopt, showing_.fit, &whys[i]);
    made[i] = std::move(image);
  });
  std::vector<imaging::Image> images;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (!made[i]) {
      log_.log(whys[i]);
      return;
    }
    images.push_back(std::move(*made[i]));
  }
  if (spans) images = {spanningImage(drawn, images)};
  // Encoded side by side too; published in order.
  std::vector<std::optional<std::string>> encoded(images.size());
  std::vector<std::string> encodeWhys(images.size());
  imaging::parallelFor(static_cast<int>(images.size()), static_cast<int>(images.size()),
                       [&](int i) { encoded[i] = wallpaperJpeg(images[i], &encodeWhys[i]); });
  std::vector<fs::path> files;
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::string why = encodeWhys[i];
    const auto& bytes = encoded[i];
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
  if (screen == Screen::Home) backgroundHeld_ = !outcome;
  if (outcome) {
    log_.log("the " + std::string(screen == Screen::Home ? "home" : "lock") + " screen's wallpaper is not shown on the " +
             std::string(desktop_->name()) + " desktop: " + *outcome);
    return;
  }
  if (!toldShown_) log_.log("wallpapers are shown on the " + std::string(desktop_->name()) + " desktop");
  toldShown_ = true;
}

}  // namespace desktop
