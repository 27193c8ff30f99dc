/*
 * Finds a row's place in the table by counting through the flat row list, and deletes the row if
 * the page's editing style allows it.
 */
#include "platform/preferences/editable_list_controller.h"

namespace preferences {

EditableListController::~EditableListController() = default;

EditingStyle EditableListController::editingStyleForRowAtIndexPath(IndexPath) { return EditingStyle::Delete; }

std::optional<IndexPath> EditableListController::indexPathForSpecifier(const Specifier& row) const {
  // -1 means no group seen yet. For the list a, group, b, row a is {0, 0}; the group then raises
  // the section to 1, so b is {1, 0}.
  int section = -1;
  int index = 0;
  for (const auto& s : _specifiers) {
    if (s->cellType() == CellType::Group) {
      ++section;
      index = 0;
      if (s.get() == &row) return std::nullopt;
      continue;
    }
    if (section < 0) section = 0;
    if (s.get() == &row) return IndexPath{section, index};
    ++index;
  }
  return std::nullopt;
}

bool EditableListController::deleteRow(const SpecifierRef& row) {
  if (!row) return false;
  const std::optional<IndexPath> at = indexPathForSpecifier(*row);
  // A group row or an unlisted row has no path, so the page is not asked for its style.
  if (!at || editingStyleForRowAtIndexPath(*at) != EditingStyle::Delete) return false;
  removeSpecifier(row, true);
  return true;
}

}  // namespace preferences
