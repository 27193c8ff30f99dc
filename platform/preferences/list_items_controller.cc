/*
 * Builds the chooser's rows from the opening row's titles on the first request and sends a choice
 * back to that row's setter. Titles and values pair by index: the action of entry i calls
 * chooseEntry(i), which reads values()[i].
 */
#include "platform/preferences/list_items_controller.h"

namespace preferences {

ListItemsController::~ListItemsController() = default;

const std::vector<SpecifierRef>& ListItemsController::specifiers() {
  if (!_specifiers.empty()) return _specifiers;
  const SpecifierRef& parent = specifier();
  // Nothing is cached here, so a later call tries again.
  if (!parent) return _specifiers;
  if (parent->name()) setTitle(*parent->name());
  std::vector<SpecifierRef> rows;
  rows.push_back(Specifier::groupSpecifierWithName(std::nullopt));
  for (std::size_t i = 0; i < parent->titles().size(); ++i) {
    SpecifierRef entry = Specifier::preferenceSpecifierNamed(parent->titles()[i], this, {}, {}, std::nullopt,
                                                             CellType::ListItem, std::nullopt);
    entry->setAction([this, i] { chooseEntry(i); });
    rows.push_back(std::move(entry));
  }
  _specifiers = std::move(rows);
  return _specifiers;
}

bool ListItemsController::chooseEntry(std::size_t index) {
  const SpecifierRef& parent = specifier();
  if (!parent || index >= parent->values().size()) return false;
  // The row's target may have gone (the user left it): then the value has nowhere to go.
  if (!parent->setter()) return false;
  // A copy, so the value stays intact even if the setter replaces the entries through setValues.
  const Value value = parent->values()[index];
  parent->setter()(value, *parent);
  return true;
}

}  // namespace preferences
