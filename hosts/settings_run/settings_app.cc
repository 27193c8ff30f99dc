/*
 * Runs the settings bundle behind a single navigation stack and offers the user's actions as
 * methods on it. start() installs and loads the bundle and pushes its root page; after that a
 * caller finds a row with row() and hands it to tap, set, pick or remove. Those actions work on
 * whatever page is on top at that moment, so a row should come from that same page. An action that
 * cannot be carried out throws SettingsAppError with a text for the user, while start() returns
 * its error.
 */
#include "hosts/settings_run/settings_app.h"

#include <ctime>
#include <sstream>

#include "hosts/common/device_install.h"
#include "hosts/settings_run/settings_run.h"
#include "hosts/settings_run/typed_input.h"
#include "platform/preferences/editable_list_controller.h"
#include "platform/preferences/table_cell.h"
#include "platform/preferences/user_input.h"
#include "platform/uikit/date_picker.h"

namespace hosts::settings_run {
namespace {

using preferences::ListController;
using preferences::SpecifierRef;

// That time of day on the local calendar day of `now`.
foundation::TimePoint todayAt(foundation::TimePoint now, int minutes) {
  // For 570 minutes the hour becomes 9 and the minute 30, while the date stays that of `now` in
  // local time.
  std::time_t t = foundation::Clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_hour = minutes / 60;
  tm.tm_min = minutes % 60;
  tm.tm_sec = 0;
  // Lets mktime work out whether daylight saving applies at the new time; on a changeover day the
  // flag taken from `now` could be wrong by an hour.
  tm.tm_isdst = -1;
  return foundation::Clock::from_time_t(std::mktime(&tm));
}

// The name used in error texts: the identifier, else the label, else nothing.
std::string rowName(const preferences::Specifier& row) {
  if (row.identifier()) return *row.identifier();
  return row.name().value_or("");
}

}  // namespace

Option canOpenOption(std::set<std::string>& schemes) {
  return {"--can-open", "SCHEMES", "URL schemes that an installed app opens, comma-separated (tweetbot,twitter)",
          [&schemes](const std::string& v) -> std::optional<std::string> {
            std::stringstream list(v);
            // Splits at commas and skips empty pieces, so a trailing comma adds no scheme. The set
            // is the caller's and must still exist when the option is parsed.
            for (std::string scheme; std::getline(list, scheme, ',');) {
              if (!scheme.empty()) schemes.insert(scheme);
            }
            return std::nullopt;
          }};
}

// The callbacks capture `this` and write to events_, so the stream has to outlive the app. env_ is
// built from the other members and is what the bundle receives on loading.
SettingsApp::SettingsApp(const SettingsAppOptions& o, foundation::RunLoop& loop, foundation::DarwinNotifyCenter& darwin,
                         EventStream& events)
    : root_(o.root),
      loop_(loop),
      events_(events),
      log_([this](const std::string& text) { events_.emit("log", {{"text", text}}); }),
      library_(loop_, o.photos.value_or(photos::FolderLibrary::defaultFolder(root_)),
               o.screen),
      libraries_(library_),
      screen_(o.screen.width, o.screen.height, 2.0),
      apps_(o.canOpen,
            [this](const uikit::URL& url) {
              events_.emit("open-url", {{"url", url.absoluteString()}});
              if (urlOpened_) urlOpened_(url.absoluteString());
            }),
      env_{classes_, loop_, darwin, log_, root_, libraries_, screen_, apps_},
      photosGiven_(o.photos.has_value()) {
  darwin.addPostListener([this](const std::string& name) { events_.emit("notification", {{"name", name}}); });
}

std::optional<std::string> SettingsApp::start() {
  if (auto err = installDeliverables(root_)) return err;
  // A device always has its photos folder; an empty one is an empty library.
  if (!photosGiven_) {
    // Takes the error instead of an exception; a folder that cannot be made does not stop the
    // start.
    std::error_code ec;
    std::filesystem::create_directories(library_.photosFolder(), ec);
  }
  std::string why;
  auto bundle = LoadedLibrary::open(settingsBundleExecutable(root_), &why);
  if (!bundle) return "cannot load the settings bundle: " + why;
  auto* load = reinterpret_cast<preferences::BundleLoadFunction*>(bundle->symbol(kBundleLoadSymbol));
  if (!load) return std::string("the settings bundle has no ") + kBundleLoadSymbol;
  load(env_);
  // Must follow load(), which gives the bundle its chance to register its classes. Without this
  // page the stack stays empty and top() throws.
  if (auto page = classes_.makePage(kBundleRootPageClass)) nav_.pushViewController(page, false);
  return std::nullopt;
}

ListController& SettingsApp::top() {
  // The cast gives null both for an empty stack and for a top controller that is not a list page,
  // so one check covers the two.
  auto* page = dynamic_cast<ListController*>(nav_.topViewController());
  if (!page) throw SettingsAppError{"no page is open"};
  return *page;
}

// Identifiers are searched over the whole page before labels, and a label counts only for a row
// without an identifier. So a later row identified as "General" wins over an earlier one merely
// labelled "General". Among equals the first is returned.
SpecifierRef SettingsApp::row(const std::string& id) {
  const std::vector<SpecifierRef> rows = top().specifiers();
  for (const auto& s : rows) {
    if (s->identifier() == id) return s;
  }
  for (const auto& s : rows) {
    if (!s->identifier() && s->name() == id) return s;
  }
  throw SettingsAppError{"the page " + top().className() + " has no row '" + id + "'"};
}

// The class is checked before the push, so an unknown name leaves the stack as it was.
void SettingsApp::open(const std::string& className) {
  auto page = classes_.makePage(className);
  if (!page) throw SettingsAppError{"unknown page class '" + className + "'"};
  nav_.pushViewController(page, true);
}

void SettingsApp::tap(const SpecifierRef& row) {
  // Holds the top page until the call returns, since the action may take it off the stack while
  // its own code is still running. The other row actions and save() do the same.
  auto keep = nav_.topViewControllerRef();
  if (top().tapRow(row) == ListController::TapResult::Nothing)
    throw SettingsAppError{"the row '" + rowName(*row) + "' does nothing when tapped"};
}

void SettingsApp::set(const SpecifierRef& row, std::string_view input) {
  auto keep = nav_.topViewControllerRef();
  std::string why;
  // The text passes two conversions, first to what the control accepts and then to a value for the
  // row. Either can fail and explain itself in `why`, and nothing is set until both have
  // succeeded.
  const std::optional<std::string> controlInput = controlInputFor(*row, input, &why);
  if (!controlInput) throw SettingsAppError{"row '" + rowName(*row) + "': " + why};
  std::optional<preferences::Value> value = preferences::valueForUserInput(*row, *controlInput, &why);
  if (!value) throw SettingsAppError{"row '" + rowName(*row) + "': " + why};
  if (!top().setPreferenceValue(*value, *row)) throw SettingsAppError{"the row '" + rowName(*row) + "' has no setter"};
}

void SettingsApp::pick(const SpecifierRef& row, int minutesOfDay) {
  auto keep = nav_.topViewControllerRef();
  auto cell = row->cellObject();
  // A row may have no cell, or a cell without a picker inside; both end as a null picker and the
  // same error.
  uikit::DatePicker* picker = cell ? uikit::findSubview<uikit::DatePicker>(*cell) : nullptr;
  if (!picker) throw SettingsAppError{"the row '" + rowName(*row) + "' shows no time picker"};
  // "Today" comes from the run loop's clock, so under a virtual clock the picked date follows that
  // clock.
  picker->userPicks(todayAt(loop_.now(), minutesOfDay));
}

void SettingsApp::remove(const SpecifierRef& row) {
  auto keep = nav_.topViewControllerRef();
  // Casting the address gives null for a page that is not editable, where casting the reference
  // would throw std::bad_cast.
  auto* editable = dynamic_cast<preferences::EditableListController*>(&top());
  if (!editable) throw SettingsAppError{"the page " + top().className() + " has no edit mode"};
  if (!editable->deleteRow(row)) throw SettingsAppError{"the row '" + rowName(*row) + "' cannot be deleted"};
}

void SettingsApp::save() {
  auto keep = nav_.topViewControllerRef();
  auto button = top().navigationItem().rightBarButtonItem();
  // A button without an action counts as no button, as calling an empty function would throw.
  if (!button || !button->action) throw SettingsAppError{"the page " + top().className() + " has no right-hand button"};
  button->action();
}

void SettingsApp::back() {
  if (!nav_.popViewControllerAnimated(true)) throw SettingsAppError{"there is no page to go back to"};
}

}  // namespace hosts::settings_run
