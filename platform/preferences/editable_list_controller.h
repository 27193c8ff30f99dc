// PSEditableListController: a page with an edit mode in which the user deletes rows. The table asks
// the page for each row's editing style; deleting a row calls the page's removeSpecifier:animated:.
#pragma once

#include <optional>

#include "platform/preferences/list_controller.h"

namespace preferences {

// NSIndexPath of a table row: the section (each group row starts one; rows before the first group
// are section 0) and the row inside it, the group row itself not counted.
struct IndexPath {
  int section = 0;
  int row = 0;
  bool operator==(const IndexPath&) const = default;
};

// UITableViewCellEditingStyle
enum class EditingStyle { None = 0, Delete = 1, Insert = 2 };

class EditableListController : public ListController {
 public:
  ~EditableListController() override;

  // tableView:editingStyleForRowAtIndexPath: the framework's own version lets every row be deleted.
  virtual EditingStyle editingStyleForRowAtIndexPath(IndexPath indexPath);

  // Where the row stands in the table; none for a group row or a row not listed.
  std::optional<IndexPath> indexPathForSpecifier(const Specifier& row) const;
  // The user taps the row's delete control: only a row whose editing style is Delete has one. Calls
  // removeSpecifier:animated: with animation on and returns true; false when the row has no control.
  bool deleteRow(const SpecifierRef& row);
};

}  // namespace preferences
