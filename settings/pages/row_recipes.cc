/*
 * Makes the specifiers that pages put in their row lists, so that equal kinds of rows carry equal
 * properties. The row makers return a new row on each call and keep no state; an optional argument
 * that is not given leaves its property or identifier unset. For choosers, choiceEntries() turns
 * the key table's choices into value and title pairs, and setEntries() puts such pairs on a row.
 */
#include "settings/pages/row_recipes.h"

namespace settings::rows {

SpecifierRef group(std::optional<std::string> header, std::optional<std::string> footer,
                   std::optional<std::string> identifier) {
  SpecifierRef row = preferences::Specifier::groupSpecifierWithName(std::move(header));
  // Tests whether a footer was given, not whether it has text: an empty string still sets the
  // property.
  if (footer) row->setProperty("footerText", Value(std::move(*footer)));
  if (identifier) row->setIdentifier(std::move(identifier));
  return row;
}

// With no `detail` the caller must add an action, as the root page does for its contact rows.
SpecifierRef link(preferences::ListController* target, std::string label, std::optional<std::string> identifier,
                  std::optional<std::string> detail) {
  SpecifierRef row = preferences::Specifier::preferenceSpecifierNamed(std::nullopt, target, {}, {}, std::move(detail),
                                                                      CellType::Link, std::nullopt);
  row->setName(std::move(label));
  if (identifier) row->setIdentifier(std::move(identifier));
  row->setProperty("enabled", Value(true));
  return row;
}

SpecifierRef customCell(preferences::ListController* target, std::string identifier, std::string cellClass,
                        std::string height) {
  SpecifierRef row = preferences::Specifier::preferenceSpecifierNamed(std::nullopt, target, {}, {}, std::nullopt,
                                                                      CellType::StaticText, std::nullopt);
  row->setIdentifier(std::move(identifier));
  // Wrapped as a ClassName, which keeps it distinct from a property that is plain text like the
  // height below.
  row->setProperty("cellClass", preferences::ClassName{std::move(cellClass)});
  row->setProperty("height", Value(std::move(height)));
  row->setProperty("enabled", Value(true));
  return row;
}

void setEntries(preferences::Specifier& row, const Entries& entries) {
  std::vector<Value> values;
  std::vector<std::string> titles;
  for (const auto& [value, title] : entries) {
    values.push_back(value);
    titles.push_back(title);
  }
  // Values and titles are matched by index. The titles go in twice, as long and short titles, so
  // they are copied; moving one of them could empty the other.
  row.setValues(std::move(values), titles, titles);
}

Entries choiceEntries(std::span<const preferences_file::Choice> choices) {
  Entries entries;
  for (const preferences_file::Choice& choice : choices) {
    // Made in place from the int: a moved temporary Value sets off GCC 12's false -Wmaybe-uninitialized.
    entries.emplace_back(std::piecewise_construct,
                         std::forward_as_tuple(static_cast<int>(preferences_file::valueOf(choice.value))),
                         std::forward_as_tuple(choice.title));
  }
  return entries;
}

}  // namespace settings::rows
