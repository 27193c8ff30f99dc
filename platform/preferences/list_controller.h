// PSListController: a preference page. It asks its `specifiers` for the row list each time it shows
// the page, keeps the list in `_specifiers`, calls a row's getter whenever it needs the row's value
// and its setter when the user changes it, makes the custom cells the rows name, and opens the
// detail page of a tapped link row (or sends the row's action).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/preferences/specifier.h"
#include "platform/uikit/view_controller.h"

namespace preferences {

class ClassRegistry;
class TableCell;

class ListController : public uikit::ViewController {
 public:
  ListController() = default;
  ~ListController() override;

  // The row list. The framework's own version gives the cached list as it is (empty when none was
  // built); pages override it to build the list once.
  virtual const std::vector<SpecifierRef>& specifiers();

  // insertSpecifier:afterSpecifierID:animated: places the row directly after the first row with that
  // identifier and makes its cell; false (nothing inserted) when no row has it.
  bool insertSpecifier(const SpecifierRef& row, std::string_view afterSpecifierID, bool animated);
  // removeSpecifier:animated: takes the row out of the list and the table. The row may be an element
  // of specifiers() itself.
  virtual void removeSpecifier(const SpecifierRef& row, bool animated);
  // Drops the cached list, asks `specifiers` again and redraws the table (new cells).
  void reloadSpecifiers();
  // specifierForID: the first row with that identifier, or none.
  SpecifierRef specifierForID(std::string_view identifier) const;

  // The row of the parent page that opened this one (PSListItemsController reads its entries).
  const SpecifierRef& specifier() const { return specifier_; }
  void setSpecifier(SpecifierRef row) { specifier_ = std::move(row); }

  // What the table does for the user.
  // readPreferenceValue: the row's getter, or none when it has none.
  std::optional<Value> readPreferenceValue(Specifier& row);
  // setPreferenceValue:specifier: hands the value to the row's setter; false when it has none.
  bool setPreferenceValue(const Value& value, Specifier& row);
  enum class TapResult { Nothing, PushedDetail, SentAction };
  // A tap: a row with a detail class pushes a new page of that class (given the row) on the
  // navigation controller; otherwise a row with an action sends it.
  TapResult tapRow(const SpecifierRef& row);

  void loadView() override;
  void viewWillAppear(bool animated) override;

  // The class this page was made as, and the registry that made it (none for a page made directly).
  const std::string& className() const { return className_; }
  ClassRegistry* classes() const { return classes_; }

 protected:
  // The cached row list: empty until the list is first built.
  std::vector<SpecifierRef> _specifiers;

 private:
  friend class ClassRegistry;
  // Makes the cells that rows name through "cellClass" and drops those of rows no longer listed.
  void reloadTable();
  void makeCell(const SpecifierRef& row);

  std::string className_ = "PSListController";
  ClassRegistry* classes_ = nullptr;
  SpecifierRef specifier_;
  std::map<const Specifier*, std::shared_ptr<TableCell>> cells_;
};

}  // namespace preferences
