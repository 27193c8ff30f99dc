#include "hosts/desktop/desktop_host.h"

#include <gio/gio.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <set>

#include <ostream>

#include "desktop/common/xdg_places.h"
#include "hosts/desktop/screen_places.h"
#include "hosts/home_screen/script.h"
#include "platform/imaging/image_origins.h"

namespace hosts::desktop_host {

// `log` null: a bus whose absence is no news (the system bus, only asked when no screensaver answers).
std::unique_ptr<foundation::SessionBus> connectBus(GBusType type, GMainContext* context, foundation::Log* log) {
  // GLib sets the error only when no address is returned, so the message is read only in that
  // branch. The error is freed there whether or not there is a log to tell.
  GError* failure = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(type, nullptr, &failure);
  const char* which = type == G_BUS_TYPE_SYSTEM ? "system" : "session";
  if (!address) {
    if (log) log->log(std::string("no ") + which + " bus: " + failure->message);
    g_error_free(failure);
    return nullptr;
  }
  // Having an address does not mean a bus listens on it, so this second failure has its own
  // message.
  std::string error;
  auto bus = foundation::SessionBus::connect(context, address, &error);
  g_free(address);
  if (!bus && log) log->log(std::string("the ") + which + " bus does not answer: " + error);
  return bus;
}

namespace {

// How long the host's start waits for the session's lock state: the buses answer at once, a lock
// source that hangs costs this much once.
constexpr std::chrono::milliseconds kSessionStateWait{5000};

// dconf speaks for itself on standard error (the service's log) at every write it cannot make, many
// lines at a time; every change is read back, and what did not hold is said once in our own words
// instead. Its messages come through structured logging, so the process's writer leaves them out;
// the writer can be set once per process only.
void keepDconfQuiet() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_log_set_writer_func(
        [](GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
          for (gsize i = 0; i < count; ++i) {
            if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0 && fields[i].value &&
                std::strcmp(static_cast<const char*>(fields[i].value), "dconf") == 0) {
              return G_LOG_WRITER_HANDLED;
            }
          }
          return g_log_writer_default(level, fields, count, data);
        },
        nullptr, nullptr);
  });
}

}  // namespace

void addDesktopOptions(CommandLine& line, DesktopHostOptions& desktop) {
  for (Option& row : line.options) {
    auto take = row.take;
    if (row.name == "--root") {
      row.required = false;
      row.help += " (default: " + desktop::defaultDeviceRoot().string() + ", the photos then the subfolders of " +
                  desktop::defaultPhotosFolder().string() + ")";
      row.take = [take, &desktop](const std::string& v) {
        desktop.rootGiven = true;
        return take(v);
      };
    } else if (row.name == "--screen") {
      row.help += "; on a desktop, the monitor's size unless given";
      row.take = [take, &desktop](const std::string& v) {
        desktop.screenGiven = true;
        return take(v);
      };
    }
  }
  line.options.push_back({"--monitors", "own|same",
                          "with several monitors, each shows its own photo, the album's next ones (own, the "
                          "default), or all the same photo (same)",
                          [&desktop](const std::string& v) -> std::optional<std::string> {
                            if (v != "own" && v != "same") return "--monitors takes own or same, not '" + v + "'";
                            desktop.samePhotoOnEveryMonitor = v == "same";
                            return std::nullopt;
                          }});
  line.options.push_back({"--fit", "whole|fill",
                          "on a desktop, a photo of the other shape than its monitor (portrait on landscape, or the "
                          "other way) is shown whole over a blurred copy of itself (whole, the default), or cropped "
                          "to fill the monitor (fill)",
                          [&desktop](const std::string& v) -> std::optional<std::string> {
                            if (v != "whole" && v != "fill") return "--fit takes whole or fill, not '" + v + "'";
                            desktop.fit = v == "fill" ? desktop::PhotoFit::Fill : desktop::PhotoFit::Whole;
                            return std::nullopt;
                          }});
  line.options.push_back(
      {"--desktop", desktop::desktopChoiceNames("|"),
       "show the wallpapers on this desktop and follow its session's locks (default: auto without --root, else files)",
       [&desktop](const std::string& v) -> std::optional<std::string> {
         desktop.choice = desktop::parseDesktopChoice(v);
         if (!desktop.choice) {
           std::string names = desktop::desktopChoiceNames(", ");
           names.replace(names.rfind(", "), 2, " or ");
           return "--desktop takes " + names + ", not '" + v + "'";
         }
         return std::nullopt;
       }});
}

desktop::DesktopChoice applyUserDefaults(home_screen::HomeScreenHostOptions& options,
                                         const DesktopHostOptions& desktop) {
  // Photos named on the command line are kept even with the default root. With --root given,
  // `photos` is left as it is, and attach falls back to the device's own albums folder.
  if (!desktop.rootGiven) {
    options.root = desktop::defaultDeviceRoot();
    if (!options.photos) options.photos = desktop::defaultPhotosFolder();
  }
  // An explicit --desktop wins in either case. Without it, "--root r" gives Files, so working on
  // some other device folder does not touch the user's desktop, and no --root gives Auto.
  if (desktop.choice) return *desktop.choice;
  return desktop.rootGiven ? desktop::DesktopChoice::Files : desktop::DesktopChoice::Auto;
}

DesktopAttachment::DesktopAttachment(desktop::DesktopChoice choice, foundation::GlibRunLoop& loop, std::ostream& err,
                                     std::string prefix)
    : choice_(choice), loop_(loop), log_([&err, prefix](const std::string& text) { err << prefix << text << '\n'; }) {
  if (choice_ == desktop::DesktopChoice::Files) return;
  keepDconfQuiet();
  session_ = connectBus(G_BUS_TYPE_SESSION, loop_.context(), &log_);
}

DesktopAttachment::~DesktopAttachment() {
  for (guint id : {backInStep_, keepPlaces_}) {
    if (!id) continue;
    if (GSource* source = g_main_context_find_source_by_id(loop_.context(), id)) g_source_destroy(source);
  }
}

void DesktopAttachment::takeMonitorSize(home_screen::HomeScreenHostOptions& options, bool screenGiven) {
  if (choice_ == desktop::DesktopChoice::Files) return;
  if (screenGiven) {
    screen_ = options.screen;
    return;
  }
  if (!session_) return;
  const desktop::DesktopPlaces places = desktop::sessionPlaces();
  const desktop::DesktopKind kind = desktop::wantedDesktop(choice_, places, session_->connection());
  const desktop::MonitorLayout monitors = desktop::desktopMonitors(kind, places, session_->connection());
  if (monitors.empty()) return;
  // In its own pixels: the device's screen is a panel's, not its scaled layout's.
  const imaging::Size size = desktop::pixelSize(monitors.front());
  options.screen = size;
  screen_ = size;
  log_.log("the screen is the monitor's, " + std::to_string(size.width) + "x" + std::to_string(size.height));
}

void DesktopAttachment::attach(home_screen::HomeScreenSession& session,
                               const home_screen::HomeScreenHostOptions& options, const DesktopHostOptions& desktop) {
  if (choice_ == desktop::DesktopChoice::Files) return;
  GDBusConnection* bus = session_ ? session_->connection() : nullptr;
  desktop::DesktopShowing showing;
  showing.photos = options.photos ? *options.photos : options.root / "var/mobile/Media/Albums";
  showing.samePhotoOnEveryMonitor = desktop.samePhotoOnEveryMonitor;
  showing.fit = desktop.fit;
  showing.fallbackMonitor = screen_ ? *screen_ : options.screen;
  wallpapers_ = std::make_unique<desktop::DesktopWallpapers>(choice_, options.root, bus, loop_.context(), log_,
                                                             desktop::sessionPlaces(), showing);
  if (wallpapers_->kind() == desktop::DesktopKind::Files) return;

  // A switch the user asks for (the device view's buttons, `lumiroll activator`) is the user saying
  // the desktop's wallpaper is Lumiroll's again.
  session.onActivator([this](const std::string& listener) {
    if (listener.find(".switch") != std::string::npos) wallpapers_->resume("a switch from the device view");
  });
  home_ = &session;
  placesFile_ = desktop::screenPlacesFile(options.root);
  switches_ = std::make_unique<DesktopSwitches>(session.photoLibrary().listing(), desktop::shuffleDecksFile(options.root),
                                                log_, [this] {
                                                  return wallpapers_ ? wallpapers_->monitorPhotos()
                                                                     : std::vector<std::filesystem::path>{};
                                                });
  session.process().environment().switchFollower = switches_.get();
  switches_->onDealt([this, &session](int screenCode, const std::string& album, std::int64_t index) {
    if (screenCode == imaging::kLockScreenCode && wallpapers_) {
      wallpapers_->lockDealt(*session.photoLibrary().listing().current(), album, index);
    }
  });
  const foundation::DeviceRoot& device = session.process().root();
  session.process().wallpapers().onSaved(
      [this, &device, &session](int screenCode, const std::string& devicePath, const imaging::Image& image) {
        keepPlacesSoon();
        if (!wallpapers_) return;
        const auto screen = screenCode == imaging::kLockScreenCode ? desktop::Screen::Lock : desktop::Screen::Home;
        const imaging::ImageOrigin made = imaging::originOf(image);
        desktop::SaveContext context = switches_->contextOf(screenCode, made);
        context.locked = session.process().platform().locked();
        wallpapers_->saved(screen, device.resolve(devicePath), made, std::move(context));
      });
}

void DesktopAttachment::stopShowing() {
  if (!wallpapers_ || wallpapers_->kind() == desktop::DesktopKind::Files) return;
  wallpapers_.reset();
  log_.log("the wallpapers are no longer shown on the desktop, whose own settings are restored; restart "
           "Lumiroll to show them again");
}

void DesktopAttachment::writeLockAhead(home_screen::HomeScreenSession& session) {
  // The first lock switches the lock screen to the lock album's photo at its index, when Lumiroll
  // mode switches it at every lock. A blur, or a cycle window the lock may fall outside, is the
  // tweak's to apply: then nothing is written ahead and the first lock shows the copy after it.
  if (!wallpapers_->readsLockPictureAsItLocks()) return;
  const auto state = session.stateReport();
  const auto field = [](const auto& object, const char* key) -> const hosts::Json* {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
  };
  const hosts::Json* lumiroll = field(state, "lumiroll");
  const hosts::Json* switchers = field(state, "switchers");
  const hosts::Json* switcher = switchers ? field(*switchers, "lumiroll") : nullptr;
  if (!lumiroll || !switcher) return;
  const auto flag = [&](const char* key) {
    const hosts::Json* v = field(*lumiroll, key);
    return v && v->is_boolean() && v->template get<bool>();
  };
  const hosts::Json* mode = field(*lumiroll, "wallpaperModeLumiroll");
  const hosts::Json* album = field(*lumiroll, "albumNameLockscreenLumiroll");
  const hosts::Json* index = field(*switcher, "lockIndex");
  if (!flag("lumirollGeneralEnabled") || !flag("lumirollEnabled") || flag("blurEnabledLumiroll") ||
      flag("cycleEnabledLumiroll") || (mode && mode->is_number_integer() && mode->template get<int>() == 1) ||
      !album || !album->is_string() || !index || !index->is_number_integer()) {
    return;
  }
  const auto library = session.photoLibrary().listing().current();
  std::int64_t at = index->template get<std::int64_t>();
  // Under shuffle a lock screen that did not go on from a kept place starts where the deck deals
  // (its first pick would ask the same): dealt and placed now, so this copy is the one it switches to.
  const bool placed = placedAtStart_.contains("lumiroll") && placedAtStart_["lumiroll"].contains("lockIndex");
  if (flag("shuffleLumiroll") && !placed) {
    for (const auto& a : library->albums) {
      if (a.name != album->template get<std::string>()) continue;
      const auto start = switches_->nextShuffled({"lumiroll", imaging::kLockScreenCode, true, a.name, -1,
                                                  static_cast<std::int64_t>(a.photos.size())});
      if (!start) return;
      at = *start;
      session.placeSwitchers(Json{{"lumiroll", {{"lockIndex", at}}}});
    }
  }
  wallpapers_->lockAhead(*library, album->template get<std::string>(), at);
}

void DesktopAttachment::goOnFromKeptPlaces(home_screen::HomeScreenSession& session) {
  std::string problem;
  keptPlaces_ = readScreenPlaces(placesFile_, &problem);
  if (!problem.empty()) log_.log(problem + ": every screen starts at its album's first photo");
  if (keptPlaces_.empty()) return;
  placedAtStart_ = indicesFrom(keptPlaces_, session.stateReport(), *session.photoLibrary().listing().current());
  session.placeSwitchers(placedAtStart_);
}

void DesktopAttachment::keepPlacesSoon() {
  if (keepPlaces_ || !home_) return;
  // Saved from inside the pick, before the switcher moves its index on: kept once the switch is done.
  GSource* idle = g_idle_source_new();
  g_source_set_callback(
      idle,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<DesktopAttachment*>(data);
        self->keepPlaces_ = 0;
        self->keepPlaces();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  keepPlaces_ = g_source_attach(idle, loop_.context());
  g_source_unref(idle);
}

void DesktopAttachment::keepPlaces() {
  Json places = screenPlaces(home_->stateReport(), *home_->photoLibrary().listing().current(), keptPlaces_);
  if (places != keptPlaces_) {
    const std::optional<std::string> failure = keepScreenPlaces(placesFile_, places);
    // Not kept: the next host starts over where it would have gone on; said once per reason.
    if (failure && *failure != placesFailure_) log_.log(*failure);
    placesFailure_ = failure.value_or("");
    if (!failure) keptPlaces_ = std::move(places);
  }
  // The decks of the albums the screens take their photos from; another album's deck goes.
  std::set<std::string> albums;
  for (const auto& [mode, screens] : keptPlaces_.items()) {
    if (!screens.is_object()) continue;
    for (const auto& [screen, place] : screens.items()) {
      if (place.is_object() && place.contains("album") && place["album"].is_string()) albums.insert(place["album"]);
    }
  }
  if (switches_) switches_->keep(albums);
}

void DesktopAttachment::keepPendingPlaces() {
  if (!keepPlaces_) return;
  if (GSource* source = g_main_context_find_source_by_id(loop_.context(), keepPlaces_)) g_source_destroy(source);
  keepPlaces_ = 0;
  keepPlaces();
}

void DesktopAttachment::followSessionLocks(home_screen::HomeScreenSession& session) {
  if (!wallpapers_ || wallpapers_->kind() == desktop::DesktopKind::Files) return;
  // Before the session's state can lock the device and switch.
  goOnFromKeptPlaces(session);
  GDBusConnection* bus = session_ ? session_->connection() : nullptr;
  system_ = connectBus(G_BUS_TYPE_SYSTEM, loop_.context(), nullptr);
  locks_ = std::make_unique<desktop::SessionLockWatch>(
      bus, system_ ? system_->connection() : nullptr, loop_.context(), log_, [this, &session](bool locked) {
        sessionLocked_ = locked;
        // The device's own state is the one kept: it follows the session's, so an unlocked session
        // at start means the first lock switches. As the control interface does, through the home
        // screen's own lock and unlock entry points.
        if (locked == session.process().platform().locked()) return;
        if (locked) {
          session.run(home_screen::Lock{});
        } else {
          session.run(home_screen::Unlock{});
        }
      },
      wallpapers_->kind());
  // The device in line with the session before the host takes its first command: the loop runs
  // (serving all else) until the watch has told the session's state, a few seconds at most.
  loop_.runUntil([this] { return locks_->settled(); }, kSessionStateWait);
  writeLockAhead(session);
  session.onLockChange([this, &session](bool locked) {
    if (!locked || sessionLocked_ != false || backInStep_) return;
    // After the lock's own work (its switch, the copies, the command's answer): an idle below theirs.
    struct Step {
      DesktopAttachment* self;
      home_screen::HomeScreenSession* session;
    };
    GSource* idle = g_idle_source_new();
    g_source_set_priority(idle, G_PRIORITY_LOW);
    g_source_set_callback(
        idle,
        [](gpointer data) -> gboolean {
          auto* step = static_cast<Step*>(data);
          step->self->backInStep_ = 0;
          if (step->self->sessionLocked_ == false && step->session->process().platform().locked()) {
            step->session->run(home_screen::Unlock{});
          }
          return G_SOURCE_REMOVE;
        },
        new Step{this, &session}, [](gpointer data) { delete static_cast<Step*>(data); });
    backInStep_ = g_source_attach(idle, loop_.context());
    g_source_unref(idle);
  });
}

}  // namespace hosts::desktop_host
