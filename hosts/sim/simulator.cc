#include "hosts/sim/simulator.h"

#include <chrono>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>

#include "hosts/common/device_install.h"
#include "hosts/common/event_stream.h"
#include "hosts/sim/script.h"
#include "hosts/sim/state_json.h"
#include "platform/activator/host.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/time_of_day.h"
#include "platform/foundation/virtual_run_loop.h"
#include "platform/photos/folder_library.h"
#include "platform/springboard/home_screen_process.h"
#include "preferences_file/keys.h"

namespace hosts::sim {
namespace fs = std::filesystem;
namespace plist = foundation::plist;
namespace {

std::optional<imaging::Size> parseScreen(const std::string& text) {
  int w = 0, h = 0;
  char x = 0, extra = 0;
  std::istringstream in(text);
  if (!(in >> w >> x >> h) || x != 'x' || (in >> extra) || w < 1 || h < 1 || w > 16384 || h > 16384) {
    return std::nullopt;
  }
  return imaging::Size{w, h};
}

std::optional<std::uint64_t> parseSeed(const std::string& text) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(text);
}

// Writes `bytes` over `target` in one step: a temporary file beside it, then a rename.
bool replaceFile(const fs::path& target, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  fs::path temp = target;
  temp += ".sim-copy";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  fs::rename(temp, target, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

// The running simulation: the process, its event reporting, and the loaded tweak.
class Simulation {
 public:
  Simulation(const SimOptions& options, std::ostream& out)
      : loop_(options.clock.value_or(std::chrono::floor<std::chrono::seconds>(foundation::Clock::now()))),
        events_(out, [this] { return loop_.now(); }),
        log_([this](const std::string& text) { events_.emit("log", {{"text", text}}); }),
        root_(options.root),
        photos_(loop_, options.photos.value_or(photos::FolderLibrary::defaultFolder(root_)), options.screen),
        process_(homeOptions(options), loop_, log_, photos_) {
    process_.wallpapers().onSaved([this](int screen, const std::string& devicePath, const imaging::Image& image) {
      Json fields{{"screen", screen},
                  {"album", image.provenance.album},
                  {"index", image.provenance.index},
                  {"asset", image.provenance.asset},
                  {"blurred", image.provenance.blurRadius.has_value()}};
      if (image.provenance.blurRadius) fields["radius"] = *image.provenance.blurRadius;
      fields["path"] = fs::path(devicePath).relative_path().string();
      events_.emit("wallpaper", fields);
    });
    process_.wallpapers().onMotion([this](bool enabled) { events_.emit("motion", {{"enabled", enabled}}); });
    process_.timers().addListener([this](foundation::PersistentTimers::Event e, const foundation::PersistentTimer& t) {
      using Event = foundation::PersistentTimers::Event;
      if (e == Event::Armed) events_.emit("timer", {{"action", "armed"}, {"fire", foundation::localTimestamp(t.fireDate())}});
      if (e == Event::Invalidated) events_.emit("timer", {{"action", "invalidated"}});
      if (e == Event::Fired) events_.emit("timer", {{"action", "fired"}});
    });
  }

  // Installs the deliverables into the root and loads the tweak from there. An error text, or none.
  std::optional<std::string> loadTweak() {
    if (auto error = installDeliverables(root_)) return error;
    std::string why;
    auto library = LoadedLibrary::open(root_.resolve(foundation::kTweakLibraryPath), &why);
    if (!library) return "cannot open the tweak library: " + why;
    auto* load = reinterpret_cast<springboard::TweakLoadFunction*>(library->symbol(springboard::kTweakLoadSymbol));
    state_ = reinterpret_cast<springboard::TweakStateFunction*>(library->symbol(springboard::kTweakStateSymbol));
    if (!load) return std::string("the tweak library has no ") + springboard::kTweakLoadSymbol;
    process_.loadTweak(*load);
    reportMoments();
    loop_.drain();
    return std::nullopt;
  }

  // Runs one command; an error text for a command the simulated device refuses. The home screen's main
  // loop runs before and after each of its own commands. `set`, `unset`, `prefs-file` and `post` stand
  // for other processes and do not run it: what they post is delivered at the next home-screen command
  // (or the end of the script), so posts in a row may coalesce as on the device.
  std::optional<std::string> run(const Command& command) {
    const bool otherProcess = std::holds_alternative<Set>(command) || std::holds_alternative<Unset>(command) ||
                              std::holds_alternative<PrefsFile>(command) || std::holds_alternative<Post>(command);
    if (!otherProcess) loop_.drain();
    std::optional<std::string> error = std::visit([this](const auto& c) { return apply(c); }, command);
    if (!otherProcess) loop_.drain();
    return error;
  }
  // The end of the script: what is still queued is delivered.
  void finish() { loop_.drain(); }

 private:
  static springboard::HomeScreenOptions homeOptions(const SimOptions& options) {
    springboard::HomeScreenOptions o;
    o.root = options.root;
    o.screen = options.screen;
    o.seed = options.seed ? *options.seed : std::random_device{}();
    o.bundleIdentifier = options.bundleIdentifier;
    o.activatorInstalled = options.activator;
    return o;
  }

  // A moment matched: the tweak's moments check sends updateWallpaper to the status-bar aggregator once
  // per matching entry. Observed from outside, as a debugging hook would, without changing what runs.
  void reportMoments() {
    objc::Runtime& runtime = process_.runtime();
    runtime.MSHookMessageEx(runtime.objc_getClass(springboard::kStatusBarAggregatorClass), "updateWallpaper",
                            objc::Imp([this](objc::Object& self, const objc::Args& args) {
                              events_.emit("moment", {{"time", foundation::timeOfDayText(loop_.now())}});
                              return momentSlot_(self, args);
                            }),
                            &momentSlot_);
  }

  fs::path preferencesFile() const { return root_.resolve(preferences_file::kPath); }

  std::optional<std::string> apply(const Launch&) {
    if (!process_.launch()) return "the home screen has launched already";
    return std::nullopt;
  }
  std::optional<std::string> apply(const Lock&) {
    process_.lock();
    return std::nullopt;
  }
  std::optional<std::string> apply(const Unlock&) {
    process_.unlock();
    return std::nullopt;
  }
  std::optional<std::string> apply(const Legibility&) {
    process_.legibilityChanged();
    return std::nullopt;
  }
  std::optional<std::string> apply(const Advance& a) {
    loop_.advance(a.by);
    return std::nullopt;
  }
  std::optional<std::string> apply(const Set& s) {
    if (!plist::mergeAndWrite(preferencesFile(), s.key, s.value)) return "cannot write the preferences file";
    return std::nullopt;
  }
  std::optional<std::string> apply(const Unset& u) {
    std::optional<plist::Dictionary> file = plist::readDictionaryFile(preferencesFile());
    if (!file || !file->erase(u.key)) return std::nullopt;  // nothing to remove; a broken file stays as it is
    if (!plist::writeDictionaryFileAtomically(preferencesFile(), *file)) return "cannot write the preferences file";
    return std::nullopt;
  }
  std::optional<std::string> apply(const PrefsFile& p) {
    std::ifstream in(p.path, std::ios::binary);
    if (!in) return "cannot read " + p.path;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return "cannot read " + p.path;
    if (!replaceFile(preferencesFile(), bytes)) return "cannot write the preferences file";
    return std::nullopt;
  }
  std::optional<std::string> apply(const Post& p) {
    process_.darwin().post(p.name);
    return std::nullopt;
  }
  std::optional<std::string> apply(const ActivatorEvent& a) {
    std::optional<bool> handled = activator::sendEvent(process_.runtime(), a.listener);
    events_.emit("activator", {{"listener", a.listener}, {"handled", handled.value_or(false)}});
    return std::nullopt;
  }
  std::optional<std::string> apply(const DenyPhotos&) {
    process_.setPhotoAccessRefused(true);
    return std::nullopt;
  }
  std::optional<std::string> apply(const AllowPhotos&) {
    process_.setPhotoAccessRefused(false);
    return std::nullopt;
  }
  std::optional<std::string> apply(const State&) {
    plist::Dictionary state;
    if (state_) state_(state);
    events_.emit("state", stateJson(state));
    return std::nullopt;
  }

  foundation::VirtualRunLoop loop_;
  EventStream events_;
  foundation::CallbackLog log_;
  foundation::DeviceRoot root_;
  photos::FolderLibrary photos_;
  springboard::HomeScreenProcess process_;
  springboard::TweakStateFunction* state_ = nullptr;
  objc::Imp momentSlot_;
};

}  // namespace

std::optional<SimOptions> parseSimArguments(const std::vector<std::string>& args, std::string* error) {
  SimOptions o;
  bool haveRoot = false;
  auto refuse = [&](const std::string& why) -> std::optional<SimOptions> {
    if (error) *error = why;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--no-activator") {
      o.activator = false;
      continue;
    }
    if (a != "--root" && a != "--photos" && a != "--clock" && a != "--seed" && a != "--bundle-id" && a != "--screen") {
      return refuse("unknown argument '" + a + "'");
    }
    std::optional<std::string> v = value();
    if (!v) return refuse(a + " needs a value");
    if (a == "--root") {
      if (v->empty()) return refuse("--root needs a folder");
      o.root = *v;
      haveRoot = true;
    } else if (a == "--photos") {
      o.photos = fs::path(*v);
    } else if (a == "--clock") {
      o.clock = foundation::parseLocalTimestamp(*v);
      if (!o.clock) return refuse("--clock takes YYYY-MM-DDTHH:MM, not '" + *v + "'");
    } else if (a == "--seed") {
      o.seed = parseSeed(*v);
      if (!o.seed) return refuse("--seed takes a whole number, not '" + *v + "'");
    } else if (a == "--bundle-id") {
      o.bundleIdentifier = *v;
    } else {
      auto screen = parseScreen(*v);
      if (!screen) return refuse("--screen takes WIDTHxHEIGHT, not '" + *v + "'");
      o.screen = *screen;
    }
  }
  if (!haveRoot) return refuse("--root DIR is required");
  return o;
}

int runSimulator(const SimOptions& options, std::istream& script, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  fs::create_directories(options.root, ec);
  if (ec) {
    err << "lumiroll sim: cannot create the device root " << options.root << ": " << ec.message() << '\n';
    return 1;
  }
  Simulation simulation(options, out);
  if (auto error = simulation.loadTweak()) {
    err << "lumiroll sim: " << *error << '\n';
    return 1;
  }
  std::string line;
  for (int number = 1; std::getline(script, line); ++number) {
    ParsedLine parsed = parseLine(line);
    if (!parsed.error.empty()) {
      err << "lumiroll sim: line " << number << ": " << parsed.error << ": " << line << '\n';
      return 2;
    }
    if (!parsed.command) continue;
    if (auto refused = simulation.run(*parsed.command)) {
      err << "lumiroll sim: line " << number << ": " << *refused << ": " << line << '\n';
      return 2;
    }
  }
  simulation.finish();
  return 0;
}

}  // namespace hosts::sim
