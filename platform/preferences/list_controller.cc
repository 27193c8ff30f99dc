/*
 * Keeps a page's row list and its custom cells in step. Rows live in _specifiers and cells in a
 * map keyed by row address; loading, showing or reloading the page asks specifiers() for the list
 * and then matches the map to it. Inserting and removing change both directly, without a rebuild.
 * Taps and value changes go to what the row itself carries: its detail class, action, getter or
 * setter.
 */
#include "platform/preferences/list_controller.h"

#include <algorithm>
#include <set>

#include "platform/preferences/class_registry.h"
#include "platform/preferences/table_cell.h"
#include "platform/uikit/navigation_controller.h"

namespace preferences {

ListController::~ListController() = default;

const std::vector<SpecifierRef>& ListController::specifiers() { return _specifiers; }

bool ListController::insertSpecifier(const SpecifierRef& row, std::string_view afterSpecifierID, bool) {
  if (!row) return false;
  auto it = std::find_if(_specifiers.begin(), _specifiers.end(),
                         [&](const SpecifierRef& s) { return s->identifier() == afterSpecifierID; });
  if (it == _specifiers.end()) return false;
  _specifiers.insert(it + 1, row);
  // Before the view is loaded no cell is needed: loadView makes the cells of the listed rows.
  if (isViewLoaded()) makeCell(row);
  return true;
}

void ListController::removeSpecifier(const SpecifierRef& given, bool) {
  // A copy: `given` may be the list's own element, which the erase overwrites.
  const SpecifierRef row = given;
  auto it = std::find(_specifiers.begin(), _specifiers.end(), row);
  if (it == _specifiers.end()) return;
  _specifiers.erase(it);
  cells_.erase(row.get());
}

void ListController::reloadSpecifiers() {
  // Clearing comes first because pages build their list only while it is empty; otherwise they
  // would hand back the old rows.
  _specifiers.clear();
  specifiers();
  reloadTable();
}

SpecifierRef ListController::specifierForID(std::string_view identifier) const {
  for (const auto& s : _specifiers) {
    if (s->identifier() == identifier) return s;
  }
  return nullptr;
}

std::optional<Value> ListController::readPreferenceValue(Specifier& row) {
  if (!row.getter()) return std::nullopt;
  return row.getter()(row);
}

bool ListController::setPreferenceValue(const Value& value, Specifier& row) {
  if (!row.setter()) return false;
  row.setter()(value, row);
  return true;
}

ListController::TapResult ListController::tapRow(const SpecifierRef& row) {
  if (!row) return TapResult::Nothing;
  if (const auto& detail = row->detailControllerClass()) {
    // A detail class takes precedence over an action. If its page cannot be made or shown, the tap
    // does nothing and does not fall back to the action.
    if (!classes_ || !navigationController()) return TapResult::Nothing;
    std::shared_ptr<ListController> page = classes_->makePage(*detail);
    if (!page) return TapResult::Nothing;
    // Set before the push, since showing the page asks for its rows, and those may be built from
    // this row.
    page->setSpecifier(row);
    navigationController()->pushViewController(page, true);
    return TapResult::PushedDetail;
  }
  if (row->action()) {
    // A copy: the action may change the row list that holds the row.
    const Specifier::Action action = row->action();
    action();
    return TapResult::SentAction;
  }
  return TapResult::Nothing;
}

void ListController::loadView() {
  uikit::ViewController::loadView();
  // The returned list is not used: reloadTable reads _specifiers, so an override has to store its
  // rows there.
  specifiers();
  reloadTable();
}

void ListController::viewWillAppear(bool animated) {
  uikit::ViewController::viewWillAppear(animated);
  specifiers();
  reloadTable();
}

void ListController::reloadTable() {
  std::set<const Specifier*> listed;
  for (const auto& s : _specifiers) listed.insert(s.get());
  // Erasing gives the next iterator, so the loop steps on by itself only when the entry stays.
  for (auto it = cells_.begin(); it != cells_.end();) {
    it = listed.count(it->first) ? std::next(it) : cells_.erase(it);
  }
  // A copy: a cell's initializer may read the row list.
  const std::vector<SpecifierRef> rows = _specifiers;
  for (const auto& s : rows) {
    // Rows that already have a cell keep it, so showing the page again does not remake it. A row
    // whose cell could not be made is tried again.
    if (!cells_.count(s.get())) makeCell(s);
  }
}

void ListController::makeCell(const SpecifierRef& row) {
  const Property* cls = row->propertyForKey("cellClass");
  // The property must hold a ClassName; any other kind of value counts as no custom cell.
  const ClassName* name = cls ? std::get_if<ClassName>(cls) : nullptr;
  if (!name || !classes_) return;
  std::shared_ptr<TableCell> cell =
      classes_->makeCell(name->name, uikit::TableViewCellStyle::Default, name->name, row);
  if (!cell) return;
  row->setCellObject(cell);
  // This entry holds the cell for the page. Erasing it is how a removed row loses its cell.
  cells_[row.get()] = std::move(cell);
}

}  // namespace preferences
