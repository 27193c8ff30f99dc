// PSListItemsController: the chooser a list row opens. It shows the row's titles, one entry a row,
// and hands the value of the chosen entry to the row's setter.
#pragma once

#include "platform/preferences/list_controller.h"

namespace preferences {

class ListItemsController : public ListController {
 public:
  ~ListItemsController() override;

  // Built once from the row that opened the chooser (`specifier`): a group row, then one entry row
  // (cell type ListItem, label the title) per entry; the page title is the row's label.
  const std::vector<SpecifierRef>& specifiers() override;
  // Hands the value of entry `index` to the opening row's setter; false for an index out of range.
  bool chooseEntry(std::size_t index);
};

}  // namespace preferences
