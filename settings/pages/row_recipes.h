// How every page of the bundle makes its rows. Booleans are boolean numbers; "enabled" is set on
// every row but group rows and the banner row.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/preferences/list_controller.h"
#include "platform/preferences/specifier.h"
#include "preferences_file/keys.h"

namespace settings::rows {

using preferences::CellType;
using preferences::SpecifierRef;
using preferences::Value;

// A group row: the header (none for a section without one), a "footerText", and an identifier only
// where rows are later inserted after it.
SpecifierRef group(std::optional<std::string> header, std::optional<std::string> footer = std::nullopt,
                   std::optional<std::string> identifier = std::nullopt);

// A link row that opens a child page of `detail` (no setter, no getter, cell type Link); the
// identifier only names the row.
SpecifierRef link(preferences::ListController* target, std::string label, std::optional<std::string> identifier,
                  std::optional<std::string> detail);

// A static row carrying the custom cell `cellClass`, as high as `height` (a decimal text).
SpecifierRef customCell(preferences::ListController* target, std::string identifier, std::string cellClass,
                        std::string height);

// The chooser's entries: the stored value and its title (the short title is the same text).
using Entries = std::vector<std::pair<Value, std::string>>;
void setEntries(preferences::Specifier& row, const Entries& entries);

// A chooser's entries as the key table lists them: stored as integer numbers, in the table's order.
Entries choiceEntries(std::span<const preferences_file::Choice> choices);

}  // namespace settings::rows
