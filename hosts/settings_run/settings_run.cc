#include "hosts/settings_run/settings_run.h"

#include <ctime>
#include <istream>
#include <ostream>
#include <sstream>

#include "hosts/common/device_install.h"
#include "hosts/common/event_stream.h"
#include "hosts/common/line_text.h"
#include "hosts/common/screen_size.h"
#include "hosts/settings_run/page_dump.h"
#include "platform/foundation/device_root.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/time_of_day.h"
#include "platform/foundation/virtual_run_loop.h"
#include "platform/photos/folder_library.h"
#include "platform/preferences/bundle_environment.h"
#include "platform/preferences/class_registry.h"
#include "platform/preferences/editable_list_controller.h"
#include "platform/preferences/list_controller.h"
#include "platform/preferences/table_cell.h"
#include "platform/preferences/user_input.h"
#include "platform/uikit/application.h"
#include "platform/uikit/date_picker.h"
#include "platform/uikit/navigation_controller.h"
#include "platform/uikit/screen.h"

namespace hosts {
namespace {

using preferences::ListController;
using preferences::SpecifierRef;

std::string trim(std::string_view s) { return std::string(trimBlanks(s)); }

// A failed line: the message names the line and what was wrong.
struct ScriptError {
  std::string message;
};

// That time of day on the local calendar day of `now`.
foundation::TimePoint todayAt(foundation::TimePoint now, int minutes) {
  std::time_t t = foundation::Clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_hour = minutes / 60;
  tm.tm_min = minutes % 60;
  tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return foundation::Clock::from_time_t(std::mktime(&tm));
}

class SettingsApp {
 public:
  SettingsApp(const SettingsRunOptions& o, std::ostream& out)
      : root_(o.root),
        loop_(o.clock.value_or(foundation::Clock::now())),
        darwin_(loop_),
        events_(out, [this] { return loop_.now(); }),
        log_([this](const std::string& text) { events_.emit("log", {{"text", text}}); }),
        library_(loop_, o.photos.value_or(photos::FolderLibrary::defaultFolder(root_)),
                 imaging::Size{o.screenWidth, o.screenHeight}),
        screen_(o.screenWidth, o.screenHeight, 2.0),
        apps_(o.canOpen, [this](const uikit::URL& url) { events_.emit("open-url", {{"url", url.absoluteString()}}); }),
        env_{classes_, loop_, darwin_, log_, root_, library_, screen_, apps_},
        photosGiven_(o.photos.has_value()) {
    darwin_.addPostListener([this](const std::string& name) { events_.emit("notification", {{"name", name}}); });
  }

  // Installs and loads the bundle, then shows its root page; an error text, or none.
  std::optional<std::string> start() {
    if (auto err = installDeliverables(root_)) return err;
    // A device always has its photos folder; an empty one is an empty library.
    if (!photosGiven_) {
      std::error_code ec;
      std::filesystem::create_directories(library_.photosFolder(), ec);
    }
    std::string why;
    auto bundle = LoadedLibrary::open(root_.resolve(kSettingsBundleExecutable), &why);
    if (!bundle) return "cannot load the settings bundle: " + why;
    auto* load = reinterpret_cast<preferences::BundleLoadFunction*>(bundle->symbol(preferences::kBundleLoadSymbol));
    if (!load) return std::string("the settings bundle has no ") + preferences::kBundleLoadSymbol;
    load(env_);
    if (auto page = classes_.makePage(kBundleRootPageClass)) nav_.pushViewController(page, false);
    return std::nullopt;
  }

  void run(const std::string& line) {
    std::string command = line.substr(0, line.find(' '));
    std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : std::string();
    if (command == "open") return open(trim(rest));
    if (command == "tap") return tap(trim(rest));
    if (command == "set") return set(rest);
    if (command == "pick") return pick(trim(rest));
    if (command == "delete") return remove(trim(rest));
    if (command == "save") return save();
    if (command == "back") return back();
    if (command == "wait") return loop_.drain();
    if (command == "dump") return events_.emit("page", dumpPage(top()));
    throw ScriptError{"unknown command '" + command + "'"};
  }

 private:
  ListController& top() {
    auto* page = dynamic_cast<ListController*>(nav_.topViewController());
    if (!page) throw ScriptError{"no page is open"};
    return *page;
  }

  SpecifierRef row(const std::string& id) {
    const std::vector<SpecifierRef> rows = top().specifiers();
    for (const auto& s : rows) {
      if (s->identifier() == id) return s;
    }
    for (const auto& s : rows) {
      if (!s->identifier() && s->name() == id) return s;
    }
    throw ScriptError{"the page " + top().className() + " has no row '" + id + "'"};
  }

  void open(const std::string& className) {
    auto page = classes_.makePage(className);
    if (!page) throw ScriptError{"unknown page class '" + className + "'"};
    nav_.pushViewController(page, true);
  }

  void tap(const std::string& id) {
    auto keep = nav_.topViewControllerRef();
    if (top().tapRow(row(id)) == ListController::TapResult::Nothing)
      throw ScriptError{"the row '" + id + "' does nothing when tapped"};
  }

  void set(const std::string& args) {
    const auto space = args.find(' ');
    const std::string id = args.substr(0, space);
    const std::string input = space == std::string::npos ? std::string() : args.substr(space + 1);
    if (id.empty()) throw ScriptError{"set needs a row and a value"};
    auto keep = nav_.topViewControllerRef();
    SpecifierRef r = row(id);
    std::string why;
    std::optional<preferences::Value> value = preferences::valueForUserInput(*r, trimLineEnd(input), &why);
    if (!value) throw ScriptError{"row '" + id + "': " + why};
    if (!top().setPreferenceValue(*value, *r)) throw ScriptError{"the row '" + id + "' has no setter"};
  }

  void pick(const std::string& args) {
    const auto space = args.rfind(' ');
    if (space == std::string::npos) throw ScriptError{"pick needs a row and a time HH:MM"};
    const std::string id = trim(args.substr(0, space));
    const std::string time = args.substr(space + 1);
    const std::optional<int> minutes = foundation::parseTimeOfDay(time);
    if (!minutes) throw ScriptError{"'" + time + "' is no time HH:MM"};
    auto keep = nav_.topViewControllerRef();
    auto cell = row(id)->cellObject();
    uikit::DatePicker* picker = cell ? uikit::findSubview<uikit::DatePicker>(*cell) : nullptr;
    if (!picker) throw ScriptError{"the row '" + id + "' shows no time picker"};
    picker->userPicks(todayAt(loop_.now(), *minutes));
  }

  void remove(const std::string& id) {
    auto keep = nav_.topViewControllerRef();
    auto* editable = dynamic_cast<preferences::EditableListController*>(&top());
    if (!editable) throw ScriptError{"the page " + top().className() + " has no edit mode"};
    if (!editable->deleteRow(row(id))) throw ScriptError{"the row '" + id + "' cannot be deleted"};
  }

  void save() {
    auto keep = nav_.topViewControllerRef();
    auto button = top().navigationItem().rightBarButtonItem();
    if (!button || !button->action) throw ScriptError{"the page " + top().className() + " has no right-hand button"};
    button->action();
  }

  void back() {
    if (!nav_.popViewControllerAnimated(true)) throw ScriptError{"there is no page to go back to"};
  }

  static std::string trimLineEnd(std::string s) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
  }

  foundation::DeviceRoot root_;
  foundation::VirtualRunLoop loop_;
  foundation::DarwinNotifyCenter darwin_;
  EventStream events_;
  foundation::CallbackLog log_;
  photos::FolderLibrary library_;
  uikit::Screen screen_;
  uikit::InstalledApps apps_;
  preferences::ClassRegistry classes_;
  preferences::BundleEnvironment env_;
  uikit::NavigationController nav_;
  bool photosGiven_;
};

}  // namespace

std::optional<SettingsRunOptions> parseSettingsRunArguments(int argc, char** argv, std::string* why) {
  SettingsRunOptions o;
  bool haveRoot = false;
  auto fail = [why](std::string text) -> std::optional<SettingsRunOptions> {
    if (why) *why = std::move(text);
    return std::nullopt;
  };
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return fail("'" + a + "' needs a value");
    const std::string v = argv[++i];
    if (a == "--root") {
      o.root = v;
      haveRoot = !v.empty();
    } else if (a == "--photos") {
      o.photos = v;
    } else if (a == "--clock") {
      o.clock = foundation::parseLocalTimestamp(v);
      if (!o.clock) return fail("--clock takes YYYY-MM-DDTHH:MM, not '" + v + "'");
    } else if (a == "--screen") {
      const std::optional<imaging::Size> screen = parseScreenSize(v, 100000);
      if (!screen) return fail("--screen takes WxH in pixels, not '" + v + "'");
      o.screenWidth = screen->width;
      o.screenHeight = screen->height;
    } else if (a == "--can-open") {
      std::stringstream list(v);
      for (std::string scheme; std::getline(list, scheme, ',');) {
        if (!scheme.empty()) o.canOpen.insert(scheme);
      }
    } else {
      return fail("unknown option '" + a + "'");
    }
  }
  if (!haveRoot) return fail("--root DIR is required");
  return o;
}

int runSettingsScript(const SettingsRunOptions& options, std::istream& script, std::ostream& out, std::ostream& err) {
  SettingsApp app(options, out);
  if (auto failure = app.start()) {
    err << "settings-run: " << *failure << '\n';
    return 1;
  }
  std::string line;
  for (int number = 1; std::getline(script, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string command = trim(line);
    if (command.empty() || command[0] == '#') continue;
    try {
      app.run(line.substr(line.find_first_not_of(" \t")));
    } catch (const ScriptError& e) {
      err << "settings-run: line " << number << ": " << e.message << " (" << command << ")\n";
      return 2;
    }
  }
  return 0;
}

}  // namespace hosts
