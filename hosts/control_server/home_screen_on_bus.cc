/*
 * Puts a running home-screen session on D-Bus and keeps the record its status answer draws on.
 * join() connects, claims the root's name and only then hooks into the session's events, saved
 * wallpapers, commands, notifications and timers. After that, callbacks drive it: heard() forwards
 * event lines as signals and, like the lock hook, calls triggered(), which opens a new last
 * trigger with the reason nothing would change, if there is one. saved() counts wallpapers against
 * that trigger. status() joins this record with a fresh report from the session.
 */
#include "hosts/control_server/home_screen_on_bus.h"

#include <algorithm>
#include <variant>

#include "hosts/control_client/control_interface.h"
#include "hosts/notify_bridge/notify_center_on_bus.h"
#include "hosts/home_screen/next_photos.h"
#include "platform/activator/host.h"
#include "platform/foundation/time_of_day.h"
#include "platform/imaging/image_origins.h"
#include "platform/imaging/wallpaper_store.h"
#include "platform/springboard/home_screen_process.h"
#include "preferences_file/keys.h"

namespace hosts::control {
namespace {

// The albums as the checks take them, from the listing the library keeps (no second read).
check::AlbumShelf shelfOf(const photos::FolderScan& scan) {
  // The two lists are filled in step, so one index means the same album in both. A scan error does
  // not stop the copy: albums listed beside it are still taken.
  check::AlbumShelf shelf;
  if (scan.error) shelf.error = scan.error->description;
  for (const photos::ScannedAlbum& album : scan.albums) {
    shelf.names.push_back(album.name);
    shelf.photoCounts.push_back(album.photos.size());
  }
  return shelf;
}

}  // namespace

HomeScreenOnBus::Joined HomeScreenOnBus::join(home_screen::HomeScreenSession& session, foundation::GlibRunLoop& loop,
                                              const std::filesystem::path& root, const std::string& address) {
  Joined joined;
  // Plain new, because the constructor is private to this class. This local owns the host until
  // the end, so an early return also takes down whatever was opened.
  std::unique_ptr<HomeScreenOnBus> host(new HomeScreenOnBus(session, loop, foundation::canonicalDeviceRoot(root)));
  host->bus_ = foundation::SessionBus::connect(loop.context(), address, &joined.error, &joined.noneConfigured);
  if (!host->bus_) {
    joined.noBus = true;
    return joined;
  }
  // The callbacks keep this raw pointer. Moving the unique_ptr into `joined` later hands over
  // ownership but leaves the object where it is.
  HomeScreenOnBus* self = host.get();
  host->control_ = HomeScreenControl::start(
      *host->bus_, host->root_,
      {[self](const home_screen::Command& command) -> std::optional<std::string> {
         // Only the listeners the tweak registered: any other name is a mistake the caller hears of.
         if (const auto* event = std::get_if<home_screen::ActivatorEvent>(&command)) {
           // Read for each event, so a listener registered after join() counts too.
           const auto known = activator::registeredListenerNames(self->session_.process().runtime());
           if (std::find(known.begin(), known.end(), event->listener) == known.end()) {
             return "no Activator listener is named '" + event->listener + "'";
           }
         }
         return self->session_.run(command);
       },
       [self] { return self->status().dump(-1, ' ', false, Json::error_handler_t::replace); },
       [self] {
         // Looked up when the call comes, so onStopDesktop() may be set after join().
         if (self->stopDesktop_) self->stopDesktop_();
       }},
      &joined.error, &joined.taken);
  // noBus stays false here, which tells the caller that a bus answered but the root could not be
  // served.
  if (!host->control_) return joined;
  // Only once the name is ours: a second host of the root must not take part in its notifications.
  host->notifications_ = NotifyCenterOnBus::over(session.process().darwin(), *host->bus_, host->root_);
  // control_ is already set, so heard() also forwards the "control" line emitted at the end of
  // join().
  session.events().addListener([self](const Json& line) { self->heard(line); });
  // What each screen shows, from the image the store saved (where it came from), as it is saved.
  session.process().wallpapers().onSaved(
      [self](int screenCode, const std::string& devicePath, const imaging::Image& image) {
        self->saved(screenCode, devicePath, imaging::originOf(image));
      });
  session.onCommand([self](const home_screen::Command& command) {
    // Activator switches, the timer and moments are recognised by their event lines in heard()
    // instead.
    if (std::holds_alternative<home_screen::Lock>(command)) self->triggered("lock", true);
  });
  // After the tweak's own reload (its observers came first): a view of the settings asks again.
  for (std::string_view name : {preferences_file::kReloadLumirollNotification, preferences_file::kReloadTempovueNotification}) {
    session.process().darwin().addObserver(std::string(name), [self, name = std::string(name)] {
      if (self->control_) self->control_->emitEvent(Json{{"event", "reloaded"}, {"name", name}}.dump());
    });
  }
  session.process().timers().addListener(
      [self](foundation::PersistentTimers::Event e, const foundation::PersistentTimer& t) {
        // There is one slot: a newly armed timer overwrites the time held, and any other timer
        // event empties it.
        if (e == foundation::PersistentTimers::Event::Armed) {
          self->nextTimer_ = t.fireDate();
        } else {
          self->nextTimer_.reset();
        }
      });
  // Says where it can be reached, once it can: a script may wait for this line.
  session.events().emit("control", {{"name", busNameForRoot(host->root_)}, {"root", host->root_}});
  joined.host = std::move(host);
  return joined;
}

HomeScreenOnBus::HomeScreenOnBus(home_screen::HomeScreenSession& session, foundation::RunLoop& loop, std::string root)
    : session_(session), loop_(loop), root_(std::move(root)) {}

HomeScreenOnBus::~HomeScreenOnBus() {
  // control_ and notifications_ were built over *bus_, so the connection goes last. reset()
  // empties the pointer before deleting, so the checks on control_ in the callbacks fail from here
  // on.
  control_.reset();
  notifications_.reset();
  bus_.reset();
}

// The result holds a pointer to `albums`, so the shelf must outlive it; both callers keep it in a
// local. A time that does not parse counts as 0.
home_screen::DeviceNow HomeScreenOnBus::deviceNow(const check::AlbumShelf& albums) const {
  return {foundation::parseTimeOfDay(foundation::timeOfDayText(loop_.now())).value_or(0),
          session_.process().photoAccessRefused(), &albums};
}

void HomeScreenOnBus::triggered(const std::string& trigger, bool lock) {
  const check::AlbumShelf albums = shelfOf(*session_.photoLibrary().listing().current());
  const Json state = session_.stateReport();
  const home_screen::DeviceNow now = deviceNow(albums);
  // Replaces the whole record, so the wallpaper count restarts at 0 and later saves count for this
  // trigger, whatever caused them.
  last_ = LastTrigger{trigger, foundation::localTimestamp(loop_.now()), 0,
                      home_screen::toJson(lock ? home_screen::whyALockChangesNothing(state, now)
                                               : home_screen::whyTempovueChangesNothing(state, now))};
}

void HomeScreenOnBus::heard(const Json& line) {
  const std::string event = line.value("event", "");
  if (control_) {
    control_->emitEvent(line.dump(-1, ' ', false, Json::error_handler_t::replace));
    // Hands the failure to the control object, so that the command whose work it was answers with
    // this message.
    if (event == "wallpaper-failed") control_->workFailed(line.value("message", ""));
  }
  if (event == "timer" && line.value("action", "") == "fired") triggered("timer", false);
  if (event == "moment") triggered("moment", false);
  if (event == "activator" && line.value("listener", "").find(".switch") != std::string::npos) {
    // An Activator switch skips the lock's switches and window: only what the switch itself needs counts.
    triggered("activator", true);
    // The reason is null when the checks found nothing; the code is then empty and the reason
    // stays null.
    const std::string code = last_->reason.is_object() ? last_->reason.value("code", "") : "";
    if (code != "not-ready" && code != "photos-refused" && code != "no-album" && code != "album-missing")
      last_->reason = nullptr;
  }
  // One saved wallpaper closes this block: if the first screen is saved and the second fails, the
  // count is 1 and the reason is left alone.
  if (last_ && last_->wallpapers == 0) {
    // A wallpaper not saved says more than the checks before it; the library's own error line only
    // where the checks found nothing.
    const std::string text = line.value("text", "");
    if (event == "wallpaper-failed") {
      last_->reason = Json{{"code", "not-saved"}, {"text", line.value("message", "")}};
    } else if (event == "log" && last_->reason.is_null() && text.find("[Lumiroll]") != std::string::npos &&
               (text.find("error occured") != std::string::npos || text.find("no photo that can be read") != std::string::npos)) {
      // The tag is 10 characters and the 11th is the space after it: "[Lumiroll] error occured"
      // becomes "error occured". Later log lines find the reason set and do not replace it.
      last_->reason = Json{{"code", "photos-error"}, {"text", text.substr(text.find("[Lumiroll]") + 11)}};
    }
  }
}

void HomeScreenOnBus::saved(int screenCode, const std::string& devicePath, const imaging::ImageOrigin& origin) {
  if (last_) ++last_->wallpapers;
  // Appending an absolute path would discard the root, so its leading slash goes first: /devices/a
  // with /var/x.jpg gives /devices/a/var/x.jpg.
  const std::filesystem::path file = std::filesystem::path(root_) / std::filesystem::path(devicePath).relative_path();
  Shown shown{origin.album, origin.asset, file.string()};
  // A code that matches neither screen changes neither record, though the save was counted above.
  if (screenCode == imaging::kHomeScreenCode) homeScreen_ = shown;
  if (screenCode == imaging::kLockScreenCode) lockScreen_ = shown;
}

Json HomeScreenOnBus::status() const {
  auto screen = [](const std::optional<Shown>& s) -> Json {
    if (!s) return nullptr;
    return Json{{"album", s->album}, {"photo", s->photo}, {"file", s->file}};
  };
  // Taken once, so the moments, the reasons and the next photos all describe the same state.
  Json state = session_.stateReport();
  Json moments = Json::array();
  // Checked step by step because [] on a non-const Json would insert a null for a missing key.
  if (state.contains("tempovue") && state["tempovue"].contains("moments") && state["tempovue"]["moments"].is_array()) {
    moments = state["tempovue"]["moments"];
  }
  Json status{{"root", root_},
              {"lockScreen", screen(lockScreen_)},
              {"homeScreen", screen(homeScreen_)},
              {"locked", session_.process().platform().locked()},
              {"nextTimer", nextTimer_ ? Json(foundation::localTimestamp(*nextTimer_)) : Json(nullptr)},
              {"pendingMoments", moments}};
  for (const char* part : {"lumiroll", "tempovue", "switchers"}) {
    if (state.contains(part)) status[part] = state[part];
  }
  // Holding the shared pointer keeps this listing alive for both the shelf and nextPhotos(), even
  // if the library moves on to a newer one.
  const std::shared_ptr<const photos::FolderScan> library = session_.photoLibrary().listing().current();
  const check::AlbumShelf albums = shelfOf(*library);
  const home_screen::DeviceNow now = deviceNow(albums);
  status["unchanged"] = {{"lock", home_screen::toJson(home_screen::whyALockChangesNothing(state, now))},
                         {"tempovue", home_screen::toJson(home_screen::whyTempovueChangesNothing(state, now))}};
  status["next"] = home_screen::nextPhotos(state, *library);
  status["now"] = foundation::localTimestamp(loop_.now());
  // The stored reason is hidden once a wallpaper was saved, since it explains only a trigger that
  // changed nothing.
  status["lastTrigger"] = last_ ? Json{{"trigger", last_->trigger}, {"at", last_->at}, {"wallpapers", last_->wallpapers},
                                       {"reason", last_->wallpapers ? Json(nullptr) : last_->reason}}
                                : Json(nullptr);
  return status;
}

}  // namespace hosts::control
