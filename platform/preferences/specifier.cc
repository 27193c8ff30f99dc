/*
 * Makes preference rows and keeps their properties and chooser entries. The makers all pass
 * through the make template, which default-constructs the object and then fills its fields.
 * Properties sit in a vector searched from the front, which preserves their order.
 */
#include "platform/preferences/specifier.h"

namespace preferences {

Specifier::~Specifier() = default;
TextFieldSpecifier::~TextFieldSpecifier() = default;

SpecifierRef Specifier::groupSpecifierWithName(std::optional<std::string> name) {
  return make<Specifier>(std::move(name), nullptr, {}, {}, std::nullopt, CellType::Group, std::nullopt);
}

SpecifierRef Specifier::preferenceSpecifierNamed(std::optional<std::string> name, ListController* target, Setter set,
                                                 Getter get, std::optional<std::string> detail, CellType cell,
                                                 std::optional<std::string> edit) {
  return make<Specifier>(std::move(name), target, std::move(set), std::move(get), std::move(detail), cell,
                         std::move(edit));
}

// Hides the base maker rather than overriding it: a call through Specifier makes a plain row.
std::shared_ptr<TextFieldSpecifier> TextFieldSpecifier::preferenceSpecifierNamed(
    std::optional<std::string> name, ListController* target, Setter set, Getter get, std::optional<std::string> detail,
    CellType cell, std::optional<std::string> edit) {
  return make<TextFieldSpecifier>(std::move(name), target, std::move(set), std::move(get), std::move(detail), cell,
                                  std::move(edit));
}

void Specifier::setProperty(std::string_view key, Property value) {
  for (auto& [k, v] : properties_) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  properties_.emplace_back(std::string(key), std::move(value));
}

const Property* Specifier::propertyForKey(std::string_view key) const {
  for (const auto& [k, v] : properties_) {
    // The pointer leads into the vector, so adding a new key later may invalidate it.
    if (k == key) return &v;
  }
  return nullptr;
}

const Value* Specifier::valueProperty(std::string_view key) const {
  const Property* p = propertyForKey(key);
  // get_if gives null for a class or an image, so the caller cannot tell those from an unset key.
  return p ? std::get_if<Value>(p) : nullptr;
}

void Specifier::setValues(std::vector<Value> values, std::vector<std::string> titles,
                          std::vector<std::string> shortTitles) {
  // The lengths are not compared, so code that pairs the lists by index must check the bound
  // itself, as chooseEntry does.
  values_ = std::move(values);
  titles_ = std::move(titles);
  shortTitles_ = std::move(shortTitles);
}

}  // namespace preferences
