// The page and cell classes of the Settings app, by name: the framework's own and those a bundle
// registers when it is loaded. Rows name classes as texts (a detail class, a "cellClass"); the
// framework makes them here.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/preferences/specifier.h"
#include "platform/uikit/table_view_cell.h"

namespace preferences {

class ListController;
class TableCell;

class ClassRegistry {
 public:
  using PageFactory = std::function<std::shared_ptr<ListController>()>;
  // initWithStyle:reuseIdentifier:specifier: may give none.
  using CellFactory = std::function<std::shared_ptr<TableCell>(uikit::TableViewCellStyle style,
                                                               const std::string& reuseIdentifier,
                                                               const SpecifierRef& specifier)>;

  // Knows the framework's classes from the start: PSListController, PSEditableListController,
  // PSListItemsController and PSTableCell.
  ClassRegistry();
  ClassRegistry(const ClassRegistry&) = delete;
  ClassRegistry& operator=(const ClassRegistry&) = delete;

  // A name already taken keeps its first class; returns whether this one was registered.
  bool registerPage(std::string name, PageFactory factory);
  bool registerCell(std::string name, CellFactory factory);
  bool hasPage(std::string_view name) const { return pages_.count(name) > 0; }
  bool hasCell(std::string_view name) const { return cells_.count(name) > 0; }

  // A new page object of that class, knowing its class name and this registry; none for an unknown
  // name or a factory that gives none.
  std::shared_ptr<ListController> makePage(std::string_view name);
  // A new cell of that class for the row; none for an unknown name or a failed initializer.
  std::shared_ptr<TableCell> makeCell(std::string_view name, uikit::TableViewCellStyle style,
                                      const std::string& reuseIdentifier, const SpecifierRef& specifier);

 private:
  std::map<std::string, PageFactory, std::less<>> pages_;
  std::map<std::string, CellFactory, std::less<>> cells_;
};

}  // namespace preferences
