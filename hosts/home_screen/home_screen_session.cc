/*
 * Runs the home-screen process for a host and turns what happens in it into events. The
 * constructor attaches the listeners; loadTweak then installs and loads the library, so what the
 * tweak does while loading is already reported. After that, run passes each script command to the
 * apply overload for its type, which acts on the process or only on the preferences file. An empty
 * result means the command was taken, otherwise it holds the error text. The callbacks capture the
 * session itself, so it must stay in place while the process can call them.
 */
#include "hosts/home_screen/home_screen_session.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "hosts/setting_checks/setting_findings.h"
#include "hosts/device_plumbing/device_install.h"
#include "hosts/home_screen/state_json.h"
#include "platform/activator/host.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/replace_file.h"
#include "platform/foundation/time_of_day.h"
#include "platform/imaging/image_origins.h"
#include "preferences_file/keys.h"

namespace hosts::home_screen {
namespace fs = std::filesystem;
namespace plist = foundation::plist;
namespace {

springboard::HomeScreenOptions homeOptions(const HomeScreenHostOptions& options) {
  springboard::HomeScreenOptions o;
  o.root = options.root;
  o.screen = options.screen;
  // Without --seed a fresh value is drawn for each session, so two runs differ unless the option
  // is given.
  o.seed = options.seed ? *options.seed : std::random_device{}();
  o.bundleIdentifier = options.bundleIdentifier;
  o.activatorInstalled = options.activator;
  return o;
}

}  // namespace

// Members are built in the header's order, which matters here: log_ writes to events_, photos_
// takes its default folder from root_, and process_ is given the log and the photos. Moving a
// declaration could hand over something not yet built.
HomeScreenSession::HomeScreenSession(const HomeScreenHostOptions& options, foundation::RunLoop& loop,
                                     std::ostream& out)
    : loop_(loop),
      events_(out, [this] { return loop_.now(); }),
      log_([this](const std::string& text) { events_.emit("log", {{"text", text}}); }),
      root_(options.root),
      photos_(loop_, options.photos.value_or(photos::FolderLibrary::defaultFolder(root_)), options.screen),
      process_(homeOptions(options), loop_, log_, photos_),
      warnings_(options.warnings) {
  process_.wallpapers().onSaved([this](int screen, const std::string& devicePath, const imaging::Image& image) {
    const imaging::ImageOrigin origin = imaging::originOf(image);
    Json fields{{"screen", screen},
                {"album", origin.album},
                {"index", origin.index},
                {"asset", origin.asset},
                {"blurred", origin.blurRadius.has_value()}};
    // "radius" is present only for a blurred image, so readers look at "blurred" first.
    if (origin.blurRadius) fields["radius"] = *origin.blurRadius;
    // Dropping the leading slash turns /var/mobile/x into var/mobile/x, which can be appended to
    // the root's folder; joining an absolute path would discard the root.
    fields["path"] = fs::path(devicePath).relative_path().string();
    events_.emit("wallpaper", fields);
  });
  // Said three ways: the log line, an event a script or the device view can act on, and the failing
  // control call (the bus host hears the event).
  process_.wallpapers().onFailed([this](const imaging::WallpaperSaveFailure& f) {
    const char* screen = f.screenCode == imaging::kHomeScreenCode ? "home screen" : "lock screen";
    log_.log(std::string(" [Lumiroll] The ") + screen + " wallpaper was not saved: " + f.message);
    Json fields{{"screen", f.screenCode}, {"path", fs::path(f.devicePath).relative_path().string()}, {"step", f.step}};
    // An error number of zero means no system call failed, and the reason is then the encoding.
    fields["reason"] = f.error ? std::strerror(f.error) : "the image could not be encoded";
    fields["message"] = f.message;
    events_.emit("wallpaper-failed", fields);
  });
  // Temporaries a killed host left beside the wallpapers; a host of this root that still runs keeps its own.
  process_.wallpapers().removeLeftTemporaries();
  process_.wallpapers().onMotion([this](bool enabled) { events_.emit("motion", {{"enabled", enabled}}); });
  process_.timers().addListener([this](foundation::PersistentTimers::Event e, const foundation::PersistentTimer& t) {
    using Event = foundation::PersistentTimers::Event;
    // Only an armed timer carries its fire date; the other two events give the action alone.
    if (e == Event::Armed) events_.emit("timer", {{"action", "armed"}, {"fire", foundation::localTimestamp(t.fireDate())}});
    if (e == Event::Invalidated) events_.emit("timer", {{"action", "invalidated"}});
    if (e == Event::Fired) events_.emit("timer", {{"action", "fired"}});
  });
}

// The order is fixed: the files must be in the root before the library is opened from it, and the
// load function must have been called before reportMoments adds its hook.
std::optional<std::string> HomeScreenSession::loadTweak() {
  if (auto error = installDeliverables(root_)) return error;
  std::string why, note;
  auto library = openTweakLibrary(root_, &why, &note);
  if (!library) return "cannot open the tweak library: " + why;
  if (!note.empty()) log_.log(note);
  // These pointers stay valid after `library` goes out of scope, because LoadedLibrary does not
  // close its handle.
  auto* load = reinterpret_cast<springboard::TweakLoadFunction*>(library->symbol(kTweakLoadSymbol));
  state_ = reinterpret_cast<springboard::TweakStateFunction*>(library->symbol(kTweakStateSymbol));
  place_ = reinterpret_cast<springboard::TweakPlaceFunction*>(library->symbol(kTweakPlaceSymbol));
  // Only the load function is required. Without the state function reports are built from an empty
  // dictionary, and without the place function placeSwitchers does nothing.
  if (!load) return std::string("the tweak library has no ") + kTweakLoadSymbol;
  process_.loadTweak(*load);
  reportMoments();
  return std::nullopt;
}

std::optional<std::string> HomeScreenSession::run(const Command& command) {
  // The listener also sees commands that are then refused, since it is called before the outcome
  // is known.
  if (commandListener_) commandListener_(command);
  // The overload is picked by the command's type, so a new kind of command does not compile until
  // it has an apply of its own.
  return std::visit([this](const auto& c) { return apply(c); }, command);
}

// A command type not listed here counts as the home screen's own.
bool HomeScreenSession::isOtherProcess(const Command& command) {
  return std::holds_alternative<Set>(command) || std::holds_alternative<Unset>(command) ||
         std::holds_alternative<PrefsFile>(command) || std::holds_alternative<Post>(command);
}

// A moment matched: the tweak's moments check sends updateWallpaper to the status-bar aggregator once
// per matching entry. Observed from outside, as a debugging hook would, without changing what runs.
void HomeScreenSession::reportMoments() {
  objc::Runtime& runtime = process_.runtime();
  // The hook goes in after the tweak's load call, so it wraps whatever implementation the method
  // has by then. The previous one is stored in momentSlot_, a member because the replacement needs
  // it long after this function returns. The event is emitted first, then the call is passed on
  // with its arguments and result untouched.
  runtime.MSHookMessageEx(runtime.objc_getClass(springboard::kStatusBarAggregatorClass), "updateWallpaper",
                          objc::Imp([this](objc::Object& self, const objc::Args& args) {
                            events_.emit("moment", {{"time", foundation::timeOfDayText(loop_.now())}});
                            return momentSlot_(self, args);
                          }),
                          &momentSlot_);
}

fs::path HomeScreenSession::preferencesFile() const { return root_.resolve(preferences_file::kPath); }

std::optional<std::string> HomeScreenSession::apply(const Launch&) {
  if (!process_.launch()) return "the home screen has launched already";
  return std::nullopt;
}
std::optional<std::string> HomeScreenSession::apply(const Lock&) {
  process_.lock();
  // The listener hears of the change only once the process has taken it, so it can ask the process
  // for its new state.
  if (lockListener_) lockListener_(true);
  return std::nullopt;
}
std::optional<std::string> HomeScreenSession::apply(const Unlock&) {
  process_.unlock();
  if (lockListener_) lockListener_(false);
  return std::nullopt;
}
std::optional<std::string> HomeScreenSession::apply(const Legibility&) {
  process_.legibilityChanged();
  return std::nullopt;
}
std::optional<std::string> HomeScreenSession::apply(const Advance&) {
  return "advance needs the simulator's virtual clock; here time passes by itself";
}
void HomeScreenSession::warn(const std::string& text) {
  events_.emit("warning", {{"text", text}});
  if (warningSink_) warningSink_(text);
}

std::optional<std::string> HomeScreenSession::apply(const Set& s) {
  // Looked at before the write, and never in its way: the file gets what the script says.
  if (warnings_) {
    // The photos folder is read anew for each `set`, so the findings reflect the albums present at
    // that moment. With warnings off it is not read at all.
    for (const std::string& finding : check::settingFindings(s.key, s.value, check::AlbumShelf::read(photos_.photosFolder()))) {
      warn(finding);
    }
  }
  // Only the file is written here; nothing is posted, so a script that wants the change noticed
  // follows with `post`.
  if (const auto outcome = plist::mergeAndWrite(preferencesFile(), s.key, s.value); !outcome) return outcome.failure();
  return std::nullopt;
}
std::optional<std::string> HomeScreenSession::apply(const Unset& u) {
  // Nothing to remove writes nothing, so a broken file stays as it is.
  if (const auto outcome = plist::removeAndWrite(preferencesFile(), u.key); !outcome) return outcome.failure();
  return std::nullopt;
}
std::optional<std::string> HomeScreenSession::apply(const PrefsFile& p) {
  // Only a regular file, read without blocking and within the size limit: a folder, FIFO or device
  // given here is refused, never waited on or read without end.
  const plist::FileRead source = plist::readRegularFile(p.path);
  // Each kind but Regular leaves the function before the preferences file is touched. Missing and
  // TooLarge use a fixed error number for their text, and only Unreadable takes the one from the
  // read.
  switch (source.kind) {
    case plist::FileKind::Regular:
      break;
    case plist::FileKind::Missing:
      return "cannot read " + p.path + ": " + std::strerror(ENOENT);
    case plist::FileKind::NotAFile:
      return p.path + ": not a preferences file";
    case plist::FileKind::TooLarge:
      return "cannot read " + p.path + ": " + std::strerror(EFBIG);
    case plist::FileKind::Unreadable:
      return "cannot read " + p.path + ": " + std::strerror(source.error);
  }
  // The bytes are passed on as read, without being parsed here, so a script can put a malformed
  // file in place.
  if (const auto outcome = plist::replaceLockedFile(preferencesFile(), source.bytes); !outcome) return outcome.failure();
  return std::nullopt;
}
std::optional<std::string> HomeScreenSession::apply(const Post& p) {
  process_.darwin().post(p.name);
  return std::nullopt;
}
std::optional<std::string> HomeScreenSession::apply(const ActivatorEvent& a) {
  // Told before sending, so that whatever the event sets off comes after the listener has noted
  // its cause.
  if (activatorListener_) activatorListener_(a.listener);
  std::optional<bool> handled = activator::sendEvent(process_.runtime(), a.listener);
  // An empty answer is reported as not handled, the same as a plain false, and neither makes the
  // command fail.
  events_.emit("activator", {{"listener", a.listener}, {"handled", handled.value_or(false)}});
  return std::nullopt;
}
std::optional<std::string> HomeScreenSession::apply(const DenyPhotos&) {
  // The flag means refusal, so denying sets it and allowing clears it.
  process_.setPhotoAccessRefused(true);
  return std::nullopt;
}
std::optional<std::string> HomeScreenSession::apply(const AllowPhotos&) {
  process_.setPhotoAccessRefused(false);
  return std::nullopt;
}
Json HomeScreenSession::stateReport() const {
  plist::Dictionary state;
  if (state_) state_(state);
  return stateJson(state);
}

// Entries of the wrong shape are skipped without an error. For example, {"lumiroll": {"homeIndex":
// 3, "lockIndex": "x"}, "tempovue": 5} passes on only lumiroll with homeIndex 3.
void HomeScreenSession::placeSwitchers(const Json& switchers) {
  if (!place_ || !switchers.is_object()) return;
  plist::Dictionary place;
  for (const auto& [mode, indices] : switchers.items()) {
    if (!indices.is_object()) continue;
    plist::Dictionary fields;
    for (const char* key : {"homeIndex", "lockIndex"}) {
      auto it = indices.find(key);
      // A number written as 2.0 is a JSON float and is left out as well.
      if (it != indices.end() && it->is_number_integer()) fields[key] = it->get<std::int64_t>();
    }
    // A mode with no usable index is still passed on, with an empty dictionary.
    place[mode] = std::move(fields);
  }
  place_(place);
}

std::optional<std::string> HomeScreenSession::apply(const State&) {
  events_.emit("state", stateReport());
  return std::nullopt;
}

}  // namespace hosts::home_screen
