/*
 * Builds a cell that co-owns its row; the row's link back is weak, so no ownership cycle forms.
 */
#include "platform/preferences/table_cell.h"

namespace preferences {

TableCell::TableCell(uikit::TableViewCellStyle style, std::string reuseIdentifier, SpecifierRef specifier)
    : uikit::TableViewCell(style, std::move(reuseIdentifier)), specifier_(std::move(specifier)) {}

TableCell::~TableCell() = default;

}  // namespace preferences
