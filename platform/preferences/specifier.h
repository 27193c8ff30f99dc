// PSSpecifier: one row of a preference page. It names its label, the page it belongs to (the target),
// the getter and setter the page answers for it, the child page it opens, its cell type, an
// identifier, its properties, and for list rows the entries of its chooser.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/plist.h"
#include "platform/uikit/image.h"

namespace preferences {

using Value = foundation::plist::Value;

// PSCellType numbers.
enum class CellType : int {
  Group = 0,       // PSGroupCell: starts a section; its name is the header
  Link = 1,        // PSLinkCell: opens the detail page, or sends the row's action
  LinkList = 2,    // PSLinkListCell: shows the current entry's title, opens the chooser
  ListItem = 3,    // PSListItemCell: one entry inside a chooser
  TitleValue = 4,  // PSTitleValueCell
  Slider = 5,      // PSSliderCell
  Switch = 6,      // PSSwitchCell
  StaticText = 7,  // PSStaticTextCell, or the custom cell its "cellClass" names
  EditText = 8,    // PSEditTextCell
};

class ListController;
class TableCell;

// A class named as a property value ("cellClass"); the registry finds it by name.
struct ClassName {
  std::string name;
  bool operator==(const ClassName&) const = default;
};

// What a property holds: a property-list value (numbers, texts), a class, or an image.
using Property = std::variant<Value, ClassName, uikit::ImageRef>;

class Specifier;
using SpecifierRef = std::shared_ptr<Specifier>;

class Specifier {
 public:
  // The page's getValueForSpecifier: and setValue:forSpecifier:, bound to the target.
  using Getter = std::function<std::optional<Value>(Specifier& row)>;
  using Setter = std::function<void(const Value& value, Specifier& row)>;
  // The `action` field: a selector sent to the target when the row is tapped, bound to it.
  using Action = std::function<void()>;

  Specifier() = default;
  virtual ~Specifier();
  Specifier(const Specifier&) = delete;
  Specifier& operator=(const Specifier&) = delete;

  // groupSpecifierWithName: a group row; no name gives a section without header.
  static SpecifierRef groupSpecifierWithName(std::optional<std::string> name);
  // preferenceSpecifierNamed:target:set:get:detail:cell:edit: (detail and edit are class names).
  static SpecifierRef preferenceSpecifierNamed(std::optional<std::string> name, ListController* target, Setter set,
                                              Getter get, std::optional<std::string> detail, CellType cell,
                                              std::optional<std::string> edit);

  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> name) { name_ = std::move(name); }
  const std::optional<std::string>& identifier() const { return identifier_; }
  void setIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }
  // The page that answers the getter, setter and action. Not owned: the page owns its rows.
  ListController* target() const { return target_; }
  const Getter& getter() const { return getter_; }
  const Setter& setter() const { return setter_; }
  const std::optional<std::string>& detailControllerClass() const { return detail_; }
  const std::optional<std::string>& editPaneClass() const { return edit_; }
  CellType cellType() const { return cellType_; }
  const Action& action() const { return action_; }
  void setAction(Action action) { action_ = std::move(action); }

  // setProperty:forKey: replaces a property in place; a new key goes after the others.
  void setProperty(std::string_view key, Property value);
  // propertyForKey: none when unset.
  const Property* propertyForKey(std::string_view key) const;
  // The property as a property-list value; none when unset or of another kind.
  const Value* valueProperty(std::string_view key) const;
  // Every property, in the order first set.
  const std::vector<std::pair<std::string, Property>>& properties() const { return properties_; }

  // The "cellObject" property: the cell that shows this row now, or none.
  std::shared_ptr<TableCell> cellObject() const { return cell_.lock(); }
  void setCellObject(const std::shared_ptr<TableCell>& cell) { cell_ = cell; }

  // setValues:titles:shortTitles: the chooser's entries: values stored, titles shown, short titles.
  void setValues(std::vector<Value> values, std::vector<std::string> titles, std::vector<std::string> shortTitles);
  const std::vector<Value>& values() const { return values_; }
  const std::vector<std::string>& titles() const { return titles_; }
  const std::vector<std::string>& shortTitles() const { return shortTitles_; }

 protected:
  template <typename T>
  static std::shared_ptr<T> make(std::optional<std::string> name, ListController* target, Setter set, Getter get,
                                 std::optional<std::string> detail, CellType cell, std::optional<std::string> edit) {
    auto s = std::make_shared<T>();
    s->name_ = std::move(name);
    s->target_ = target;
    s->setter_ = std::move(set);
    s->getter_ = std::move(get);
    s->detail_ = std::move(detail);
    s->cellType_ = cell;
    s->edit_ = std::move(edit);
    return s;
  }

 private:
  std::optional<std::string> name_;
  std::optional<std::string> identifier_;
  ListController* target_ = nullptr;
  Getter getter_;
  Setter setter_;
  std::optional<std::string> detail_;
  std::optional<std::string> edit_;
  CellType cellType_ = CellType::Group;
  Action action_;
  std::vector<std::pair<std::string, Property>> properties_;
  std::weak_ptr<TableCell> cell_;
  std::vector<Value> values_;
  std::vector<std::string> titles_;
  std::vector<std::string> shortTitles_;
};

// PSTextFieldSpecifier: a text-field row, made with the same maker, with a placeholder text.
class TextFieldSpecifier : public Specifier {
 public:
  ~TextFieldSpecifier() override;
  static std::shared_ptr<TextFieldSpecifier> preferenceSpecifierNamed(std::optional<std::string> name,
                                                                     ListController* target, Setter set, Getter get,
                                                                     std::optional<std::string> detail, CellType cell,
                                                                     std::optional<std::string> edit);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }

 private:
  std::string placeholder_;
};

}  // namespace preferences
