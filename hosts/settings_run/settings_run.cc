#include "hosts/settings_run/settings_run.h"

#include <ctime>
#include <istream>
#include <ostream>
#include <sstream>

#include "hosts/common/device_install.h"
#include "hosts/common/event_stream.h"
#include "hosts/common/line_text.h"
#include "hosts/common/screen_size.h"
#include "hosts/common/standard_options.h"
#include "hosts/settings_run/page_dump.h"
#include "hosts/settings_run/script.h"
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

namespace hosts::settings_run {
namespace {

using preferences::ListController;
using preferences::SpecifierRef;

// A command the app cannot carry out: why.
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
                 o.screen),
        screen_(o.screen.width, o.screen.height, 2.0),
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
    auto bundle = LoadedLibrary::open(settingsBundleExecutable(root_), &why);
    if (!bundle) return "cannot load the settings bundle: " + why;
    auto* load = reinterpret_cast<preferences::BundleLoadFunction*>(bundle->symbol(kBundleLoadSymbol));
    if (!load) return std::string("the settings bundle has no ") + kBundleLoadSymbol;
    load(env_);
    if (auto page = classes_.makePage(kBundleRootPageClass)) nav_.pushViewController(page, false);
    return std::nullopt;
  }

  // Carries out one command; why it cannot, or none.
  std::optional<std::string> run(const Command& command) {
    try {
      std::visit([this](const auto& c) { apply(c); }, command);
    } catch (const ScriptError& e) {
      return e.message;
    }
    return std::nullopt;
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

  void apply(const Open& o) {
    auto page = classes_.makePage(o.pageClass);
    if (!page) throw ScriptError{"unknown page class '" + o.pageClass + "'"};
    nav_.pushViewController(page, true);
  }

  void apply(const Tap& t) {
    const std::string& id = t.row;
    auto keep = nav_.topViewControllerRef();
    if (top().tapRow(row(id)) == ListController::TapResult::Nothing)
      throw ScriptError{"the row '" + id + "' does nothing when tapped"};
  }

  void apply(const SetRow& s) {
    const std::string& id = s.row;
    auto keep = nav_.topViewControllerRef();
    SpecifierRef r = row(id);
    std::string why;
    std::optional<preferences::Value> value = preferences::valueForUserInput(*r, s.input, &why);
    if (!value) throw ScriptError{"row '" + id + "': " + why};
    if (!top().setPreferenceValue(*value, *r)) throw ScriptError{"the row '" + id + "' has no setter"};
  }

  void apply(const Pick& p) {
    const std::string& id = p.row;
    auto keep = nav_.topViewControllerRef();
    auto cell = row(id)->cellObject();
    uikit::DatePicker* picker = cell ? uikit::findSubview<uikit::DatePicker>(*cell) : nullptr;
    if (!picker) throw ScriptError{"the row '" + id + "' shows no time picker"};
    picker->userPicks(todayAt(loop_.now(), p.minutes));
  }

  void apply(const Delete& d) {
    const std::string& id = d.row;
    auto keep = nav_.topViewControllerRef();
    auto* editable = dynamic_cast<preferences::EditableListController*>(&top());
    if (!editable) throw ScriptError{"the page " + top().className() + " has no edit mode"};
    if (!editable->deleteRow(row(id))) throw ScriptError{"the row '" + id + "' cannot be deleted"};
  }

  void apply(const Save&) {
    auto keep = nav_.topViewControllerRef();
    auto button = top().navigationItem().rightBarButtonItem();
    if (!button || !button->action) throw ScriptError{"the page " + top().className() + " has no right-hand button"};
    button->action();
  }

  void apply(const Back&) {
    if (!nav_.popViewControllerAnimated(true)) throw ScriptError{"there is no page to go back to"};
  }

  void apply(const Wait&) { loop_.drain(); }
  void apply(const Dump&) { events_.emit("page", dumpPage(top())); }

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

CommandLine settingsRunCommandLine(SettingsRunOptions& o) {
  CommandLine line{std::string(kSubcommand.name), std::string(kSubcommand.summary)};
  line.options = {rootOption(o.root), photosOption(o.photos), clockOption(o.clock), screenOption(o.screen, 100000),
                  {"--can-open", "SCHEMES", "URL schemes that an installed app opens, comma-separated (tweetbot,twitter)",
                   [&o](const std::string& v) -> std::optional<std::string> {
                     std::stringstream list(v);
                     for (std::string scheme; std::getline(list, scheme, ',');) {
                       if (!scheme.empty()) o.canOpen.insert(scheme);
                     }
                     return std::nullopt;
                   }}};
  line.input = "< script";
  line.details = scriptHelp(scriptCommands()) + R"(
With no `open` the script starts on the bundle's root page. Output: one JSON object per line: page
(from dump), notification (each Darwin post), open-url and log. Exit status 0 at the end of the script,
2 for a bad command line or a line the page cannot carry out (nothing after it runs), 1 when the
bundle cannot be installed or loaded.

example:
  printf 'open LumirollSettingsGeneralListController
set lumirollGeneralEnabled off
dump
' |
    lumiroll settings-run --root ROOT
)";
  return line;
}

int runSettingsScript(const SettingsRunOptions& options, std::istream& script, std::ostream& out, std::ostream& err) {
  SettingsApp app(options, out);
  if (auto failure = app.start()) {
    err << "lumiroll " << kSubcommand.name << ": " << *failure << '\n';
    return 1;
  }
  return runScript(kSubcommand.name, script, err, parseLine, [&app](const Command& c) { return app.run(c); });
}

}  // namespace hosts::settings_run
