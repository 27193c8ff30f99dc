/*
 * Turns class names into new pages and cells through stored factories. The constructor registers
 * the framework's names first, and since a taken name is kept, later registrations cannot replace
 * them. Pages leave here tied to the registry, which they need later to make their own cells and
 * detail pages.
 */
#include "platform/preferences/class_registry.h"

#include "platform/preferences/editable_list_controller.h"
#include "platform/preferences/list_controller.h"
#include "platform/preferences/list_items_controller.h"
#include "platform/preferences/table_cell.h"

namespace preferences {

ClassRegistry::ClassRegistry() {
  registerPage("PSListController", [] { return std::make_shared<ListController>(); });
  registerPage("PSEditableListController", [] { return std::make_shared<EditableListController>(); });
  registerPage("PSListItemsController", [] { return std::make_shared<ListItemsController>(); });
  registerCell("PSTableCell", [](uikit::TableViewCellStyle style, const std::string& reuse, const SpecifierRef& s) {
    return std::make_shared<TableCell>(style, reuse, s);
  });
}

bool ClassRegistry::registerPage(std::string name, PageFactory factory) {
  // An empty std::function would throw when called, so it is refused here and the make methods can
  // call what they find without a check.
  if (!factory) return false;
  return pages_.emplace(std::move(name), std::move(factory)).second;
}

bool ClassRegistry::registerCell(std::string name, CellFactory factory) {
  if (!factory) return false;
  return cells_.emplace(std::move(name), std::move(factory)).second;
}

std::shared_ptr<ListController> ClassRegistry::makePage(std::string_view name) {
  auto it = pages_.find(name);
  if (it == pages_.end()) return nullptr;
  std::shared_ptr<ListController> page = it->second();
  if (!page) return nullptr;
  page->className_ = it->first;
  // A plain pointer: the registry must outlive the pages it makes, which use it on taps and when
  // making cells.
  page->classes_ = this;
  return page;
}

std::shared_ptr<TableCell> ClassRegistry::makeCell(std::string_view name, uikit::TableViewCellStyle style,
                                                   const std::string& reuseIdentifier, const SpecifierRef& specifier) {
  auto it = cells_.find(name);
  if (it == cells_.end()) return nullptr;
  std::shared_ptr<TableCell> cell = it->second(style, reuseIdentifier, specifier);
  // A factory may give none, so the name is set only on a real cell.
  if (cell) cell->className_ = it->first;
  return cell;
}

}  // namespace preferences
