/*
 * Carries out a user's steps on a navigation stack of settings pages: find a row, tap it, set it,
 * or go back. Each step works on the page that is on top at that moment and answers with Done or a
 * Refusal. Steps that can push a page copy the stack first and then call opened(), which compares
 * the two and records the step beside the new page. steps() later joins that record with the
 * current stack. The record holds weak references, so it never keeps a closed page alive.
 */
#include "hosts/settings_app/page_stack.h"

#include <algorithm>
#include <ctime>

#include "hosts/settings_app/typed_input.h"
#include "platform/preferences/editable_list_controller.h"
#include "platform/preferences/table_cell.h"
#include "platform/preferences/user_input.h"
#include "platform/uikit/date_picker.h"

namespace hosts::settings_app {
namespace {

using preferences::ListController;
using preferences::SpecifierRef;

// That time of day on the local calendar day of `now`.
foundation::TimePoint todayAt(foundation::TimePoint now, int minutes) {
  std::time_t t = foundation::Clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  // 425 minutes become 7:05. The date fields stay those of `now`.
  tm.tm_hour = minutes / 60;
  tm.tm_min = minutes % 60;
  tm.tm_sec = 0;
  // Lets mktime work out whether summer time holds at the chosen time. The flag from `now` could
  // be wrong on a day when the clocks change, which would shift the result by the difference.
  tm.tm_isdst = -1;
  return foundation::Clock::from_time_t(std::mktime(&tm));
}

}  // namespace

std::string rowName(const preferences::Specifier& row) {
  if (row.identifier()) return *row.identifier();
  return row.name().value_or("");
}

Outcome<ListController*> PageStack::top() {
  auto* page = dynamic_cast<ListController*>(nav_.topViewController());
  if (!page) return Refusal{"no page is open"};
  return page;
}

Outcome<SpecifierRef> PageStack::row(const std::string& id) {
  const auto page = top();
  if (!page) return page.refusal();
  const std::vector<SpecifierRef> rows = (*page)->specifiers();
  // Two passes, so an identifier wins over a label wherever the rows stand. If the first row has
  // only the label "Album" and the third has the identifier "Album", asking for "Album" gives the
  // third. A row with an identifier is never found by its label.
  for (const auto& s : rows) {
    if (s->identifier() == id) return s;
  }
  for (const auto& s : rows) {
    if (!s->identifier() && s->name() == id) return s;
  }
  return Refusal{"the page " + (*page)->className() + " has no row '" + id + "'"};
}

StepOutcome PageStack::open(const std::string& className) {
  auto page = classes_.makePage(className);
  if (!page) return Refusal{"unknown page class '" + className + "'"};
  // Copied before the push; compared with the stack afterwards, it shows whether a new page came
  // on top.
  const auto before = nav_.viewControllers();
  nav_.pushViewController(page, true);
  opened(before, className);
  return Done{};
}

StepOutcome PageStack::tap(const SpecifierRef& row) {
  // The action may take the page off the stack, so this reference keeps the object alive until the
  // step has returned. The other steps that call into a page hold one for the same reason.
  auto keep = nav_.topViewControllerRef();
  const auto page = top();
  if (!page) return page.refusal();
  const auto before = nav_.viewControllers();
  if ((*page)->tapRow(row) == ListController::TapResult::Nothing)
    return Refusal{"the row '" + rowName(*row) + "' does nothing when tapped"};
  // A tap that only sent an action is done as well; opened() then finds no new page and records
  // nothing.
  opened(before, rowName(*row));
  return Done{};
}

void PageStack::opened(const std::vector<std::shared_ptr<uikit::ViewController>>& before, std::string step) {
  auto top = nav_.topViewControllerRef();
  // A top page that was open before means that the action pushed nothing, or closed pages and
  // uncovered an older one.
  if (!top || std::find(before.begin(), before.end(), top) != before.end()) return;
  // Only the pages still open keep their steps, so the record stays as small as the stack.
  const auto& stack = nav_.viewControllers();
  std::erase_if(opened_, [&stack](const auto& entry) {
    auto page = entry.first.lock();
    return !page || std::find(stack.begin(), stack.end(), page) == stack.end();
  });
  opened_.emplace_back(top, std::move(step));
}

std::vector<std::string> PageStack::steps() const {
  std::vector<std::string> steps;
  const auto& stack = nav_.viewControllers();
  // Starts at 1 because the first page is the starting point and needs no step. With pages A, B
  // and C, where B was recorded as "albums" and C was not recorded, the result is just "albums".
  for (std::size_t i = 1; i < stack.size(); ++i) {
    auto found = std::find_if(opened_.begin(), opened_.end(),
                              [&](const auto& entry) { return entry.first.lock() == stack[i]; });
    // Skipping the gap instead would list later steps as if they started from the page below it.
    if (found == opened_.end()) break;
    steps.push_back(found->second);
  }
  return steps;
}

StepOutcome PageStack::set(const SpecifierRef& row, std::string_view input) {
  auto keep = nav_.topViewControllerRef();
  std::string why;
  // The input is converted twice, first to what the row's control would give and then to the value
  // to store. Both can fail with a reason, and both come before the setter, so a refused input
  // stores nothing.
  const std::optional<std::string> controlInput = controlInputFor(*row, input, &why);
  if (!controlInput) return Refusal{"row '" + rowName(*row) + "': " + why};
  std::optional<preferences::Value> value = preferences::valueForUserInput(*row, *controlInput, &why);
  if (!value) return Refusal{"row '" + rowName(*row) + "': " + why};
  const auto page = top();
  if (!page) return page.refusal();
  if (!(*page)->setPreferenceValue(*value, *row)) return Refusal{"the row '" + rowName(*row) + "' has no setter"};
  return Done{};
}

bool PageStack::showsTimePicker(const SpecifierRef& row) {
  auto cell = row->cellObject();
  return cell && uikit::findSubview<uikit::DatePicker>(*cell);
}

StepOutcome PageStack::pick(const SpecifierRef& row, int minutesOfDay) {
  auto keep = nav_.topViewControllerRef();
  auto cell = row->cellObject();
  uikit::DatePicker* picker = cell ? uikit::findSubview<uikit::DatePicker>(*cell) : nullptr;
  if (!picker) return Refusal{"the row '" + rowName(*row) + "' shows no time picker"};
  // The day is taken from the run loop's clock and not from the system's, so the picked date
  // agrees with the time the app's loop goes by.
  picker->userPicks(todayAt(loop_.now(), minutesOfDay));
  return Done{};
}

StepOutcome PageStack::remove(const SpecifierRef& row) {
  auto keep = nav_.topViewControllerRef();
  const auto page = top();
  if (!page) return page.refusal();
  auto* editable = dynamic_cast<preferences::EditableListController*>(*page);
  if (!editable) return Refusal{"the page " + (*page)->className() + " has no edit mode"};
  if (!editable->deleteRow(row)) return Refusal{"the row '" + rowName(*row) + "' cannot be deleted"};
  return Done{};
}

StepOutcome PageStack::save() {
  auto keep = nav_.topViewControllerRef();
  const auto page = top();
  if (!page) return page.refusal();
  auto button = (*page)->navigationItem().rightBarButtonItem();
  // A button without an action is refused just like a missing button.
  if (!button || !button->action) return Refusal{"the page " + (*page)->className() + " has no right-hand button"};
  button->action();
  return Done{};
}

StepOutcome PageStack::back() {
  // The closed page's entry may stay in opened_ until the next recorded step clears it; steps()
  // goes by the stack, so it does not show.
  if (!nav_.popViewControllerAnimated(true)) return Refusal{"there is no page to go back to"};
  return Done{};
}

}  // namespace hosts::settings_app
